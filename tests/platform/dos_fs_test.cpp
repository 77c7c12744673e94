// DOS drives and paths over a POSIX tree: drive mapping, current
// directories, case-insensitive matching, creation.
#include "platform/dos_fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "support/temp_dir.h"

namespace qv {
namespace {

// Builds a small host tree in a temporary directory and checks how DOS paths resolve in it. SetUp
// makes the directories before a test calls make, which maps C and D onto two of them and starts
// in a third. The mixed case of the host names is deliberate input: lookups must match them in any
// case and report them as they are on disk.
class DosFsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp.mkdir("c/Menus/Sales");
    tmp.mkdir("c/Menus/default");
    tmp.mkdir("d/Batch");
    tmp.write("c/Menus/Sales/VRX.DBF", "x");
  }
  // The start directory is given relative to the temporary root, so its first part, c or d,
  // decides the current drive.
  DosFs make(const std::string& start_rel) {
    return DosFs({{'C', tmp.at("c")}, {'D', tmp.at("d")}}, tmp.at(start_rel));
  }
  test::TempDir tmp;
};

// An empty string means the root of a mapped drive, nullopt a drive that is not mapped.
TEST_F(DosFsTest, StartDirectoryLiesOnTheDriveThatHoldsIt) {
  DosFs fs = make("c/Menus");
  EXPECT_TRUE(fs.start_on_drive());
  EXPECT_EQ(fs.current_drive(), 'C');
  EXPECT_EQ(fs.current_dir('C'), "Menus");
  EXPECT_EQ(fs.current_dir('D'), "");
  EXPECT_EQ(fs.current_dir('E'), std::nullopt);
  DosFs on_d = make("d/Batch");
  EXPECT_EQ(on_d.current_drive(), 'D');
  EXPECT_EQ(on_d.current_dir('D'), "Batch");
}

TEST_F(DosFsTest, ComponentsMatchWithoutRegardToCase) {
  DosFs fs = make("c");
  EXPECT_TRUE(fs.is_dir("MENUS\\SALES"));
  EXPECT_TRUE(fs.is_dir("menus/sales"));
  EXPECT_TRUE(fs.change_dir("menus\\DEFAULT"));
  EXPECT_EQ(fs.current_dir('C'), "Menus\\default");  // names as they are on disk
  // Resolved from Menus\default, set just above: up to Menus, then down into Sales.
  EXPECT_EQ(fs.find("..\\sales\\vrx.dbf"), tmp.at("c/Menus/Sales/VRX.DBF"));
}

// Each drive keeps its own current directory. Changing it through a drive letter does not switch
// drives; only set_current_drive does, and host_cwd then follows. A refused letter leaves the
// drive as it was.
TEST_F(DosFsTest, DriveLetterChangesThatDrivesDirectoryOnly) {
  DosFs fs = make("c/Menus");
  EXPECT_TRUE(fs.change_dir("D:\\batch"));
  EXPECT_EQ(fs.current_drive(), 'C');
  EXPECT_EQ(fs.current_dir('C'), "Menus");
  EXPECT_EQ(fs.current_dir('D'), "Batch");
  EXPECT_TRUE(fs.set_current_drive('d'));
  EXPECT_EQ(fs.host_cwd(), tmp.at("d/Batch"));
  EXPECT_FALSE(fs.set_current_drive('Q'));
  EXPECT_EQ(fs.current_drive(), 'D');
}

// A ".." at the root stays there and still succeeds, so four of them from Menus end at the root of
// C and not above it on the host.
TEST_F(DosFsTest, PathsNeverLeaveTheirDrive) {
  DosFs fs = make("c/Menus");
  EXPECT_TRUE(fs.change_dir("..\\..\\..\\.."));
  EXPECT_EQ(fs.current_dir('C'), "");
  EXPECT_EQ(fs.host_cwd(), tmp.at("c"));
  EXPECT_FALSE(fs.change_dir("Q:\\"));
  EXPECT_FALSE(fs.change_dir(""));
}

TEST_F(DosFsTest, MissingDirectoriesAndFilesAreRefused) {
  DosFs fs = make("c");
  EXPECT_FALSE(fs.change_dir("nosuch"));
  EXPECT_FALSE(fs.change_dir("menus\\sales\\vrx.dbf"));  // a file, not a directory
  EXPECT_FALSE(fs.is_dir("menus\\nosuch"));
  EXPECT_EQ(fs.find("menus\\nosuch\\x"), std::nullopt);
  // place accepts a file that does not exist yet, but its directory must be there.
  EXPECT_EQ(fs.place("menus\\nosuch\\x"), std::nullopt);
}

TEST_F(DosFsTest, NewNamesAreLowerCaseAndExistingOnesReused) {
  DosFs fs = make("c/Menus/Sales");
  EXPECT_EQ(fs.place("SETTINGS.DAT"), tmp.at("c/Menus/Sales/settings.dat"));
  EXPECT_EQ(fs.place("vrx.dbf"), tmp.at("c/Menus/Sales/VRX.DBF"));
  // The leading backslash starts at the drive's root, so the new directory lands in c and not in
  // the current Sales.
  EXPECT_TRUE(fs.make_dir("\\VRX"));
  EXPECT_TRUE(tmp.exists("c/vrx"));
  EXPECT_FALSE(fs.make_dir("\\vrx"));   // exists already, in any case
  EXPECT_FALSE(fs.make_dir("\\a\\b"));  // its parent must exist
}

TEST_F(DosFsTest, NamesAboveAsciiRoundTripThroughTheHostEncoding) {
  tmp.mkdir("c/F\xC3\xBCr");  // "Für" in UTF-8 on the host
  DosFs fs = make("c");
  // Callers pass and get CP437 bytes while the disk holds UTF-8, so the one byte 0x81 has to match
  // the two bytes C3 BC.
  EXPECT_TRUE(fs.change_dir("f\x81r"));  // CP437 0x81 is ü
  EXPECT_EQ(fs.current_dir('C'), "F\x81r");
  EXPECT_TRUE(fs.make_dir("\x84x"));  // CP437 0x84 is ä
  EXPECT_TRUE(tmp.exists("c/F\xC3\xBCr/\xC3\xA4x"));
}

// The letters of code page 437 that have both cases match either way, as
// the ASCII letters do.
TEST_F(DosFsTest, CodePageLettersMatchWithoutRegardToCase) {
  struct Case {
    const char* host;  // UTF-8, as the directory is on the host
    const char* dos;   // CP437, another case
  };
  const Case cases[] = {
      {"\xC3\xA4rger", "\x8ERGER"},  // ärger, ÄRGER
      {"\xC3\x84RGER", "\x84rger"},  // ÄRGER, ärger
      {"\xC3\xB6l", "\x99L"},        // öl, ÖL
      {"\xC3\xBC"
       "ber",
       "\x9A"
       "BER"},                             // über, ÜBER
      {"\xC3\xA9t\xC3\xA9", "\x90T\x90"},  // été, ÉTÉ
      {"\xC3\xA7"
       "a",
       "\x80"
       "A"},                   // ça, ÇA
      {"\xC3\xA5r", "\x8FR"},  // år, ÅR
      {"\xC3\xA6"
       "ble",
       "\x92"
       "BLE"},  // æble, ÆBLE
      {"ma\xC3\xB1"
       "ana",
       "MA\xA5"
       "ANA"},  // mañana, MAÑANA
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    tmp.mkdir(std::string("c/") + c.host);
    DosFs fs = make("c");
    EXPECT_TRUE(fs.change_dir(c.dos));
  }
  // Letters without a partner in the code page match only themselves.
  tmp.mkdir("c/caf\xC3\xA1");  // café with á (0xA0), which has no capital
  EXPECT_TRUE(make("c").change_dir("CAF\xA0"));
  EXPECT_FALSE(make("c").change_dir("CAFA"));
}

// Dates a directory's last change an hour back, as an installed set's.
void date_back_an_hour(const std::string& dir) {
  namespace fs = std::filesystem;
  fs::last_write_time(dir, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

// A settled directory's listing is kept; entries made, removed or renamed
// after it was read are seen at the next lookup all the same.
TEST_F(DosFsTest, AKeptListingFollowsChangesToItsDirectory) {
  const std::string sales = tmp.at("c/Menus/Sales");
  const auto settle = [&] { date_back_an_hour(sales); };
  settle();
  DosFs fs = make("c/Menus/Sales");
  EXPECT_EQ(fs.find("vrx.dbf"), sales + "/VRX.DBF");  // read whole, listing kept
  EXPECT_EQ(fs.find("NEW.TXT"), std::nullopt);
  tmp.write("c/Menus/Sales/new.txt", "y");
  EXPECT_EQ(fs.find("NEW.TXT"), sales + "/new.txt");
  settle();
  EXPECT_EQ(fs.find("new.TXT"), sales + "/new.txt");
  ASSERT_EQ(std::rename((sales + "/new.txt").c_str(), (sales + "/Renamed.txt").c_str()), 0);
  EXPECT_EQ(fs.find("NEW.TXT"), std::nullopt);
  EXPECT_EQ(fs.find("RENAMED.TXT"), sales + "/Renamed.txt");
  settle();
  EXPECT_EQ(fs.find("renamed.txt"), sales + "/Renamed.txt");
  ASSERT_EQ(std::remove((sales + "/Renamed.txt").c_str()), 0);
  EXPECT_EQ(fs.find("RENAMED.TXT"), std::nullopt);
  EXPECT_EQ(fs.place("RENAMED.TXT"), sales + "/renamed.txt");
}

#ifndef _WIN32
// What an entry is, as a settled directory's listing tells it and as a look
// at one name does: files, directories and links to either, in any case.
// (Links are made with POSIX calls.)
TEST_F(DosFsTest, FilesAndDirectoriesAreToldApartFromAListingAsFromALook) {
  const std::string sales = tmp.at("c/Menus/Sales");
  tmp.mkdir("c/Menus/Sales/tables.dbf");
  tmp.mkdir("c/Menus/Sales/Sub");
  ASSERT_EQ(::symlink("VRX.DBF", (sales + "/link.dbf").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (sales + "/gone.dbf").c_str()), 0);
  ASSERT_EQ(::symlink("Sub", (sales + "/linkdir").c_str()), 0);
  struct Case {
    const char* name;
    bool file, dir;
  };
  const Case cases[] = {
      {"vrx.dbf", true, false},   {"TABLES.DBF", false, true}, {"LINK.DBF", true, false},
      {"gone.dbf", false, false}, {"sub", false, true},        {"LINKDIR", false, true},
  };
  for (const bool settled : {false, true}) {
    if (settled) date_back_an_hour(sales);
    DosFs fs = make("c/Menus/Sales");
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (settled ? " (listing)" : " (look)"));
      EXPECT_EQ(fs.find_file(c.name).has_value(), c.file);
      EXPECT_EQ(fs.is_dir(c.name), c.dir);
      EXPECT_EQ(fs.place(c.name).has_value(), !c.dir);
    }
  }
}
#endif

// The name as written wins over another spelling of it, from a listing too.
TEST_F(DosFsTest, TheNameAsWrittenWinsOverOtherCases) {
  tmp.write("c/Menus/Sales/vrx.dbf", "lower");
  const std::string sales = tmp.at("c/Menus/Sales");
  date_back_an_hour(sales);
  DosFs fs = make("c/Menus/Sales");
  EXPECT_EQ(fs.find("Vrx.Dbf"), sales + "/vrx.dbf");  // read whole: lower case first
  EXPECT_EQ(fs.find("VRX.DBF"), sales + "/VRX.DBF");
  EXPECT_EQ(fs.find("vrx.dbf"), sales + "/vrx.dbf");
}

TEST(DosFsDrives, ParsesDriveSettings) {
  std::string error;
  auto map = DosFs::parse_drives("d=/srv/quorvane;E=/mnt/share", &error);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->size(), 2u);
  EXPECT_EQ(map->at('D'), "/srv/quorvane");
  EXPECT_EQ(map->at('E'), "/mnt/share");
  EXPECT_TRUE(DosFs::parse_drives("", &error).value().empty());
}

// Every malformed form is refused with the entry named, never half taken.
TEST(DosFsDrives, RefusesEveryMalformedEntry) {
  struct Case {
    std::string_view spec;
    std::string_view named;  // what the error names
  };
  const Case cases[] = {
      {"D:/srv", "D:/srv"},
      {"1=/x", "1=/x"},
      {"D=", "D="},
      {"E=rel", "E=rel"},                         // a host path relative to what?
      {"E=./rel", "E=./rel"},                     //
      {"D=/srv;d=/mnt", "d=/mnt"},                // a letter given twice
      {"D=/srv;;E=/mnt", "empty"},                // an empty entry
      {";D=/srv", "empty"},                       //
      {"D=/srv;", "empty"},                       //
      {std::string_view("D=/s\trv"), "control"},  // control characters
      {std::string_view("D=/srv\n"), "control"},  //
      {std::string_view("D=/s\x7frv"), "control"},
      {std::string_view("D=/s\0rv", 7), "control"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.spec));
    std::string error;
    EXPECT_FALSE(DosFs::parse_drives(c.spec, &error));
    EXPECT_NE(error.find(c.named), std::string::npos) << error;
  }
}

// With an empty map C stands for the host's root, so C:\TMP finds /tmp.
TEST(DosFsDrives, DriveCIsTheRootUnlessMapped) {
  DosFs fs({}, "/tmp");
  EXPECT_EQ(fs.current_drive(), 'C');
  EXPECT_TRUE(fs.is_dir("C:\\TMP"));
}

}  // namespace
}  // namespace qv
