// The user's own directories on Windows: where the state and the batch files
// go, the private directories made for them, and the checks of what is
// found there. (Wine keeps no ACLs of its own: who may write is tested on
// descriptors in win32_security_test.cpp; here every entry is the user's.)
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/dir_sharing.h"
#include "platform/user_dirs.h"
#include "platform/win32_security.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

UserEnv env_in(const test::TempDir& tmp) {
  UserEnv e;
  e.uid = current_user();
  e.local_app_data = tmp.at("local");
  return e;
}

TEST(UserDirsWin32, TheStateAndBatchDirectoriesLiveUnderLocalAppData) {
  test::TempDir tmp;
  tmp.mkdir("start");
  tmp.mkdir("local");
  const UserEnv env = env_in(tmp);
  EXPECT_EQ(state_dir(env), tmp.at("local/Quorvane"));
  std::string error;
  // Not the start directory, private as it may be.
  const auto dir = default_batch_dir(tmp.at("start"), env, &error);
  ASSERT_TRUE(dir) << error;
  EXPECT_EQ(*dir, tmp.at("local/Quorvane/batch"));
  EXPECT_TRUE(is_private_dir(*dir, env.uid));
  EXPECT_EQ(unsafe_dir_reason(*dir, env.uid), std::nullopt);
  // No %LOCALAPPDATA%: no place of the user's is known.
  EXPECT_EQ(state_dir(UserEnv{}), "");
  EXPECT_FALSE(default_batch_dir(tmp.at("start"), UserEnv{}, &error));
}

TEST(UserDirsWin32, LocalAppDataIsTakenFromTheEnvironmentWhenItIsAbsolute) {
  struct Case {
    const wchar_t* value;
    const char* expected;
  };
  const Case cases[] = {
      {L"C:\\Users\\ann\\AppData\\Local", "C:/Users/ann/AppData/Local"},
      {L"C:\\Users\\ann\\AppData\\Local\\", "C:/Users/ann/AppData/Local"},
      {L"AppData\\Local", ""},
      {nullptr, ""},
  };
  wchar_t saved[1024];
  const DWORD n = ::GetEnvironmentVariableW(L"LOCALAPPDATA", saved, 1024);
  for (const Case& c : cases) {
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", c.value);
    EXPECT_EQ(UserEnv::from_environment().local_app_data, c.expected);
  }
  ::SetEnvironmentVariableW(L"LOCALAPPDATA", n > 0 && n < 1024 ? saved : nullptr);
  EXPECT_EQ(UserEnv::from_environment().uid, current_user());
}

TEST(UserDirsWin32, WhatIsNoPrivateDirectoryOrBatchFileIsRefused) {
  test::TempDir tmp;
  tmp.mkdir("dir");
  tmp.write("file", "x");
  const UserId me = current_user();
  EXPECT_EQ(unsafe_dir_reason(tmp.at("file"), me), "it is not a directory");
  EXPECT_TRUE(unsafe_dir_reason(tmp.at("missing"), me));
  EXPECT_EQ(unsafe_batch_reason(tmp.at("dir"), me), "it is not a regular file");
  EXPECT_TRUE(unsafe_batch_reason(tmp.at("missing"), me));
  EXPECT_EQ(unsafe_batch_reason(tmp.at("file"), me), std::nullopt);
  EXPECT_EQ(unsafe_batch_reason(tmp.at("file"), UserId{"S-1-5-21-1-2-3-1001"}),
            "it belongs to another user");
  EXPECT_FALSE(is_private_dir(tmp.at("dir"), UserId{"S-1-5-21-1-2-3-1001"}));
  std::string error;
  EXPECT_FALSE(make_private_dir("relative/dir", me, &error));
  EXPECT_FALSE(make_private_dir(tmp.at("file/below"), me, &error));
}

TEST(UserDirsWin32, APrivateFileIsReadWhole) {
  test::TempDir tmp;
  std::string error;
  ASSERT_TRUE(make_private_dir(tmp.at("state"), current_user(), &error)) << error;
  tmp.write("state/a.dat", "bytes");
  EXPECT_EQ(read_private_file(tmp.at("state/a.dat"), current_user(), 100), "bytes");
  EXPECT_EQ(read_private_file(tmp.at("state/a.dat"), current_user(), 4), std::nullopt);
  EXPECT_EQ(read_private_file(tmp.at("state/a.dat"), UserId{"S-1-5-21-1-2-3-1001"}, 100),
            std::nullopt);
  EXPECT_EQ(read_private_file(tmp.at("state"), current_user(), 100), std::nullopt);
  EXPECT_EQ(read_private_file(tmp.at("state/missing"), current_user(), 100), std::nullopt);
}

// A directory's sharing comes from its DACL; locks on Windows file shares
// pass between the machines, so they never stay local.
TEST(UserDirsWin32, ADirectorysSharingIsReadFromItsOwnerAndDacl) {
  test::TempDir tmp;
  const std::string dir = tmp.mkdir("set");
  const auto mine = dir_sharing(dir, current_user());
  ASSERT_TRUE(mine);
  EXPECT_TRUE(mine->users_own);
  EXPECT_FALSE(mine->others_can_write);
  EXPECT_FALSE(mine->locks_stay_local);
  const auto theirs = dir_sharing(dir, UserId{"S-1-5-21-1-2-3-1001"});
  ASSERT_TRUE(theirs);
  EXPECT_FALSE(theirs->users_own);
  EXPECT_FALSE(dir_sharing(tmp.at("missing"), current_user()));
  tmp.write("file", "x");
  EXPECT_FALSE(dir_sharing(tmp.at("file"), current_user()));
}

}  // namespace
}  // namespace qv
