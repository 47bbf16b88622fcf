/*
 * Moves open files and new versions between objects, and puts a group of versions in place
 * together. Each handle has one owner, since a move leaves no_handle behind. A version is begun,
 * prepared, put in place, flushed and discarded, and a group finishes each step after the lock for
 * all its versions before the next step starts.
 */
#include "textio/file_system.hpp"

#include <utility>

namespace textio {

// The parts of the file layer that are the same on every system; the
// system's own calls are in file_system_posix.cpp and file_system_windows.cpp.

SystemFile::SystemFile(SystemFile&& other) noexcept
    : handle_(std::exchange(other.handle_, no_handle)), owned_(other.owned_) {}

SystemFile& SystemFile::operator=(SystemFile&& other) noexcept {
  if (this != &other) {
    (void)close();
    handle_ = std::exchange(other.handle_, no_handle);
    owned_ = other.owned_;
  }
  return *this;
}

SystemFile::~SystemFile() { (void)close(); }

// Exchanging temporary_ leaves a fresh empty value in the source, where a plain move need not; the
// flags are merely copied.
NewVersion::NewVersion(NewVersion&& other) noexcept
    : file_(std::move(other.file_)),
      directory_(std::move(other.directory_)),
      name_(std::move(other.name_)),
      temporary_(std::exchange(other.temporary_, {})),
      target_(std::move(other.target_)),
      in_place_(other.in_place_),
      anonymous_(other.anonymous_),
      exists_(other.exists_),
      written_(other.written_),
      lost_acl_(other.lost_acl_),
      prepared_(other.prepared_),
      placed_(other.placed_) {}

NewVersion& NewVersion::operator=(NewVersion&& other) noexcept {
  if (this != &other) {
    // Must come before the assignments, while the fields still describe the version this object
    // held.
    discard();
    file_ = std::move(other.file_);
    directory_ = std::move(other.directory_);
    name_ = std::move(other.name_);
    temporary_ = std::exchange(other.temporary_, {});
    target_ = std::move(other.target_);
    in_place_ = other.in_place_;
    anonymous_ = other.anonymous_;
    exists_ = other.exists_;
    written_ = other.written_;
    lost_acl_ = other.lost_acl_;
    prepared_ = other.prepared_;
    placed_ = other.placed_;
  }
  return *this;
}

int NewVersion::begin(const std::string& path, unsigned create_mode) {
  discard();
  const int err = open_beside(path, create_mode);
  // The error is saved first, so that dropping what a partial opening left cannot replace it.
  if (err != 0) discard();
  return err;
}

bool leads_to(const std::string& path, const FileIdentity& file) {
  // The identity with both numbers 0 stands for no file, so it matches no path.
  if (file.device == 0 && file.inode == 0) return false;
  FileFacts facts;
  return file_facts(path, facts) == 0 && facts.kind != FileKind::missing && facts.identity == file;
}

FileIdentity standard_output_file() {
  FileFacts facts;
  if (SystemFile::standard_output().facts(facts) != 0 || facts.kind != FileKind::regular) return {};
  return facts.identity;
}

int put_in_place_together(std::span<NewVersion* const> versions, std::size_t& failed, const PlacementWait& wait) {
  // An empty group succeeds with `failed` untouched, and front() below needs at least one version.
  if (versions.empty()) return 0;
  PlacementLock lock;
  if (int err = lock.take(*versions.front(), wait); err != 0) {
    failed = 0;
    return err;
  }
  // Of three versions, if the second fails here, `failed` is 1 and none has been put in place yet.
  for (std::size_t i = 0; i < versions.size(); ++i) {
    if (int err = versions[i]->prepare(); err != 0) {
      failed = i;
      return err;
    }
  }
  for (std::size_t i = 0; i < versions.size(); ++i) {
    if (int err = versions[i]->put_in_place(); err != 0) {
      failed = i;
      return err;
    }
  }
  // All the new names reach the disk before any old file is removed, and
  // before the run says that it is done.
  for (std::size_t i = 0; i < versions.size(); ++i) {
    if (int err = versions[i]->flush_place(); err != 0) {
      failed = i;
      return err;
    }
  }
  for (NewVersion* version : versions) version->discard();
  return 0;
}

}  // namespace textio
