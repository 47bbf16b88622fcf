// The file calls of a POSIX system (Linux).

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>
#include <utility>

#include "textio/file_system.hpp"

namespace textio {

namespace {

int open_retrying(int directory, const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(directory, name, flags | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Refusals after which a file may still be opened for less.
bool read_only_will_do(int err) { return err == EACCES || err == EPERM || err == EROFS || err == ETXTBSY; }

FileKind kind_of(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return FileKind::regular;
  if (S_ISDIR(st.st_mode)) return FileKind::directory;
  return FileKind::other;
}

FileIdentity identity_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), {}};
}

// Where a name leads once its symbolic links are followed: the directory it
// is in and its name there. Links in the directories on the way are followed
// by the system as the directory is opened.
struct Place {
  std::string directory;
  std::string name;
};

// The directory that holds `path`'s last part.
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the system's rule for shared folders lets this user follow the
// link `link` (its lstat in `st`): a link in a sticky directory that every
// user may write into is followed only when it belongs to the user or to
// the directory's owner.
bool may_follow(const std::string& link, const struct stat& st) {
  if (st.st_uid == ::geteuid()) return true;
  struct stat dir {};
  if (::stat(directory_of(link).c_str(), &dir) != 0) return true;
  const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
  return !shared || st.st_uid == dir.st_uid;
}

// Follows the symbolic links of `path`'s last part, one by one: `at` is where
// the path leads. A link that may not be followed stops it with EACCES, as
// the system's rule would, and is named in `foreign`.
int follow_links(const std::string& path, std::string& at, std::string* foreign = nullptr,
                 uid_t* foreign_owner = nullptr) {
  at = path;
  for (int links = 0;; ++links) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    if (links == 40) return ELOOP;
    if (!may_follow(at, st)) {
      if (foreign != nullptr) *foreign = at;
      if (foreign_owner != nullptr) *foreign_owner = st.st_uid;
      return EACCES;
    }
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) >= target.size()) return ENAMETOOLONG;  // the link changed meanwhile
    target.resize(static_cast<std::size_t>(n));
    const std::size_t slash = at.rfind('/');
    at = target.starts_with('/') || slash == std::string::npos ? target : at.substr(0, slash + 1) + target;
  }
}

int place_of(const std::string& path, Place& place) {
  std::string at;
  if (int err = follow_links(path, at); err != 0) return err;
  const std::size_t slash = at.rfind('/');
  if (slash == std::string::npos) {
    place = {".", at};
  } else {
    place = {slash == 0 ? "/" : at.substr(0, slash), at.substr(slash + 1)};
  }
  return place.name.empty() ? EISDIR : 0;
}

int open_directory(const std::string& directory) {
  return open_retrying(AT_FDCWD, directory.c_str(), O_PATH | O_DIRECTORY);
}

// The outcome of a flush to the disk: a file system that cannot flush
// (EINVAL) keeps no promise of order either, and that is no failure of the
// run.
int flush_result(int result) { return result == 0 || errno == EINVAL ? 0 : errno; }

// A name for a version beside the target, plainly the work of a run that
// was not finished.
std::string unfinished_name(const std::string& target) {
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937 gen(std::random_device{}());
  std::string name = target + ".unfinished-";
  for (int i = 0; i < 6; ++i) name.push_back(letters[gen() % (sizeof letters - 1)]);
  return name;
}

// Gives the new version `fd` what the replaced file `old_fd` (its stat in
// `st`) had, where the process may give it. False when the file had an
// access control list that the version could not be given.
bool keep_what_the_file_had(int fd, int old_fd, const struct stat& st) {
  // Owner and group each where the process may keep it: a user may give the
  // version the group of a file in a group-writable folder, but not its owner.
  if (st.st_uid != ::geteuid()) (void)::fchown(fd, st.st_uid, static_cast<gid_t>(-1));
  if (st.st_gid != ::getegid()) (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
  // The permission bits, which the umask narrowed at the making.
  (void)::fchmod(fd, st.st_mode & 07777);
  // The extended attributes, the access control list among them.
  std::vector<char> names(1024);
  ssize_t size;
  while ((size = ::flistxattr(old_fd, names.data(), names.size())) < 0 && errno == ERANGE) {
    const ssize_t needed = ::flistxattr(old_fd, nullptr, 0);
    if (needed < 0) return true;
    names.resize(static_cast<std::size_t>(needed) + 1);
  }
  if (size <= 0) return true;
  std::vector<char> value;
  bool acl_kept = true;
  for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    const bool acl = name == "system.posix_acl_access";
    const ssize_t length = ::fgetxattr(old_fd, name.c_str(), nullptr, 0);
    bool kept = false;
    if (length >= 0) {
      value.resize(static_cast<std::size_t>(length));
      const ssize_t got = ::fgetxattr(old_fd, name.c_str(), value.data(), value.size());
      kept = got >= 0 && ::fsetxattr(fd, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) == 0;
    }
    if (acl && !kept) acl_kept = false;
  }
  return acl_kept;
}

}  // namespace

std::string system_error_text(int err) { return std::strerror(err); }

std::string_view characters_no_file_name_holds() { return "/"; }

std::string_view last_part_of_path(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

int file_facts(const std::string& path, FileFacts& facts) {
  facts = {};
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    facts.kind = kind_of(st);
    facts.size = st.st_size;
    facts.identity = identity_of(st);
    return 0;
  }
  const int err = errno;
  if (err != ENOENT) return err;
  // A file yet to be made: its directory and name, links followed.
  Place place;
  if (place_of(path, place) == 0 && ::stat(place.directory.c_str(), &st) == 0) {
    facts.identity = identity_of(st);
    facts.identity.name = place.name;
  }
  return 0;
}

bool foreign_link(const std::string& path, ForeignLink& link) {
  std::string at, found;
  uid_t owner = 0;
  if (path.empty() || path.find('\0') != std::string::npos || follow_links(path, at, &found, &owner) != EACCES ||
      found.empty())
    return false;
  link.path = found;
  link.owner = std::to_string(owner);
  struct passwd entry {};
  struct passwd* known = nullptr;
  std::vector<char> room(4096);
  if (::getpwuid_r(owner, &entry, room.data(), room.size(), &known) == 0 && known != nullptr)
    link.owner = known->pw_name;
  return true;
}

SystemFile SystemFile::standard_output() { return SystemFile(STDOUT_FILENO, false); }

int SystemFile::open(const std::string& path, Access access, unsigned create_mode) {
  (void)close();
  // A name that is empty, or that holds a NUL byte, names no file.
  if (path.empty() || path.find('\0') != std::string::npos) return ENOENT;
  const char* name = path.c_str();
  int fd = -1;
  switch (access) {
    case Access::read:
      fd = open_retrying(AT_FDCWD, name, O_RDONLY);
      break;
    case Access::read_write: {
      // A regular file opens for reading and writing where its permissions
      // allow. Anything else (a named pipe, a device) opens for reading
      // only: holding a pipe's writing end as well, the reader would never
      // see the pipe's end.
      struct stat st {};
      if (::stat(name, &st) == 0 && S_ISREG(st.st_mode)) {
        fd = open_retrying(AT_FDCWD, name, O_RDWR);
        if (fd < 0 && read_only_will_do(errno)) fd = open_retrying(AT_FDCWD, name, O_RDONLY);
      } else {
        fd = open_retrying(AT_FDCWD, name, O_RDONLY);
      }
      break;
    }
    case Access::write_or_create:
      fd = open_retrying(AT_FDCWD, name, O_RDWR | O_CREAT, create_mode);
      if (fd < 0 && read_only_will_do(errno)) fd = open_retrying(AT_FDCWD, name, O_WRONLY | O_CREAT, create_mode);
      break;
  }
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return err;
  }
  handle_ = fd;
  owned_ = true;
  return 0;
}

int SystemFile::read(char* into, std::size_t capacity, std::size_t& got) {
  got = 0;
  for (;;) {
    const ssize_t n = ::read(handle_, into, capacity);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int SystemFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(handle_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int SystemFile::write_at(std::string_view bytes, std::int64_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(handle_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  return 0;
}

int SystemFile::cut(std::int64_t length) {
  return ::ftruncate(handle_, static_cast<off_t>(length)) == 0 ? 0 : errno;
}

int SystemFile::seek(std::int64_t offset) {
  return ::lseek(handle_, static_cast<off_t>(offset), SEEK_SET) >= 0 ? 0 : errno;
}

int SystemFile::facts(FileFacts& facts) const {
  facts = {};
  struct stat st {};
  if (::fstat(handle_, &st) != 0) return errno;
  facts.kind = kind_of(st);
  facts.size = st.st_size;
  facts.identity = identity_of(st);
  return 0;
}

void SystemFile::start_writeback(std::int64_t offset, std::int64_t length) {
  // Only the writing is started, of pages not yet on their way: the call
  // does not wait for the disk. Its refusals (a pipe, a file system without
  // it) are of no account, the final flush does what is needed.
  (void)::sync_file_range(handle_, static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
}

int SystemFile::flush_data() { return flush_result(::fdatasync(handle_)); }

int SystemFile::close() {
  if (handle_ < 0) return 0;
  const int fd = std::exchange(handle_, -1);
  if (!owned_) return 0;
  // After EINTR the descriptor is gone all the same on Linux.
  return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

int NewVersion::open_beside(const std::string& path, unsigned create_mode) {
  if (path.empty() || path.find('\0') != std::string::npos) return ENOENT;
  Place place;
  if (int err = place_of(path, place); err != 0) return err;
  const int dir = open_directory(place.directory);
  if (dir < 0) return errno;
  directory_ = SystemFile(dir, true);
  name_ = place.name;

  // The target as it stands: a file of another kind is written in place,
  // a regular one must allow writing, as it would for being written over.
  struct stat st {};
  SystemFile existing;
  if (::fstatat(dir, name_.c_str(), &st, 0) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    const int fd = open_retrying(dir, name_.c_str(), O_WRONLY);
    if (fd < 0) return errno;
    existing = SystemFile(fd, true);
    target_ = identity_of(st);
    exists_ = true;
    if (!S_ISREG(st.st_mode)) {
      file_ = std::move(existing);
      in_place_ = true;
      return 0;
    }
  } else if (errno != ENOENT) {
    return errno;
  } else {
    struct stat dir_st {};
    if (::fstat(dir, &dir_st) != 0) return errno;
    target_ = identity_of(dir_st);
    target_.name = name_;
  }

  // The version: a file without a name where the file system can make one
  // and the process can later give it a name (through /proc), else a file
  // under a plain name of its own.
  const mode_t mode = exists_ ? (st.st_mode & 07777) : static_cast<mode_t>(create_mode);
  int fd = open_retrying(dir, ".", O_TMPFILE | O_RDWR, mode);
  if (fd >= 0) {
    char link[40];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    if (::access(link, F_OK) == 0) {
      anonymous_ = true;
    } else {
      ::close(fd);
      fd = -1;
      errno = EOPNOTSUPP;
    }
  }
  if (fd < 0 && errno != EACCES && errno != EPERM && errno != EROFS) {
    for (int tries = 0; tries < 100; ++tries) {
      const std::string name = unfinished_name(name_);
      fd = open_retrying(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL, mode);
      if (fd >= 0) {
        temporary_ = name;
        break;
      }
      if (errno != EEXIST) break;
    }
  }
  if (fd < 0) {
    const int err = errno;
    // A directory where no file may be made, but whose file of that name
    // may be written: the file is written in place, as it always was.
    if (exists_ && (err == EACCES || err == EPERM)) {
      file_ = std::move(existing);
      in_place_ = true;
      return 0;
    }
    return err;
  }
  file_ = SystemFile(fd, true);
  if (exists_) lost_acl_ = !keep_what_the_file_had(fd, static_cast<int>(existing.handle_), st);
  return 0;
}

int NewVersion::prepare() {
  if (!active() || prepared_ || (exists_ && !written_)) return 0;
  // The version's bytes reach the disk before it takes any name. A file
  // system such as ext4 writes a change of names out within seconds, the
  // bytes of a new file much later (it places them on the disk only then):
  // a power cut in between would leave the target's name on an empty file.
  // A target written in place is flushed alike; a device or a pipe is not.
  FileFacts facts;
  if (!in_place_ || (file_.facts(facts) == 0 && facts.kind == FileKind::regular)) {
    if (int err = file_.flush_data(); err != 0) return err;
  }
  if (!in_place_ && anonymous_ && temporary_.empty()) {
    char link[40];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", static_cast<int>(file_.handle_));
    int err = EEXIST;
    for (int tries = 0; tries < 100 && err == EEXIST; ++tries) {
      const std::string name = unfinished_name(name_);
      err = ::linkat(AT_FDCWD, link, directory_.handle_, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
      if (err == 0) temporary_ = name;
    }
    if (err != 0) return err;
  }
  prepared_ = true;
  return 0;
}

int NewVersion::put_in_place() {
  if (!active() || placed_) return 0;
  if (in_place_ || (exists_ && !written_)) {
    // Nothing to move: the target was written itself (and is on the disk
    // once prepared), or nobody wrote to a target that exists, which keeps
    // its contents.
    const int err = prepare();
    discard();
    return err;
  }
  if (int err = prepare(); err != 0) return err;
  const int dir = directory_.handle_;
  if (exists_ && ::renameat2(dir, temporary_.c_str(), dir, name_.c_str(), RENAME_EXCHANGE) == 0) {
    // The old file now stands under the version's name, and is removed
    // only once the new name is on the disk (flush_place): until then a
    // power cut finds the one or the other under the target's name.
  } else if (::renameat(dir, temporary_.c_str(), dir, name_.c_str()) == 0) {
    temporary_.clear();
  } else {
    const int err = errno;
    discard();
    return err;
  }
  placed_ = true;
  return 0;
}

int NewVersion::flush_place() {
  if (!placed_) return 0;
  // The directory is held for finding names only (O_PATH), and such a
  // handle cannot be flushed: it is opened again, for reading.
  const int fd = open_retrying(directory_.handle_, ".", O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    const int err = flush_result(::fsync(fd));
    ::close(fd);
    return err;
  }
  if (errno != EACCES && errno != EPERM) return errno;
  // A directory that the user may write and search but not read. The new
  // name changed the version itself (its time of change), and a file system
  // with a journal (ext4, xfs), which writes its changes in order, writes
  // the new name out with it.
  return flush_result(::fsync(static_cast<int>(file_.handle_)));
}

void NewVersion::discard() {
  if (!temporary_.empty() && directory_.is_open()) (void)::unlinkat(directory_.handle_, temporary_.c_str(), 0);
  temporary_.clear();
  (void)file_.close();
  (void)directory_.close();
  name_.clear();
  target_ = {};
  in_place_ = anonymous_ = exists_ = written_ = lost_acl_ = prepared_ = placed_ = false;
}

int PlacementLock::take(const NewVersion& version, const PlacementWait& wait) {
  if (!version.directory_.is_open()) return 0;
  handle_ = open_retrying(version.directory_.handle_, ".", O_RDONLY | O_DIRECTORY);
  if (handle_ < 0) return 0;
  const int fd = static_cast<int>(handle_);
  // Tried again every 50 ms: a lock that a crashed run held is gone with
  // it, and one that another run holds while it puts its files in place is
  // free within moments.
  const int tries = std::max(wait.seconds, 0) * 20;
  for (int tried = 0;; ++tried) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return 0;  // a directory that cannot be locked is not held
    if (tried == 0 && wait.waiting) wait.waiting();
    if (tried >= tries) return EWOULDBLOCK;
    (void)::poll(nullptr, 0, 50);
  }
}

PlacementLock::~PlacementLock() {
  if (handle_ >= 0) ::close(handle_);
}

}  // namespace textio
