#pragma once
// What the programs ask of the operating system about files: opening,
// reading and writing, cutting, what a name leads to, and putting a new
// version of a file in place whole. Everything above the text layer goes
// through here and includes no system header; another system is another body
// of this header.
//
// Every call that the system can refuse returns its error number (0 for
// success); nothing here ends the run.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace textio {

// The system's text for an error number, as the failure report shows it.
std::string system_error_text(int err);

// The characters besides the control characters that a file name on this
// system cannot hold: "/" on POSIX systems; on Windows also \ : * ? " < > |.
std::string_view characters_no_file_name_holds();

// The last part of a path, after its last directory separator ("/"; on
// Windows also a backslash, and the ":" of a drive): the file's own name.
std::string_view last_part_of_path(std::string_view path);

enum class FileKind { missing, regular, directory, other };

// Which file a name leads to. Two names that lead to one existing file (a
// symbolic or hard link, another spelling of the path) have equal
// identities; a file yet to be made is known by its directory and its name
// there, symbolic links followed.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::string name;  // empty for an existing file

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FileFacts {
  FileKind kind = FileKind::missing;
  std::int64_t size = 0;
  FileIdentity identity;
};

// The facts of the file that `path` leads to, symbolic links followed. A
// missing file is no error: its kind is missing and its identity is that of
// the file it would be (a path whose directory cannot be reached has an
// empty identity then).
int file_facts(const std::string& path, FileFacts& facts);

// Whether `path` leads to the existing file `file` (false for an empty
// identity, or a path that leads nowhere).
bool leads_to(const std::string& path, const FileIdentity& file);

// The identity of the file that the process's standard output writes into,
// when that is a regular file; an empty identity for a terminal, a pipe, a
// device or a closed stream, none of which can be an input of the run.
FileIdentity standard_output_file();

// A symbolic link on the way to `path` that the system's rule for shared
// folders does not follow: a link in a sticky directory that every user may
// write into (as /tmp is) that belongs neither to the user running the
// program nor to the directory's owner. Another user may have planted it
// there to make the program write over a file of the user's own. Its path
// and its owner (the user's name, or the number without one).
struct ForeignLink {
  std::string path;
  std::string owner;
};
// True, with the link in `link`, when `path` leads through such a link.
bool foreign_link(const std::string& path, ForeignLink& link);

// An open file: a handle of the system, closed when the object goes.
class SystemFile {
 public:
  // A descriptor on POSIX systems, a HANDLE on Windows.
  using Handle = std::intptr_t;
  static constexpr Handle no_handle = -1;

  enum class Access {
    read,            // an existing file, for reading only
    read_write,      // an existing file, for reading and writing where its permissions allow,
                     // else for reading only; a pipe or device for reading only
    write_or_create  // created if missing; for reading and writing where allowed, else writing
  };

  SystemFile() = default;
  SystemFile(SystemFile&& other) noexcept;
  SystemFile& operator=(SystemFile&& other) noexcept;
  SystemFile(const SystemFile&) = delete;
  SystemFile& operator=(const SystemFile&) = delete;
  ~SystemFile();

  // `create_mode` holds the permission bits of a new file before the
  // process umask narrows them. A directory does not open (EISDIR).
  int open(const std::string& path, Access access, unsigned create_mode = 0);
  // The process's standard output, which this object writes but never closes.
  static SystemFile standard_output();

  bool is_open() const { return handle_ != no_handle; }
  // Reads at most `capacity` bytes where the file stands; `got` 0 is its end.
  int read(char* into, std::size_t capacity, std::size_t& got);
  // Writes all of `bytes` where the file stands, or at `offset`.
  int write(std::string_view bytes);
  int write_at(std::string_view bytes, std::int64_t offset);
  int cut(std::int64_t length);
  int seek(std::int64_t offset);
  int facts(FileFacts& facts) const;
  // Starts writing the `length` bytes at `offset` out to the disk and
  // returns at once, so that a later flush_data() waits only for what was
  // written since. Only a hint: where the system cannot (another kind of
  // file, a file system without it, Windows) nothing happens.
  void start_writeback(std::int64_t offset, std::int64_t length);
  // Returns once the file's bytes, and what is needed to read them back,
  // are on the disk.
  int flush_data();
  int close();

 private:
  friend class NewVersion;
  friend class PlacementLock;
  explicit SystemFile(Handle handle, bool owned) : handle_(handle), owned_(owned) {}
  Handle handle_ = no_handle;
  bool owned_ = true;
};

// Starts the writeback of a file written in order from its start, a stretch
// at a time as it grows (see SystemFile::start_writeback), so that the
// flush at its end waits only for what the disk has not yet caught up
// with. In paired runs of a full-capacity conversion onto an ext4 disk, a
// call for every 8 MiB did best (as well as every 4 MiB): a call for every
// block written (256 KiB) took 8 % longer, the system's work for the many
// small stretches outweighing the earlier writing, and none at all 12 %.
class Writeback {
 public:
  // The file's bytes are written up to `end`.
  void written_to(SystemFile& file, std::int64_t end) {
    if (end - from_ < stretch) return;
    file.start_writeback(from_, end - from_);
    from_ = end;
  }

 private:
  static constexpr std::int64_t stretch = std::int64_t{8} << 20;
  std::int64_t from_ = 0;  // where the bytes not yet sent on their way start
};

// A new version of a file, written beside it and put in its place whole.
//
// The version is a file without a name in the target's own directory (or,
// where the file system cannot make such a file, one named after the target
// with ".unfinished-" and six characters): a run that ends before the
// version is put in place leaves the target as it was, and a killed run
// leaves nothing (or that plainly named file). A target that is a symbolic
// link keeps its link; the file it leads to is replaced. A new file gets the
// permission bits asked for, narrowed by the umask; a replaced one keeps its
// own bits.
//
// A target that is no regular file (a device, a pipe) is written in place,
// and so is an existing file in a directory where no new file may be made
// but the file itself may be written: the version is then the target itself.
class NewVersion {
 public:
  NewVersion() = default;
  NewVersion(NewVersion&& other) noexcept;
  NewVersion& operator=(NewVersion&& other) noexcept;
  NewVersion(const NewVersion&) = delete;
  NewVersion& operator=(const NewVersion&) = delete;
  ~NewVersion() { discard(); }

  // Opens the version. An existing target that the user may not write, or a
  // directory, fails as opening it for writing would.
  int begin(const std::string& path, unsigned create_mode);
  bool active() const { return file_.is_open(); }
  // The version's file, empty at the start (in place: the target as it
  // stands, which the writer cuts after what it writes).
  SystemFile& file() { return file_; }
  bool in_place() const { return in_place_; }
  // The file that the version replaces or makes.
  const FileIdentity& target() const { return target_; }

  // Whether the replaced file's access control list could not be given to
  // the version: the file keeps its permission bits only. Its other extended
  // attributes, owner and group are kept where the system lets the process
  // keep them, without a word.
  bool lost_acl() const { return lost_acl_; }

  // Marks the version as written to: a target that exists and whose version
  // nobody wrote to keeps its contents.
  void mark_written() { written_ = true; }

  // Putting the version in place takes three steps, so that the versions of
  // one run all reach their places or none does, and so that a power cut at
  // any moment finds each target's old file or its new one whole:
  // `prepare` does what can fail for want of room or for a failing disk
  // (the version's bytes go out to the disk and the version gets a name in
  // the target's directory), `put_in_place` then takes the target's name,
  // and `flush_place` puts that change of names on the disk. The old file
  // stands under the version's name from `put_in_place` on, until the
  // version is discarded. A version written in place is only written out
  // to the disk (a regular file; a device or a pipe not even that).
  int prepare();
  int put_in_place();
  int flush_place();
  // Drops the version: before it was put in place, the target stays as it
  // was; after, the old file is removed.
  void discard();

 private:
  friend class PlacementLock;
  int open_beside(const std::string& path, unsigned create_mode);

  SystemFile file_;
  SystemFile directory_;  // the target's directory
  std::string name_;      // the target's name in it (links followed)
  std::string temporary_;  // the version's name there, once it has one
  FileIdentity target_;
  bool in_place_ = false;
  bool anonymous_ = false;  // made without a name
  bool exists_ = false;     // the target existed at the start
  bool written_ = false;
  bool lost_acl_ = false;
  bool prepared_ = false;  // on the disk, and named where that is needed
  bool placed_ = false;    // under the target's name
};

// How long a run waits for another run that puts files into the same
// directory, and what it does meanwhile.
struct PlacementWait {
  // The longest wait; after it the versions are not put in place.
  int seconds = 60;
  // Called once, at once, when another run holds the directory: the caller
  // says that it waits, and how long at most.
  std::function<void()> waiting;
};

// Puts the versions of one run in place together: the steps that can fail
// for want of room first for all of them, then each takes its target's
// name, with other runs kept apart (PlacementLock); the changes of names
// are on the disk, and only then are the old files removed. Returns 0, or
// the error of the first version that failed, whose place in `versions`
// goes to `failed`; after a failure of the first step no version is in
// place, and a failure of a later one leaves some of them in place, on the
// disk or not. A directory held by another run for longer than
// `wait.seconds` fails the first version with EWOULDBLOCK.
int put_in_place_together(std::span<NewVersion* const> versions, std::size_t& failed,
                          const PlacementWait& wait = {});

// Keeps a run that puts its files in place apart from another run that puts
// files into the same directory, so that the files of one run go in together.
// Held until the object goes; where the system cannot lock, nothing is held.
// The lock is one that any user who may read the directory can take, so
// nobody waits for it longer than `wait.seconds`.
class PlacementLock {
 public:
  PlacementLock() = default;
  PlacementLock(const PlacementLock&) = delete;
  PlacementLock& operator=(const PlacementLock&) = delete;
  ~PlacementLock();

  // Takes the lock of the version's directory: 0, or EWOULDBLOCK when
  // another holds it longer than the wait.
  int take(const NewVersion& version, const PlacementWait& wait);

 private:
  SystemFile::Handle handle_ = SystemFile::no_handle;
};

}  // namespace textio
