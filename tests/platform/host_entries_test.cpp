// The host's entries as the layers above ask for them on both systems: a
// resolved path, a directory's identity, a private temporary directory, and
// the characters a file name cannot hold.
#include "platform/host_entries.h"

#include <gtest/gtest.h>

#include "platform/user_dirs.h"
#include "support/temp_dir.h"

namespace qv::host {
namespace {

TEST(HostEntries, APathIsResolvedOnlyWhenItIsThere) {
  test::TempDir tmp;
  tmp.mkdir("a/b");
  const auto plain = resolved(tmp.at("a/b"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(resolved(tmp.at("a/b/../b")), plain);
  EXPECT_EQ(resolved(tmp.at("a/./b/")), plain);
  EXPECT_EQ(resolved(tmp.at("a/missing")), std::nullopt);
}

TEST(HostEntries, OneDirectoryHasOneIdentityWhateverItsSpelling) {
  test::TempDir tmp;
  tmp.mkdir("a");
  tmp.mkdir("b");
  const auto a = identity(tmp.at("a"));
  ASSERT_TRUE(a);
  EXPECT_EQ(identity(tmp.at("a/../a")), a);
  EXPECT_NE(identity(tmp.at("b")), a);
  EXPECT_EQ(identity(tmp.at("missing")), std::nullopt);
}

TEST(HostEntries, APrivateTemporaryDirectoryIsNewAndTheUsersAlone) {
  const std::string one = make_private_temp_dir("quorvane-test");
  const std::string two = make_private_temp_dir("quorvane-test");
  ASSERT_FALSE(one.empty());
  ASSERT_FALSE(two.empty());
  EXPECT_NE(one, two);
  EXPECT_NE(one.find("quorvane-test-"), std::string::npos);
  EXPECT_TRUE(is_private_dir(one, current_user()));
  EXPECT_TRUE(remove_directory(one));
  EXPECT_TRUE(remove_directory(two));
  EXPECT_FALSE(remove_directory(one));
}

TEST(HostEntries, TheCharactersKeptOutOfFileNames) {
  EXPECT_TRUE(kept_out_of_names('/'));
  EXPECT_FALSE(kept_out_of_names('a'));
  EXPECT_FALSE(kept_out_of_names('%'));
#ifdef _WIN32
  for (char c : std::string("\\:*?\"<>|\x01")) EXPECT_TRUE(kept_out_of_names(c)) << c;
#else
  for (char c : std::string("\\:*?\"<>|\x01")) EXPECT_FALSE(kept_out_of_names(c)) << c;
#endif
}

}  // namespace
}  // namespace qv::host
