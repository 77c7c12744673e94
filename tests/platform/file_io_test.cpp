// Open host files: the byte locks between two opens of one file, positioned
// reads and writes, the failures of open, and new files moved over old ones.
// The same tests run on POSIX and, through wine, on Windows.
#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "support/temp_dir.h"

namespace qv {
namespace {

constexpr uint64_t kByte = 0x40000000;

class FileIoTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string path = dir.at("items.dbf");
  void SetUp() override { dir.write("items.dbf", "0123456789"); }
  HostFile open_rw() {
    auto f = HostFile::open(path, HostFile::Mode::kReadWrite);
    if (!f) throw std::runtime_error("cannot open " + path + ": errno " + std::to_string(errno));
    return std::move(*f);
  }
};

// What a second open may take while the first holds a lock of one kind.
TEST_F(FileIoTest, LocksOfTwoOpensOfOneFile) {
  struct Case {
    LockKind first, second;
    bool granted;
  };
  const Case cases[] = {
      {LockKind::kShared, LockKind::kShared, true},
      {LockKind::kShared, LockKind::kExclusive, false},
      {LockKind::kExclusive, LockKind::kShared, false},
      {LockKind::kExclusive, LockKind::kExclusive, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "first " << static_cast<int>(c.first) << ", second "
                                    << static_cast<int>(c.second));
    HostFile a = open_rw(), b = open_rw();
    ASSERT_TRUE(a.try_lock(kByte, c.first));
    errno = 0;
    EXPECT_EQ(b.try_lock(kByte, c.second), c.granted);
    if (!c.granted) {
      EXPECT_EQ(errno, EAGAIN);
      EXPECT_TRUE(b.locked_elsewhere(kByte));
    }
    // Another byte is free whatever this one holds.
    EXPECT_TRUE(b.try_lock(kByte + 1, LockKind::kExclusive));
    a.unlock(kByte);
    EXPECT_TRUE(b.try_lock(kByte, c.second));
  }
}

// A byte locked twice by one open is one lock: one unlock frees it, and
// closing the file frees what it held.
TEST_F(FileIoTest, ALockTakenAgainIsOneLockAndCloseGivesItBack) {
  HostFile a = open_rw();
  ASSERT_TRUE(a.try_lock(kByte, LockKind::kExclusive));
  EXPECT_TRUE(a.try_lock(kByte, LockKind::kExclusive));
  a.unlock(kByte);
  HostFile b = open_rw();
  EXPECT_FALSE(b.locked_elsewhere(kByte));
  EXPECT_TRUE(b.try_lock(kByte, LockKind::kExclusive));
  b.close();
  a.wait_lock(kByte, LockKind::kExclusive);  // free again: no wait
  HostFile c = open_rw();
  EXPECT_TRUE(c.locked_elsewhere(kByte));
  EXPECT_FALSE(c.try_lock(kByte, LockKind::kShared));
}

TEST_F(FileIoTest, ReadsAndWritesAtOffsets) {
  HostFile f = open_rw();
  EXPECT_EQ(f.size(), 10u);
  EXPECT_EQ(f.read_at(3, 4), "3456");
  EXPECT_EQ(f.read_at(8, 10), "89");  // fewer at the end
  EXPECT_EQ(f.read_at(20, 5), "");
  ASSERT_TRUE(f.write_at(2, "ab"));
  ASSERT_TRUE(f.write_at(12, "z"));  // past the end: the gap is zeros
  ASSERT_TRUE(f.flush_data());
  EXPECT_EQ(f.size(), 13u);
  f.close();
  EXPECT_EQ(dir.read("items.dbf"), std::string("01ab456789\0\0z", 13));
}

TEST_F(FileIoTest, OpenFailuresSayWhy) {
  dir.mkdir("sub");
  struct Case {
    std::string path;
    int err;
  };
  const Case cases[] = {
      {dir.at("missing.dbf"), ENOENT},
      {dir.at("sub"), EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    for (const auto mode : {HostFile::Mode::kRead, HostFile::Mode::kReadWrite}) {
      errno = 0;
      EXPECT_FALSE(HostFile::open(c.path, mode));
      EXPECT_EQ(errno, c.err);
      uint64_t size = 0;
      errno = 0;
      EXPECT_FALSE(HostFile::open_locked(c.path, mode, kByte, LockKind::kShared, &size));
      EXPECT_EQ(errno, c.err);
    }
  }
}

// An open that takes its lock at once: refused while another open holds a
// conflicting one, and sized as the file is once the lock is held.
TEST_F(FileIoTest, AnOpenWithItsLockLearnsTheSizeUnderIt) {
  HostFile first = open_rw();
  ASSERT_TRUE(first.try_lock(kByte, LockKind::kExclusive));
  uint64_t size = 0;
  errno = 0;
  EXPECT_FALSE(
      HostFile::open_locked(path, HostFile::Mode::kReadWrite, kByte, LockKind::kShared, &size));
  EXPECT_EQ(errno, EAGAIN);
  ASSERT_TRUE(first.write_at(10, "ab"));
  first.unlock(kByte);
  auto second =
      HostFile::open_locked(path, HostFile::Mode::kReadWrite, kByte, LockKind::kExclusive, &size);
  ASSERT_TRUE(second) << "errno " << errno;
  EXPECT_EQ(size, 12u);
  EXPECT_FALSE(first.try_lock(kByte, LockKind::kShared));
}

// A new file made beside another, written and moved over it. (Windows
// refuses the move while somebody holds the old file open; the publishing of
// a set takes another path there.)
TEST_F(FileIoTest, NewFileBesideMovedOverTheOldOne) {
  std::string temp;
  auto fresh = HostFile::create_beside(path, &temp);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(temp.size(), path.size() + 7);
  EXPECT_EQ(temp.substr(0, path.size() + 1), path + ".");
  ASSERT_TRUE(fresh->write_at(0, "new") && fresh->flush_data() && fresh->close());
  ASSERT_TRUE(rename_over(temp, path)) << "errno " << errno;
  EXPECT_EQ(dir.read("items.dbf"), "new");
  EXPECT_FALSE(HostFile::open(temp, HostFile::Mode::kRead));
}

TEST_F(FileIoTest, RemovesAFile) {
  ASSERT_TRUE(remove_host_file(path));
  EXPECT_FALSE(dir.exists("items.dbf"));
  errno = 0;
  EXPECT_FALSE(remove_host_file(path));
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace qv
