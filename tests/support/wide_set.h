// A menu set whose text fields are wider than the usual layout (200
// characters), as another writer may make them: one menu of the given
// items (name and help each) under the given title.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qv::test {

struct WideItem {
  std::string name;
  std::string help;
};

void build_wide_set(const std::string& host_dir, const std::vector<WideItem>& items,
                    const std::string& title);

}  // namespace qv::test
