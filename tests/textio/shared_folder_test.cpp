// Files replaced in folders that other users share: links they planted,
// locks they hold, and what a replaced file of theirs keeps.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_run.hpp"
#include "tests/support/scratch_dir.hpp"
#include "textio/file_stream.hpp"
#include "textio/file_system.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

#ifndef _WIN32

// Replaces `path` whole with `contents`: 0 or the first error.
int replace(const std::string& path, const std::string& contents, const textio::PlacementWait& wait = {}) {
  textio::ReplacedFile out;
  if (int err = out.open(path); err != 0) return err;
  out.stream() << contents;
  if (int err = out.finish(); err != 0) return err;
  std::size_t failed = 0;
  textio::NewVersion* versions[] = {&out.version()};
  return textio::put_in_place_together(versions, failed, wait);
}

constexpr uid_t other_uid = 65533;  // a user who is neither the test's nor "nobody"
constexpr gid_t shared_gid = 4242;  // a group that the file's owner and the writer share

// A link in a sticky folder that every user may write into (as /tmp is) is
// followed only when it belongs to the user who follows it or to the
// folder's owner; everywhere else a link is followed as always.
TEST(SharedFolder, LinkOfAnotherUserInAStickyFolderIsNotFollowed) {
  if (!test_support::as_superuser()) GTEST_SKIP() << "links of other users need the superuser to make them";
  const test_support::ScratchDir dir("shared-folder");
  const fs::path own = dir / "own.txt";
  struct Case {
    const char* what;
    fs::perms folder;
    uid_t link_owner, folder_owner;
    bool followed;
  };
  const fs::perms sticky_shared = fs::perms::all | fs::perms::sticky_bit;
  const Case cases[] = {
      {"another user's link, sticky shared folder", sticky_shared, other_uid, 0, false},
      {"the user's own link, sticky shared folder", sticky_shared, 0, other_uid, true},
      {"the folder owner's link, sticky shared folder", sticky_shared, other_uid, other_uid, true},
      {"another user's link, shared folder without the sticky bit", fs::perms::all, other_uid, 0, true},
      {"another user's link, sticky folder others may not write", fs::perms::owner_all | fs::perms::sticky_bit,
       other_uid, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path shared = dir / "shared";
    fs::remove_all(shared);
    fs::create_directory(shared);
    fs::permissions(shared, c.folder);
    ASSERT_EQ(0, ::chown(shared.c_str(), c.folder_owner, 0));
    write_file(own, "precious\n");
    const fs::path link = shared / "out.crn";
    fs::create_symlink(own, link);
    ASSERT_EQ(0, ::lchown(link.c_str(), c.link_owner, 0));

    textio::ForeignLink foreign;
    EXPECT_EQ(!c.followed, textio::foreign_link(link.string(), foreign));
    EXPECT_EQ(c.followed ? 0 : EACCES, replace(link.string(), "chronology\n"));
    EXPECT_EQ(c.followed ? "chronology\n" : "precious\n", read_file(own));
    if (!c.followed) {
      EXPECT_EQ(link.string(), foreign.path);
      EXPECT_EQ(std::to_string(other_uid), foreign.owner);  // a user without a name is named by number
    }
  }
}

// Another run's lock of the folder (which anyone who may read the folder
// can take) is waited for a bounded time, and the wait is told at once;
// after it, nothing is put in place.
TEST(SharedFolder, LockHeldByAnotherIsWaitedForABoundedTime) {
  const test_support::ScratchDir dir("shared-folder");
  const fs::path file = dir / "out.crn";
  write_file(file, "old\n");
  const int holder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(0, ::flock(holder, LOCK_SH));

  int told = 0;
  textio::PlacementWait wait;
  wait.seconds = 1;
  wait.waiting = [&told] { ++told; };
  EXPECT_EQ(EWOULDBLOCK, replace(file.string(), "new\n", wait));
  EXPECT_EQ(1, told);
  EXPECT_EQ("old\n", read_file(file));
  EXPECT_EQ(1, std::distance(fs::directory_iterator(dir.path()), {}));

  // A lock let go during the wait lets the run go on.
  told = 0;
  wait.seconds = test_support::scaled_seconds(60);
  std::thread letting_go([holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::close(holder);
  });
  EXPECT_EQ(0, replace(file.string(), "new\n", wait));
  letting_go.join();
  EXPECT_EQ(1, told);
  EXPECT_EQ("new\n", read_file(file));
}

// A replaced file of another user keeps its group where the writer may give
// it (a member of the group in a group-writable folder may, though not the
// owner), its permission bits, its extended attributes and its access
// control list.
TEST(SharedFolder, ReplacedFileKeepsGroupAttributesAndAccessControlList) {
  if (!test_support::as_superuser()) GTEST_SKIP() << "files of other users need the superuser to make them";
  const test_support::ScratchDir dir("shared-folder");
  const fs::path folder = dir / "group";
  fs::create_directory(folder);
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  ASSERT_EQ(0, ::chown(folder.c_str(), 0, shared_gid));
  fs::permissions(folder, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_exec);
  const fs::path file = folder / "out.crn";
  write_file(file, "old\n");
  ASSERT_EQ(0, ::chown(file.c_str(), test_support::nobody_uid, shared_gid));
  ASSERT_EQ(0, ::chmod(file.c_str(), 0664));
  const std::string attribute = "a note of the owner";
  if (::setxattr(file.c_str(), "user.note", attribute.data(), attribute.size(), 0) != 0)
    GTEST_SKIP() << "the scratch file system keeps no extended attributes";
  // An access control list that also lets a third user read the file:
  // its entries as the system stores them (version 2; tag, permissions, id).
  struct Entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  const std::uint32_t version = 2;
  const Entry entries[] = {{0x01, 6, 0xffffffff}, {0x02, 4, other_uid - 1}, {0x04, 6, 0xffffffff},
                           {0x10, 6, 0xffffffff}, {0x20, 4, 0xffffffff}};
  std::string acl(reinterpret_cast<const char*>(&version), sizeof version);
  acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
  if (::setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "the scratch file system keeps no access control lists";

  // The writer: a member of the group, neither the owner nor the superuser.
  test_support::ChildRun run;
  const test_support::ChildExit e = test_support::run_child(run, [&] {
    const gid_t groups[] = {shared_gid};
    if (::setgroups(1, groups) != 0 || ::setgid(other_uid) != 0 || ::setuid(other_uid) != 0) return 3;
    return replace(file.string(), "new\n") == 0 ? 0 : 4;
  });
  ASSERT_EQ(0, e.status) << e.err;
  EXPECT_EQ("new\n", read_file(file));
  struct stat st {};
  ASSERT_EQ(0, ::stat(file.c_str(), &st));
  EXPECT_EQ(other_uid, st.st_uid);  // the owner may not be given away
  EXPECT_EQ(shared_gid, st.st_gid);
  EXPECT_EQ(0664u, st.st_mode & 07777);
  std::string value(64, '\0');
  ssize_t got = ::getxattr(file.c_str(), "user.note", value.data(), value.size());
  ASSERT_GE(got, 0);
  EXPECT_EQ(attribute, value.substr(0, static_cast<std::size_t>(got)));
  value.assign(256, '\0');
  got = ::getxattr(file.c_str(), "system.posix_acl_access", value.data(), value.size());
  ASSERT_GE(got, 0);
  EXPECT_EQ(acl, value.substr(0, static_cast<std::size_t>(got)));
}

#endif

}  // namespace
