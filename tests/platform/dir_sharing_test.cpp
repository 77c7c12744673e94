// Who besides the user can reach a directory: the file system types that keep
// locks to each client, and a directory's owner and mode.
#include "platform/dir_sharing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace qv {
namespace {

TEST(DirSharing, OnlyTheFileSystemsMeasuredToKeepLocksLocalCountAsSo) {
  struct Case {
    uint32_t type;
    const char* name;
    bool local;
  };
  const Case cases[] = {
      {0x65735546, "FUSE", true},  // sshfs, bindfs, smbnetfs: measured
      {0x6969, "NFS", false},      // known, not measured here
      {0x517B, "SMB", false},     {0xFF534D42, "CIFS", false},  {0xFE534D42, "SMB2", false},
      {0xEF53, "ext4", false},    {0x01021994, "tmpfs", false}, {0x794C7630, "overlayfs", false},
      {0, "none", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(locks_stay_local(c.type), c.local) << c.name << " " << std::hex << c.type;
  }
}

TEST(DirSharing, TheOwnerAndTheWriteBitsOfADirectory) {
  struct Case {
    mode_t mode;
    uid_t owner;  // 0: the user running the test
    bool own, others_write;
  };
  const Case cases[] = {
      {0755, 0, true, false},     {0700, 0, true, false}, {0775, 0, true, true},
      {0757, 0, true, true},      {01777, 0, true, true}, {0755, 65534, false, false},
      {0770, 65534, false, true},
  };
  for (const Case& c : cases) {
    if (c.owner != 0 && ::geteuid() != 0) continue;
    test::TempDir tmp;
    const std::string dir = tmp.mkdir("set");
    ASSERT_EQ(::chmod(dir.c_str(), c.mode), 0);
    if (c.owner != 0) {
      ASSERT_EQ(::chown(dir.c_str(), c.owner, c.owner), 0);
    }
    const auto facts = dir_sharing(dir, ::geteuid());
    ASSERT_TRUE(facts) << std::oct << c.mode;
    EXPECT_EQ(facts->users_own, c.own) << std::oct << c.mode << " " << c.owner;
    EXPECT_EQ(facts->others_can_write, c.others_write) << std::oct << c.mode << " " << c.owner;
    EXPECT_FALSE(facts->locks_stay_local) << "the tests' folder is on a local disk";
  }
  test::TempDir tmp;
  EXPECT_FALSE(dir_sharing(tmp.at("missing"), ::geteuid()));
}

}  // namespace
}  // namespace qv
