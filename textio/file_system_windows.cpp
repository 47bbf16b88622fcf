// The file calls of Windows. Names are UTF-8 in the programs and wide for
// the system; every file is opened for bytes as they are (no text mode), and
// the system's errors are given as the error numbers of the C library, whose
// texts the failure reports show.

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include "textio/file_system.hpp"
#include "textio/wide_names.hpp"

namespace textio {

namespace {

HANDLE handle_of(SystemFile::Handle h) { return reinterpret_cast<HANDLE>(h); }
SystemFile::Handle held(HANDLE h) { return reinterpret_cast<SystemFile::Handle>(h); }

int errno_of(DWORD error) {
  switch (error) {
    case ERROR_SUCCESS:
      return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_DELETE_PENDING:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_NEGATIVE_SEEK:
      return EINVAL;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    default:
      return EIO;
  }
}

int last_error() { return errno_of(::GetLastError()); }

// Every file is shared for reading, writing and deleting, so that an open
// file never keeps another run from reading it or replacing it.
constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE open_handle(const std::wstring& name, DWORD access, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  return ::CreateFileW(name.c_str(), access, share_all, nullptr, disposition, flags, nullptr);
}

// What the system knows of an open handle, or false (a pipe, a console).
bool information_of(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) {
  return ::GetFileInformationByHandle(h, &info) != 0;
}

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow, {}};
}

void facts_of(HANDLE h, FileFacts& facts) {
  facts = {};
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(h) != FILE_TYPE_DISK || !information_of(h, info)) {
    facts.kind = FileKind::other;  // a pipe, the console, the null device
    return;
  }
  facts.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::directory : FileKind::regular;
  facts.size = static_cast<std::int64_t>((std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
  facts.identity = identity_of(info);
}

bool is_separator(wchar_t c) { return c == L'/' || c == L'\\'; }

// A name's directory and its name there. Only a name that is a symbolic
// link is followed, to the file it leads to.
struct Place {
  std::wstring directory;
  std::wstring name;
};

int place_of(const std::wstring& path, Place& place) {
  std::wstring at = path;
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    const HANDLE h = open_handle(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (h == INVALID_HANDLE_VALUE) return last_error();
    std::wstring final_path(MAX_PATH, L'\0');
    DWORD n = ::GetFinalPathNameByHandleW(h, final_path.data(), static_cast<DWORD>(final_path.size()), 0);
    if (n >= final_path.size()) {
      final_path.resize(n);
      n = ::GetFinalPathNameByHandleW(h, final_path.data(), static_cast<DWORD>(final_path.size()), 0);
    }
    const int err = n == 0 || n >= final_path.size() ? last_error() : 0;
    ::CloseHandle(h);
    if (err != 0) return err;
    final_path.resize(n);
    at = final_path;
  }
  std::size_t cut = std::wstring::npos;
  for (std::size_t i = at.size(); i-- > 0;) {
    if (is_separator(at[i])) {
      cut = i;
      break;
    }
  }
  if (cut == std::wstring::npos) {
    // "C:name" lies in the working directory of drive C:.
    const bool drive = at.size() >= 2 && at[1] == L':';
    place = {drive ? at.substr(0, 2) : L".", drive ? at.substr(2) : at};
  } else {
    const bool root = cut == 0 || (cut == 2 && at[1] == L':');
    place = {at.substr(0, root ? cut + 1 : cut), at.substr(cut + 1)};
  }
  return place.name.empty() ? EISDIR : 0;
}

HANDLE open_directory(const std::wstring& directory) {
  return open_handle(directory, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
}

std::wstring joined(const std::wstring& directory, const std::wstring& name) {
  if (directory.empty()) return name;
  if (is_separator(directory.back()) || directory.back() == L':') return directory + name;
  return directory + L'\\' + name;
}

// A name for a version beside the target, plainly the work of a run that
// was not finished.
std::wstring unfinished_name(const std::wstring& target) {
  static constexpr wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937 gen(std::random_device{}());
  std::wstring name = target + L".unfinished-";
  for (int i = 0; i < 6; ++i) name.push_back(letters[gen() % (sizeof letters / sizeof letters[0] - 1)]);
  return name;
}

bool refused(int err) { return err == EACCES || err == EROFS; }

// Marks an open file to be deleted when its last handle closes, or takes the
// mark away again.
bool set_deleted_at_close(HANDLE h, bool deleted) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = deleted ? TRUE : FALSE;
  return ::SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

}  // namespace

std::string system_error_text(int err) { return std::strerror(err); }

std::string_view characters_no_file_name_holds() { return "/\\:*?\"<>|"; }

std::string_view last_part_of_path(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

int file_facts(const std::string& path, FileFacts& facts) {
  facts = {};
  if (path.empty() || path.find('\0') != std::string::npos) return ENOENT;
  const std::wstring name = wide_of(path);
  const HANDLE h = open_handle(name, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (h != INVALID_HANDLE_VALUE) {
    facts_of(h, facts);
    ::CloseHandle(h);
    return 0;
  }
  const int err = last_error();
  if (err != ENOENT) return err;
  // A file yet to be made: its directory and name.
  Place place;
  if (place_of(name, place) == 0) {
    const HANDLE dir = open_directory(place.directory);
    BY_HANDLE_FILE_INFORMATION info{};
    if (dir != INVALID_HANDLE_VALUE) {
      if (information_of(dir, info)) {
        facts.identity = identity_of(info);
        facts.identity.name = utf8_of(place.name);
      }
      ::CloseHandle(dir);
    }
  }
  return 0;
}

// Windows has no sticky directories, and its links are made by
// administrators only (or in developer mode): none is refused.
bool foreign_link(const std::string&, ForeignLink&) { return false; }

SystemFile SystemFile::standard_output() {
  const HANDLE h = ::GetStdHandle(STD_OUTPUT_HANDLE);
  return SystemFile(h == nullptr ? no_handle : held(h), false);
}

int SystemFile::open(const std::string& path, Access access, unsigned /*create_mode*/) {
  (void)close();
  if (path.empty() || path.find('\0') != std::string::npos) return ENOENT;
  const std::wstring name = wide_of(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
  HANDLE h = INVALID_HANDLE_VALUE;
  switch (access) {
    case Access::read:
      h = open_handle(name, GENERIC_READ, OPEN_EXISTING);
      break;
    case Access::read_write: {
      // A file on the disk opens for reading and writing where allowed;
      // anything else (a pipe, a device) for reading only.
      h = open_handle(name, GENERIC_READ, OPEN_EXISTING);
      if (h != INVALID_HANDLE_VALUE && ::GetFileType(h) == FILE_TYPE_DISK) {
        const HANDLE both = open_handle(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
        if (both != INVALID_HANDLE_VALUE) {
          ::CloseHandle(h);
          h = both;
        }
      }
      break;
    }
    case Access::write_or_create:
      h = open_handle(name, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
      if (h == INVALID_HANDLE_VALUE && refused(last_error())) h = open_handle(name, GENERIC_WRITE, OPEN_ALWAYS);
      break;
  }
  if (h == INVALID_HANDLE_VALUE) return last_error();
  handle_ = held(h);
  owned_ = true;
  return 0;
}

int SystemFile::read(char* into, std::size_t capacity, std::size_t& got) {
  got = 0;
  DWORD n = 0;
  const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(capacity, DWORD{1} << 30));
  if (::ReadFile(handle_of(handle_), into, ask, &n, nullptr) != 0) {
    got = n;
    return 0;
  }
  const DWORD error = ::GetLastError();
  // The writer of a pipe has closed it: its end.
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
  return errno_of(error);
}

int SystemFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD n = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), DWORD{1} << 30));
    if (::WriteFile(handle_of(handle_), bytes.data(), ask, &n, nullptr) == 0) return last_error();
    if (n == 0) return EIO;
    bytes.remove_prefix(n);
  }
  return 0;
}

int SystemFile::write_at(std::string_view bytes, std::int64_t offset) {
  // A positioned write moves the file's position on Windows: it is put back,
  // so that reading and writing where the file stands go on as before.
  LARGE_INTEGER zero{}, position{};
  if (::SetFilePointerEx(handle_of(handle_), zero, &position, FILE_CURRENT) == 0) return last_error();
  int err = 0;
  while (!bytes.empty() && err == 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    DWORD n = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), DWORD{1} << 30));
    if (::WriteFile(handle_of(handle_), bytes.data(), ask, &n, &at) == 0) {
      err = last_error();
    } else if (n == 0) {
      err = EIO;
    } else {
      bytes.remove_prefix(n);
      offset += n;
    }
  }
  if (::SetFilePointerEx(handle_of(handle_), position, nullptr, FILE_BEGIN) == 0 && err == 0) err = last_error();
  return err;
}

int SystemFile::cut(std::int64_t length) {
  // Unlike moving the position and setting the end there, this leaves the
  // position where it was.
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = length;
  return ::SetFileInformationByHandle(handle_of(handle_), FileEndOfFileInfo, &end, sizeof end) != 0 ? 0
                                                                                                     : last_error();
}

int SystemFile::seek(std::int64_t offset) {
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  return ::SetFilePointerEx(handle_of(handle_), to, nullptr, FILE_BEGIN) != 0 ? 0 : last_error();
}

int SystemFile::facts(FileFacts& facts) const {
  facts_of(handle_of(handle_), facts);
  return 0;
}

// Windows starts writing a file out by itself; there is nothing to ask for.
void SystemFile::start_writeback(std::int64_t /*offset*/, std::int64_t /*length*/) {}

int SystemFile::flush_data() {
  return ::FlushFileBuffers(handle_of(handle_)) != 0 ? 0 : last_error();
}

int SystemFile::close() {
  if (handle_ == no_handle) return 0;
  const HANDLE h = handle_of(std::exchange(handle_, no_handle));
  if (!owned_) return 0;
  return ::CloseHandle(h) != 0 ? 0 : last_error();
}

// Windows has no file without a name: the version is a file named after the
// target with ".unfinished-" and six characters, in the target's directory,
// marked to be deleted when its handle closes. A run that ends or is killed
// before the version is prepared thus leaves nothing; `anonymous_` says that
// the mark is set. `name_` and `temporary_` hold the full UTF-8 paths of the
// target and the version.
int NewVersion::open_beside(const std::string& path, unsigned /*create_mode*/) {
  if (path.empty() || path.find('\0') != std::string::npos) return ENOENT;
  Place place;
  if (int err = place_of(wide_of(path), place); err != 0) return err;
  const HANDLE dir = open_directory(place.directory);
  if (dir == INVALID_HANDLE_VALUE) return last_error();
  directory_ = SystemFile(held(dir), true);
  const std::wstring target = joined(place.directory, place.name);
  name_ = utf8_of(target);

  // The target as it stands: a file of another kind is written in place,
  // a file on the disk must allow writing, as it would for being written over.
  SystemFile existing;
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES && ::GetLastError() != ERROR_FILE_NOT_FOUND) return last_error();
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
    const HANDLE h = open_handle(target, GENERIC_WRITE, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) return last_error();
    existing = SystemFile(held(h), true);
    FileFacts facts;
    facts_of(h, facts);
    exists_ = true;
    if (facts.kind != FileKind::regular) {
      target_ = facts.identity;
      file_ = std::move(existing);
      in_place_ = true;
      return 0;
    }
    target_ = facts.identity;
  } else {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!information_of(dir, info)) return last_error();
    target_ = identity_of(info);
    target_.name = utf8_of(place.name);
  }

  HANDLE h = INVALID_HANDLE_VALUE;
  int err = 0;
  for (int tries = 0; tries < 100; ++tries) {
    const std::wstring name = unfinished_name(target);
    h = open_handle(name, GENERIC_READ | GENERIC_WRITE | DELETE, CREATE_NEW);
    if (h != INVALID_HANDLE_VALUE) {
      temporary_ = utf8_of(name);
      break;
    }
    err = last_error();
    if (err != EEXIST) break;
  }
  if (h == INVALID_HANDLE_VALUE) {
    // A directory where no file may be made, but whose file of that name
    // may be written: the file is written in place, as it always was.
    if (exists_ && refused(err)) {
      file_ = std::move(existing);
      in_place_ = true;
      return 0;
    }
    return err;
  }
  file_ = SystemFile(held(h), true);
  anonymous_ = set_deleted_at_close(h, true);
  return 0;
}

// The version's bytes reach the disk, then it keeps its name beyond the run.
int NewVersion::prepare() {
  if (!active() || prepared_ || (exists_ && !written_)) return 0;
  FileFacts facts;
  facts_of(handle_of(file_.handle_), facts);
  if (facts.kind == FileKind::regular) {
    if (int err = file_.flush_data(); err != 0) return err;
  }
  if (!in_place_ && anonymous_) {
    if (!set_deleted_at_close(handle_of(file_.handle_), false)) return last_error();
    anonymous_ = false;
  }
  prepared_ = true;
  return 0;
}

int NewVersion::put_in_place() {
  if (!active() || placed_) return 0;
  if (in_place_ || (exists_ && !written_)) {
    const int err = prepare();
    discard();
    return err;
  }
  if (int err = prepare(); err != 0) return err;
  // The version is closed first: the system replaces a file whole only when
  // no handle to the new one is open without sharing.
  (void)file_.close();
  // The system refuses to replace a file that another program holds open
  // at that moment (another run looking at its outputs before it writes, a
  // virus scanner, a search indexer), even with sharing allowed: such a
  // refusal is tried again for up to a second before it is reported. The
  // move returns once the new name is on the disk (MOVEFILE_WRITE_THROUGH).
  DWORD code = 0;
  for (int tries = 0; tries <= 100; ++tries) {
    if (tries > 0) ::Sleep(10);
    code = ::MoveFileExW(wide_of(temporary_).c_str(), wide_of(name_).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0
               ? ERROR_SUCCESS
               : ::GetLastError();
    if (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) break;
  }
  if (code == ERROR_SUCCESS) temporary_.clear();
  discard();
  return code == ERROR_SUCCESS ? 0 : errno_of(code);
}

// The move was written through to the disk; the old file went with it.
int NewVersion::flush_place() { return 0; }

void NewVersion::discard() {
  (void)file_.close();
  if (!temporary_.empty()) (void)::DeleteFileW(wide_of(temporary_).c_str());
  temporary_.clear();
  (void)directory_.close();
  name_.clear();
  target_ = {};
  in_place_ = anonymous_ = exists_ = written_ = lost_acl_ = prepared_ = placed_ = false;
}

// A named mutex of the directory, known by its volume and file index: runs
// that put files into one directory take it in turn. A run that is killed
// while it holds the mutex gives it up with its end.
int PlacementLock::take(const NewVersion& version, const PlacementWait& wait) {
  if (!version.directory_.is_open()) return 0;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!information_of(handle_of(version.directory_.handle_), info)) return 0;
  const FileIdentity id = identity_of(info);
  const std::wstring suffix = L"fauxcrn-placement-" + std::to_wstring(id.device) + L"-" + std::to_wstring(id.inode);
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, (L"Global\\" + suffix).c_str());
  if (mutex == nullptr) mutex = ::CreateMutexW(nullptr, FALSE, (L"Local\\" + suffix).c_str());
  if (mutex == nullptr) return 0;
  DWORD waited = ::WaitForSingleObject(mutex, 0);
  if (waited == WAIT_TIMEOUT) {
    if (wait.waiting) wait.waiting();
    waited = ::WaitForSingleObject(mutex, static_cast<DWORD>(std::max(wait.seconds, 0)) * 1000);
  }
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    ::CloseHandle(mutex);
    return waited == WAIT_TIMEOUT ? EWOULDBLOCK : 0;
  }
  handle_ = held(mutex);
  return 0;
}

PlacementLock::~PlacementLock() {
  if (handle_ == SystemFile::no_handle) return;
  ::ReleaseMutex(handle_of(handle_));
  ::CloseHandle(handle_of(handle_));
}

}  // namespace textio
