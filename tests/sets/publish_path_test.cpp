// The way a publish goes on this host: the choice for each kind of set and
// host, and a replacement of a set whose item table a runner holds open.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/table_file.h"
#include "sets/live_version.h"
#include "sets/publish.h"
#include "sets/set_builder.h"
#include "sets/set_reader.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

TEST(PublishPathChoice, EachSetAndHostGoesItsWay) {
  using K = LiveVersion::Kind;
  using P = PublishPath;
  struct Case {
    P asked;
    K live;
    bool exists, host_renames_open_dirs, flags_work;
    P chosen;
  } cases[] = {
      {P::kProbe, K::kInPlace, true, true, true, P::kSwap},
      {P::kProbe, K::kInPlace, false, true, true, P::kSwap},
      {P::kProbe, K::kInPlace, true, true, false, P::kPointer},   // NFS, SMB, FUSE
      {P::kProbe, K::kInPlace, false, true, false, P::kPointer},  // no NOREPLACE there
      {P::kProbe, K::kInPlace, true, false, true, P::kPointer},   // Windows
      {P::kProbe, K::kInPlace, false, false, false, P::kSwap},    // Windows, a new set
      {P::kProbe, K::kPointed, true, true, true, P::kPointer},    // a pointer stays
      {P::kProbe, K::kBad, true, true, true, P::kPointer},        // reported there
      {P::kSwap, K::kInPlace, true, false, false, P::kSwap},      // as asked
      {P::kPointer, K::kInPlace, true, true, true, P::kPointer},  // as asked
  };
  for (const Case& c : cases) {
    bool probed = false;
    const P chosen = choose_publish_path(c.asked, c.live, c.exists, c.host_renames_open_dirs, [&] {
      probed = true;
      return c.flags_work;
    });
    EXPECT_EQ(chosen, c.chosen) << static_cast<int>(c.asked) << " " << static_cast<int>(c.live)
                                << " " << c.exists << " " << c.host_renames_open_dirs << " "
                                << c.flags_work;
    // The probe writes files: only asked for when nothing else decides.
    EXPECT_EQ(probed, c.asked == P::kProbe && c.live == K::kInPlace && c.host_renames_open_dirs);
  }
}

TEST(PublishPathChoice, WindowsReplacesASetByPointerAndALocalPosixDiskBySwap) {
  test::TempDir tmp;
  EXPECT_EQ(host_renames_open_directories(), !kWindows);
  EXPECT_EQ(publish_path_for(tmp.at("SALES")), PublishPath::kSwap);  // a new set
  tmp.mkdir("SALES");
  EXPECT_EQ(publish_path_for(tmp.at("SALES")),
            kWindows ? PublishPath::kPointer : PublishPath::kSwap);
}

MenuSetDescription one_item(const std::string& name) {
  MenuSetDescription d;
  d.items = {command_item(1, 1, name, "dir")};
  d.titles = {menu_title(1, "Main")};
  return d;
}

TEST(PublishOnThisHost, ASetIsReplacedWhileARunnerHoldsItsItemTable) {
  test::TempDir tmp;
  const std::string set = tmp.at("SALES");
  auto lock = PublishLock::acquire(set);
  publish_set(lock, set, PublishMode::kNewOnly,
              [](const std::string& dir) { build_menu_set(dir, one_item("Old")); });
  EXPECT_EQ(live_version(set).kind, LiveVersion::Kind::kInPlace);  // new: in place on both
  TableFile::OpenResult opened;
  int err = 0;
  const auto held = TableFile::open(live_dir_of(set) + "/vrx.dbf", Access::kShared, &opened, &err);
  ASSERT_EQ(opened, TableFile::OpenResult::kOpened);

  EXPECT_TRUE(publish_set(lock, set, PublishMode::kReplace,
                          [](const std::string& dir) { build_menu_set(dir, one_item("New")); }));

  EXPECT_EQ(read_menu_set(live_dir_of(set)).tables.items.at(0).NAME.substr(0, 3), "New");
  EXPECT_EQ(live_version(set).kind,
            kWindows ? LiveVersion::Kind::kPointed : LiveVersion::Kind::kInPlace);
}

}  // namespace
}  // namespace qv
