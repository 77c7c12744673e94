// A set's files written from its TOML text as it is read, and the build
// directory beside a set.
#include "tools/vrxset/set_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sets/set_reader.h"
#include "support/temp_dir.h"

namespace qv::vrxset {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::string demo_text() {
  std::ifstream in(QV_SOURCE_DIR "/examples/demo.toml", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The files written as the text is read are those of the whole set read
// in memory and written; a text with a problem leaves nothing.
TEST(SetFiles, WrittenAsReadTheFilesOfTheWholeSet) {
  test::TempDir streamed, whole;
  const std::string text = demo_text();
  ASSERT_NE(text.find("[settings]"), std::string::npos);
  EXPECT_TRUE(write_set_files(text, "DEMO", streamed.path()).problems.empty());
  const TomlSetResult r = read_toml_set(text, "DEMO");
  ASSERT_TRUE(r.set);
  write_menu_set(whole.path(), *r.set);
  ASSERT_EQ(names(streamed.path()), names(whole.path()));
  for (const std::string& f : names(whole.path())) EXPECT_EQ(streamed.read(f), whole.read(f)) << f;

  test::TempDir bad;
  const TomlStreamResult b = write_set_files(text + "\n[[menu]]\nnumber = 1\n", "DEMO", bad.path());
  EXPECT_FALSE(b.problems.empty());
  EXPECT_TRUE(names(bad.path()).empty());
}

// A build directory goes with its object; making one removes those a killed
// build left behind, and only those.
TEST(SetFiles, BuildDirectoriesLeftBehindAreRemoved) {
  test::TempDir parent;
  const std::string old_dir = parent.mkdir(".SALES.build.old12345");
  parent.write(".SALES.build.old12345/vrx.dbf", "x");
  const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(old_dir + "/vrx.dbf", long_ago);
  fs::last_write_time(old_dir, long_ago);
  parent.mkdir(".SALES.build.busy1234");  // another build, writing now
  // Another set's, and one of the set "SALES.build.old"'s versions.
  for (const char* other : {".OTHER.build.old12345", ".SALES.build.old.v123"}) {
    parent.mkdir(other);
    fs::last_write_time(parent.at(other), long_ago);
  }
  std::string made;
  {
    auto dir = BuildDir::make(parent.at("SALES"));
    ASSERT_TRUE(dir);
    made = fs::path(dir->path()).filename().string();
    EXPECT_EQ(made.rfind(".SALES.build.", 0), 0u);
    std::vector<std::string> want{".OTHER.build.old12345", ".SALES.build.busy1234",
                                  ".SALES.build.old.v123", made};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names(parent.path()), want);
    std::ofstream(dir->path() + "/vrx.dbf") << "tables";
    const std::string target = parent.mkdir("new");
    EXPECT_TRUE(dir->move_into(target));
    EXPECT_EQ(parent.read("new/vrx.dbf"), "tables");
  }
  EXPECT_FALSE(parent.exists(made));
  EXPECT_FALSE(BuildDir::make(parent.at("missing/SALES")));
}

}  // namespace
}  // namespace qv::vrxset
