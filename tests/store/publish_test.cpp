// Publishing whole sets: the publish lock, the build beside and the swap,
// kept versions while runners hold them, and the rollback.
#include "sets/publish.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/table_file.h"
#include "formats/memvar.h"
#include "platform/host_file.h"
#include "sets/live_version.h"
#include "sets/set_builder.h"
#include "sets/set_reader.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A stand-in for a whole set: one table file with `text` in it.
std::function<void(const std::string&)> writes(const std::string& text) {
  // Captures the text by value, because the returned function runs after the argument may be gone.
  return [text](const std::string& dir) {
    write_file(dir + "/vrx.dbf", text);
    write_file(dir + "/vrxtitle.dbf", text);
  };
}

// Directory iteration has no defined order, so the names are sorted to make them comparable with a
// fixed list. Hidden names are included, which lets tests spot leftovers.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A runner showing the set: the item table opened as the runner opens it.
std::unique_ptr<TableFile> runner_holds(const std::string& table) {
  TableFile::OpenResult result;
  int err = 0;
  auto f = TableFile::open(table, Access::kExclusive, &result, &err);
  EXPECT_EQ(result, TableFile::OpenResult::kOpened);
  return f;
}

TEST(Publish, ANewSetAppearsWholeAndAnExistingOneIsRefused) {
  test::TempDir tmp;
  const std::string set = tmp.at("SALES");
  {
    auto lock = PublishLock::acquire(set);
    publish_set(lock, set, PublishMode::kNewOnly, writes("one"));
    // The set exists by now, so kNewOnly must refuse; the read after the block shows that the
    // first content survived.
    EXPECT_THROW(publish_set(lock, set, PublishMode::kNewOnly, writes("two")), PublishRefused);
  }
  EXPECT_EQ(tmp.read("SALES/vrx.dbf"), "one");
  // Beside the set only hidden names: nothing a set lookup would take.
  EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{".SALES.lock", "SALES"}));
}

TEST(Publish, AFailedWriteLeavesTheSetAsItWasAndNothingBehind) {
  test::TempDir tmp;
  const std::string set = tmp.at("SALES");
  auto lock = PublishLock::acquire(set);
  // Leaves a partial file before throwing, so the tests also cover the clean-up of a half-written
  // build.
  auto fails = [](const std::string& dir) {
    write_file(dir + "/vrx.dbf", "half");
    throw std::runtime_error("disk full");
  };
  // The writer's own exception type comes through to the caller instead of being turned into a
  // publish error.
  EXPECT_THROW(publish_set(lock, set, PublishMode::kNewOnly, fails), std::runtime_error);
  EXPECT_FALSE(tmp.exists("SALES"));
  publish_set(lock, set, PublishMode::kNewOnly, writes("one"));
  // Same failure, but now there is an existing set to preserve. The listing below also shows that
  // no kept version was made for a swap that did not happen.
  EXPECT_THROW(publish_set(lock, set, PublishMode::kReplace, fails), std::runtime_error);
  EXPECT_EQ(tmp.read("SALES/vrx.dbf"), "one");
  EXPECT_EQ(names_in(tmp.path()), (std::vector<std::string>{".SALES.lock", "SALES"}));
}

TEST(Publish, ARunnerKeepsItsFilesAndOldVersionsGoOnceNobodyHoldsThem) {
  test::TempDir tmp;
  const std::string set = tmp.at("SALES");
  auto lock = PublishLock::acquire(set);
  publish_set(lock, set, PublishMode::kNewOnly, writes("one"));
  // Opened before the replacement, so this handle belongs to the version holding "one".
  auto runner = runner_holds(set + "/vrx.dbf");
  EXPECT_TRUE(set_in_use(set));

  publish_set(lock, set, PublishMode::kReplace, writes("two"));
  EXPECT_EQ(tmp.read("SALES/vrx.dbf"), "two");
  // An open file follows the file itself, not its path, so moving the directory aside does not
  // disturb the reader.
  EXPECT_EQ(runner->read(0, 3), "one");  // the runner reads on in its own version
  EXPECT_EQ(kept_versions(set), (std::vector<std::string>{tmp.at(".SALES.v1")}));
  EXPECT_EQ(tmp.read(".SALES.v1/vrx.dbf"), "one");

  // v1 is still held, so it stays beside the new previous version v2.
  publish_set(lock, set, PublishMode::kReplace, writes("three"));
  // These are v1, kept for the runner, and v2, which holds "two" and is the one a rollback would
  // need.
  EXPECT_EQ(kept_versions(set).size(), 2u);
  runner.reset();
  // Nobody holds v1 or v2 now: only the previous version stays.
  publish_set(lock, set, PublishMode::kReplace, writes("four"));
  // Numbers go on rising as old versions are removed: the set replaced here becomes v3, though v1
  // and v2 are gone.
  EXPECT_EQ(kept_versions(set), (std::vector<std::string>{tmp.at(".SALES.v3")}));
  EXPECT_EQ(tmp.read(".SALES.v3/vrx.dbf"), "three");
  EXPECT_EQ(tmp.read("SALES/vrx.dbf"), "four");
}

TEST(Publish, ANewVersionKeepsThePermissionsOfTheOld) {
  test::TempDir tmp;
  const std::string set = tmp.at("SALES");
  auto lock = PublishLock::acquire(set);
  publish_set(lock, set, PublishMode::kNewOnly, writes("one"));
  ::chmod(set.c_str(), 0750);
  ::chmod((set + "/vrx.dbf").c_str(), 0640);
  // The modes set above differ from the 0755 and 0644 that a usual umask of 022 gives, so new
  // files with default modes would fail the checks.
  publish_set(lock, set, PublishMode::kReplace, writes("two"));
  struct stat d, f;
  ASSERT_EQ(::stat(set.c_str(), &d), 0);
  ASSERT_EQ(::stat((set + "/vrx.dbf").c_str(), &f), 0);
  // The mask drops the file type bits and keeps the permission bits, including setuid, setgid and
  // sticky.
  EXPECT_EQ(d.st_mode & 07777, 0750u);
  EXPECT_EQ(f.st_mode & 07777, 0640u);
}

TEST(Publish, ASecondPublisherIsRefusedWithTheHoldersProcess) {
  test::TempDir tmp;
  const std::string set = tmp.at("SALES");
  {
    auto lock = PublishLock::acquire(set);
    try {
      // Both attempts come from one process, so the lock has to work between two holders in the
      // same process too. The trailing slash must lead to the same lock file.
      PublishLock::acquire(set + "/");  // the same set, named another way
      FAIL() << "a second lock was granted";
    } catch (const PublishRefused& e) {
      // The holder is this test itself, hence its own process id in the message.
      EXPECT_NE(std::string(e.what()).find("process " + std::to_string(::getpid())),
                std::string::npos)
          << e.what();
    }
  }
  EXPECT_NO_THROW(PublishLock::acquire(set));  // free again once released
}

TEST(Publish, RollbackSwapsThePreviousVersionBackAndAgain) {
  test::TempDir tmp;
  const std::string set = tmp.at("SALES");
  auto lock = PublishLock::acquire(set);
  publish_set(lock, set, PublishMode::kNewOnly, writes("one"));
  // With a single publish there is no previous version to return to.
  EXPECT_THROW(rollback_set(lock, set), PublishRefused);
  publish_set(lock, set, PublishMode::kReplace, writes("two"));
  rollback_set(lock, set);
  EXPECT_EQ(tmp.read("SALES/vrx.dbf"), "one");
  // The first rollback kept the version it replaced, so a second one brings "two" back.
  rollback_set(lock, set);
  EXPECT_EQ(tmp.read("SALES/vrx.dbf"), "two");
}

TEST(Publish, ALockFileThatIsASymlinkIsRefusedAndItsTargetKept) {
  test::TempDir tmp;
  write_file(tmp.at("precious"), "keep me");
  // The link stands exactly where the lock file for SALES would be created; opening through it
  // could overwrite the target.
  fs::create_symlink(tmp.at("precious"), tmp.at(".SALES.lock"));
  EXPECT_THROW(PublishLock::acquire(tmp.at("SALES")), PublishFailed);
  EXPECT_EQ(tmp.read("precious"), "keep me");
}

TEST(Publish, TheLockGuardsOnlyItsOwnSet) {
  test::TempDir tmp;
  auto lock = PublishLock::acquire(tmp.at("SALES"));
  // The lock is valid but was taken for another path, and the refusal must come before anything is
  // written for OTHER.
  EXPECT_THROW(publish_set(lock, tmp.at("OTHER"), PublishMode::kNewOnly, writes("x")),
               PublishFailed);
  EXPECT_FALSE(tmp.exists("OTHER"));
}

// The directory a runner opens now: the live version's, or the set's own.
std::string live_table(const std::string& set, const std::string& name) {
  return read_whole_file(live_dir_of(set) + "/" + name).value_or("<none>");
}

// Ages a file or directory past the minute that publishers leave things
// of others alone.
void age(const std::string& path) {
  const struct timespec old[2] = {{::time(nullptr) - 600, 0}, {::time(nullptr) - 600, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), old, AT_SYMLINK_NOFOLLOW);
}

TEST(PublishByPointer, VersionsStandBesideTheSetAndTheSetHoldsOnlyThePointer) {
  test::TempDir tmp;
  const std::string set = tmp.at("SALES");
  auto lock = PublishLock::acquire(set);
  ASSERT_TRUE(publish_set(lock, set, PublishMode::kNewOnly, writes("one"), PublishPath::kPointer));
  EXPECT_THROW(publish_set(lock, set, PublishMode::kNewOnly, writes("two"), PublishPath::kPointer),
               PublishRefused);
  EXPECT_EQ(names_in(set), (std::vector<std::string>{".live"}));
  EXPECT_EQ(tmp.read("SALES/.live"), ".SALES.v1\n");
  auto runner = runner_holds(live_dir_of(set) + "/vrx.dbf");

  ASSERT_TRUE(publish_set(lock, set, PublishMode::kReplace, writes("two"), PublishPath::kPointer));
  EXPECT_EQ(live_table(set, "vrx.dbf"), "two");
  EXPECT_EQ(runner->read(0, 3), "one");  // nothing it holds was renamed
  EXPECT_EQ(tmp.read(".SALES.v1/vrx.dbf"), "one");
  // Later publishes find the pointer: the path is kept without a probe.
  ASSERT_TRUE(publish_set(lock, set, PublishMode::kReplace, writes("three")));
  EXPECT_EQ(live_table(set, "vrx.dbf"), "three");
  EXPECT_TRUE(tmp.exists(".SALES.v3/.whole"));

  rollback_set(lock, set);
  EXPECT_EQ(live_table(set, "vrx.dbf"), "two");
  rollback_set(lock, set);
  EXPECT_EQ(live_table(set, "vrx.dbf"), "three");
  EXPECT_EQ(names_in(set), (std::vector<std::string>{".live"}));
}

TEST(PublishByPointer, OldVersionsGoAMinuteAfterTheyStoppedBeingLive) {
  test::TempDir tmp;
  const std::string set = tmp.at("SALES");
  auto lock = PublishLock::acquire(set);
  for (const char* text : {"one", "two", "three"})
    publish_set(lock, set, tmp.exists("SALES") ? PublishMode::kReplace : PublishMode::kNewOnly,
                writes(text), PublishPath::kPointer);
  // v1 stopped being live just now: a runner elsewhere may have read the
  // pointer to it a moment ago.
  EXPECT_EQ(kept_versions(set).size(), 3u);
  age(tmp.at(".SALES.v2/.whole"));
  publish_set(lock, set, PublishMode::kReplace, writes("four"));
  EXPECT_EQ(kept_versions(set), (std::vector<std::string>{tmp.at(".SALES.v2"), tmp.at(".SALES.v3"),
                                                          tmp.at(".SALES.v4")}));
}

TEST(PublishByPointer, WhatADeadPublisherLeftIsFinishedOrDropped) {
  test::TempDir tmp;
  const std::string set = tmp.at("SALES");
  auto lock = PublishLock::acquire(set);
  publish_set(lock, set, PublishMode::kNewOnly, writes("one"), PublishPath::kPointer);
  // A publisher died after marking v2 whole, before the pointer; another
  // died while writing v3; a third left its new pointer unrenamed.
  fs::create_directory(tmp.at(".SALES.v2"));
  writes("left")(tmp.at(".SALES.v2"));
  write_file(tmp.at(".SALES.v2/.whole"), "");
  fs::create_directory(tmp.at(".SALES.v3"));
  write_file(tmp.at(".SALES.v3/vrx.dbf"), "half");
  age(tmp.at(".SALES.v3"));
  write_file(tmp.at("SALES/.live.99.0"), ".SALES.v3\n");
  age(tmp.at("SALES/.live.99.0"));
  EXPECT_EQ(live_table(set, "vrx.dbf"), "one");  // runners meanwhile: the whole v1

  publish_set(lock, set, PublishMode::kReplace, writes("four"));
  EXPECT_EQ(live_table(set, "vrx.dbf"), "four");
  // The unfinished v3 was dropped, and its number taken again.
  EXPECT_EQ(tmp.read(".SALES.v3/vrx.dbf"), "four");
  EXPECT_EQ(names_in(set), (std::vector<std::string>{".live"}));
  rollback_set(lock, set);  // the finished v2 was live before "four"
  EXPECT_EQ(live_table(set, "vrx.dbf"), "left");
}

TEST(PublishByPointer, ASetKeptInPlaceKeepsItsVersionsWhenItMovesToAPointer) {
  test::TempDir tmp;
  const std::string set = tmp.at("SALES");
  auto lock = PublishLock::acquire(set);
  publish_set(lock, set, PublishMode::kNewOnly, writes("one"), PublishPath::kSwap);
  publish_set(lock, set, PublishMode::kReplace, writes("two"), PublishPath::kSwap);
  auto runner = runner_holds(set + "/vrx.dbf");
  publish_set(lock, set, PublishMode::kReplace, writes("three"), PublishPath::kPointer);
  EXPECT_EQ(live_table(set, "vrx.dbf"), "three");
  EXPECT_EQ(runner->read(0, 3), "two");
  rollback_set(lock, set);
  EXPECT_EQ(live_table(set, "vrx.dbf"), "two");
  // The tables left in the set directory go at the next publish.
  publish_set(lock, set, PublishMode::kReplace, writes("five"));
  EXPECT_EQ(names_in(set), (std::vector<std::string>{".live"}));
}

TEST(PublishByPointer, APointerThatNamesNoVersionIsReportedNotFollowed) {
  test::TempDir tmp;
  fs::create_directory(tmp.at("SALES"));
  for (const char* bad : {"../../etc\n", ".SALES.v1/../../x\n", "", ".SALES.vx\n"}) {
    write_file(tmp.at("SALES/.live"), bad);
    EXPECT_EQ(live_version(tmp.at("SALES")).kind, LiveVersion::Kind::kBad) << bad;
    EXPECT_THROW(live_dir_of(tmp.at("SALES")), std::runtime_error) << bad;
  }
}

TEST(Publish, ASetNameThatIsALinkIsPublishedWhereItPointsAndStaysALink) {
  for (PublishPath path : {PublishPath::kSwap, PublishPath::kPointer}) {
    test::TempDir tmp;
    fs::create_directory(tmp.at("real"));
    const std::string target = tmp.at("real/SALES");
    {
      auto lock = PublishLock::acquire(target);
      publish_set(lock, target, PublishMode::kNewOnly, writes("one"), path);
    }
    fs::create_symlink(target, tmp.at("SALES"));
    auto lock = PublishLock::acquire(tmp.at("SALES"));
    EXPECT_THROW(PublishLock::acquire(target), PublishRefused);  // one lock for both names
    publish_set(lock, tmp.at("SALES"), PublishMode::kReplace, writes("two"), path);
    EXPECT_TRUE(fs::is_symlink(tmp.at("SALES")));
    EXPECT_EQ(live_table(tmp.at("SALES"), "vrx.dbf"), "two");
    EXPECT_EQ(live_table(target, "vrx.dbf"), "two");
  }
}

TEST(Publish, TheLockFileTakesTheGroupWriteBitOfTheSetDirectory) {
  test::TempDir tmp;
  const std::string set = tmp.at("SALES");
  {
    auto lock = PublishLock::acquire(set);
    publish_set(lock, set, PublishMode::kNewOnly, writes("one"));
  }
  struct stat st;
  ASSERT_EQ(::stat(tmp.at(".SALES.lock").c_str(), &st), 0);
  const auto before = st.st_mode & 0020;
  ::chmod(set.c_str(), 02775);
  { auto lock = PublishLock::acquire(set); }
  ASSERT_EQ(::stat(tmp.at(".SALES.lock").c_str(), &st), 0);
  EXPECT_EQ(before | (st.st_mode & 0020), 0020u);
  EXPECT_EQ(st.st_mode & 0060, 0060u);
}

// A real set with one item whose remembered arguments are `args`, and the
// user's place and help text in settings.dat.
std::function<void(const std::string&)> real_set(const std::string& args, double item,
                                                 const std::string& help) {
  return [=](const std::string& dir) {
    MenuSetDescription d;
    ItemRecord a = command_item(1, 1, "Report", "report");
    a.LASTARGS = args;
    d.items = {a, command_item(1, 2, "Ledger", "ledger")};
    d.titles = {menu_title(1, "Main")};
    build_menu_set(dir, d);
    write_file(dir + "/settings.dat", memvar::encode({memvar::number_record("XCURRMENU", 1),
                                                      memvar::number_record("XCURRITEM", item),
                                                      memvar::text_record("XUSERHELP", help)}));
  };
}

std::string lastargs_of(const std::string& set) {
  const MenuSet m = read_menu_set(set);
  std::string a = m.tables.items.at(0).LASTARGS;
  return a.substr(0, a.find_last_not_of(' ') + 1);
}

double setting(const std::string& set, const std::string& name) {
  for (const auto& r : memvar::decode(live_table(set, "settings.dat")).records)
    if (r.name == name) return r.number;
  return -1;
}

std::string help_of(const std::string& set) {
  for (const auto& r : memvar::decode(live_table(set, "settings.dat")).records)
    if (r.name == "XUSERHELP") return r.text;
  return "";
}

TEST(Publish, WhatARunnerWroteMeanwhileIsCarriedIntoTheNewVersion) {
  for (PublishPath path : {PublishPath::kSwap, PublishPath::kPointer}) {
    test::TempDir tmp;
    const std::string set = tmp.at("SALES");
    auto lock = PublishLock::acquire(set);
    publish_set(lock, set, PublishMode::kNewOnly, real_set("SMITH", 1, "old help"), path);
    // A user in ordinary mode typed JONES and moved to the second item: the
    // runner writes both into the live version in place.
    real_set("JONES", 2, "old help")(live_dir_of(set));
    // The editor's copy, read before that, with a new help text.
    ASSERT_TRUE(
        publish_set(lock, set, PublishMode::kReplace, real_set("SMITH", 1, "new help"), path));
    EXPECT_EQ(lastargs_of(set), "JONES");
    EXPECT_EQ(setting(set, "XCURRITEM"), 2);
    EXPECT_EQ(help_of(set), "new help");  // what the writer changed stays
  }
}

TEST(Publish, APublishThatChangesNothingPublishesNothing) {
  for (PublishPath path : {PublishPath::kSwap, PublishPath::kPointer}) {
    test::TempDir tmp;
    const std::string set = tmp.at("SALES");
    auto lock = PublishLock::acquire(set);
    publish_set(lock, set, PublishMode::kNewOnly, real_set("A", 1, "h"), path);
    publish_set(lock, set, PublishMode::kReplace, real_set("A", 1, "i"), path);
    const auto kept = kept_versions(set);
    EXPECT_FALSE(publish_set(lock, set, PublishMode::kReplace, real_set("A", 1, "i"), path));
    EXPECT_EQ(kept_versions(set), kept);
    rollback_set(lock, set);  // the original is still the previous version
    EXPECT_EQ(help_of(set), "h");
  }
}

std::string trimmed(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

// Each item takes the LASTARGS of the live item of its own menu and item
// number wherever it now stands: items moved, items the live version
// lacks, blank arguments, and of two live items with the same numbers the
// later one.
TEST(Publish, TypedArgumentsFollowTheirItemsByNumber) {
  test::TempDir tmp;
  const std::string set = tmp.at("SALES");
  auto lock = PublishLock::acquire(set);
  auto version = [](int count, bool changed, const std::string& typed_prefix) {
    return [=](const std::string& dir) {
      MenuSetDescription d;
      for (int i = 0; i < count; ++i) {
        if (changed && i >= 1 && i < 100) continue;
        const std::string number = std::to_string(i);
        ItemRecord r = command_item(1 + i / 90, 1 + i % 90, std::string("I").append(number), "c");
        if (!typed_prefix.empty()) r.LASTARGS = std::string(typed_prefix).append(number);
        d.items.push_back(r);
      }
      if (changed) std::reverse(d.items.begin(), d.items.end());
      for (int m = 1; m <= 1 + count / 90; ++m) d.titles.push_back(menu_title(m, "M"));
      build_menu_set(dir, d);
    };
  };
  publish_set(lock, set, PublishMode::kNewOnly, version(3000, false, "old"), PublishPath::kSwap);
  {  // What the runners typed, with a second item 0 typed "twin" at the end.
    MenuSet live = read_menu_set(set);
    for (auto& r : live.tables.items) r.LASTARGS = std::string("typed").append(trimmed(r.NAME), 1);
    live.tables.items.at(200).LASTARGS = "";  // item 200's arguments typed away
    ItemRecord twin = live.tables.items.front();
    twin.LASTARGS = "twin";
    live.tables.items.push_back(twin);
    build_menu_set(live_dir_of(set), live.tables);
  }
  // The new version: reversed, items 1 to 99 gone, 3000 to 3099 new.
  ASSERT_TRUE(publish_set(lock, set, PublishMode::kReplace, version(3100, true, "new"),
                          PublishPath::kSwap));
  std::map<std::string, std::string> got;
  for (const auto& r : read_menu_set(set).tables.items) got[trimmed(r.NAME)] = trimmed(r.LASTARGS);
  ASSERT_EQ(got.size(), 3001u);
  EXPECT_EQ(got["I0"], "twin");  // the later of the two live items 0
  EXPECT_EQ(got["I100"], "typed100");
  EXPECT_EQ(got["I200"], "");
  EXPECT_EQ(got["I2999"], "typed2999");
  EXPECT_EQ(got["I3000"], "new3000");  // the live version has no such item
  EXPECT_EQ(got["I3099"], "new3099");
}

// A publish tells a change anywhere in any file from no change, however
// large the file and wherever in it the change is.
TEST(Publish, AChangeAtTheEndOfALargeFileIsAChange) {
  test::TempDir tmp;
  const std::string set = tmp.at("SALES");
  auto lock = PublishLock::acquire(set);
  const std::string big(3 * 1024 * 1024 + 17, 'x');
  auto version = [&](char last) {
    return [=](const std::string& dir) {
      real_set("A", 1, "h")(dir);
      std::string bytes = big;
      bytes.back() = last;
      write_file(dir + "/extra.bin", bytes);
    };
  };
  publish_set(lock, set, PublishMode::kNewOnly, version('a'), PublishPath::kSwap);
  EXPECT_FALSE(publish_set(lock, set, PublishMode::kReplace, version('a'), PublishPath::kSwap));
  EXPECT_TRUE(publish_set(lock, set, PublishMode::kReplace, version('b'), PublishPath::kSwap));
}

}  // namespace
}  // namespace qv
