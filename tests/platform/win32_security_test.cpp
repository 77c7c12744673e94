// Who may write a directory on Windows, read from security descriptors that
// the test builds from SDDL (wine keeps no ACLs of its own to look at).
#include "platform/win32_security.h"

#include <windows.h>
// sddl.h needs windows.h first.
#include <gtest/gtest.h>
#include <sddl.h>

#include "platform/win32_text.h"

namespace qv::win32 {
namespace {

const UserId kUser{"S-1-5-21-1-2-3-1000"};
const std::string kU = kUser.sid;
const std::string kOther = "S-1-5-21-1-2-3-1001";

AccessFacts facts_of(const std::string& sddl) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  EXPECT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(widen(sddl).c_str(),
                                                                     SDDL_REVISION_1, &sd, nullptr))
      << sddl;
  const AccessFacts f = access_facts(sd, kUser);
  ::LocalFree(sd);
  return f;
}

TEST(Win32Security, WriteAccessForAnyoneButTheUserSystemAndAdministratorsIsUnsafe) {
  const std::string own = "O:" + kU + "D:P(A;OICI;FA;;;" + kU + ")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
  struct Case {
    const char* what;
    std::string sddl;
    bool owner_is_user, owner_trusted, others_can_write;
  };
  const Case cases[] = {
      {"private", own, true, true, false},
      {"the descriptor made for private places", private_sddl(kUser), true, true, false},
      {"everyone may read", own + "(A;OICI;0x1200a9;;;WD)", true, true, false},
      {"everyone may write", own + "(A;;FW;;;WD)", true, true, true},
      {"users may append", own + "(A;;0x4;;;BU)", true, true, true},
      {"users may add files", own + "(A;;0x2;;;BU)", true, true, true},
      {"someone may delete children", own + "(A;;0x40;;;" + kOther + ")", true, true, true},
      {"someone may change the DACL", own + "(A;;WD;;;" + kOther + ")", true, true, true},
      {"someone may take ownership", own + "(A;;WO;;;" + kOther + ")", true, true, true},
      {"authenticated users: generic all", own + "(A;;GA;;;AU)", true, true, true},
      {"users: generic write", own + "(A;;GW;;;BU)", true, true, true},
      {"files made inside writable by users", own + "(A;OICIIO;FW;;;BU)", true, true, true},
      {"the creator-owner's inherited access", own + "(A;OICIIO;FA;;;CO)", true, true, false},
      {"no DACL at all", "O:" + kU, true, true, true},
      {"an empty DACL", "O:" + kU + "D:P", true, true, false},
      {"denying only", "O:" + kU + "D:(D;;FA;;;WD)(D;;FW;;;" + kOther + ")", true, true, false},
      {"owned by someone else", "O:" + kOther + "D:P(A;;FA;;;" + kU + ")", false, false, false},
      {"owned by SYSTEM", "O:SYD:P(A;;FA;;;" + kU + ")(A;;FA;;;SY)", false, true, false},
      {"owned by Administrators", "O:BAD:P(A;;FA;;;" + kU + ")(A;;FA;;;BA)", false, true, false},
  };
  for (const Case& c : cases) {
    const AccessFacts f = facts_of(c.sddl);
    EXPECT_EQ(f.owner_is_user, c.owner_is_user) << c.what;
    EXPECT_EQ(f.owner_trusted, c.owner_trusted) << c.what;
    EXPECT_EQ(f.others_can_write, c.others_can_write) << c.what;
  }
}

// Built by hand: wine's SDDL reader makes "D:NO_ACCESS_CONTROL" an empty
// DACL, where Windows makes it a NULL one.
TEST(Win32Security, ANullDaclLetsEveryoneWrite) {
  PSECURITY_DESCRIPTOR own = nullptr;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
      widen("O:" + kU).c_str(), SDDL_REVISION_1, &own, nullptr));
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  ASSERT_TRUE(::GetSecurityDescriptorOwner(own, &owner, &defaulted));
  SECURITY_DESCRIPTOR sd;
  ASSERT_TRUE(::InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(::SetSecurityDescriptorOwner(&sd, owner, FALSE));
  ASSERT_TRUE(::SetSecurityDescriptorDacl(&sd, TRUE, nullptr, FALSE));
  const AccessFacts f = access_facts(&sd, kUser);
  ::LocalFree(own);
  EXPECT_TRUE(f.owner_is_user);
  EXPECT_TRUE(f.others_can_write);
}

TEST(Win32Security, NoUserMeansNobodyIsTheUser) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
      widen("O:" + kU + "D:P(A;;FA;;;" + kU + ")").c_str(), SDDL_REVISION_1, &sd, nullptr));
  const AccessFacts f = access_facts(sd, UserId{});
  ::LocalFree(sd);
  EXPECT_FALSE(f.owner_is_user);
  EXPECT_FALSE(f.owner_trusted);
  EXPECT_TRUE(f.others_can_write);
}

}  // namespace
}  // namespace qv::win32
