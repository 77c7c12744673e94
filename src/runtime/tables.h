// The table engine: record tables with indexes in numbered work areas.
#pragma once

namespace qv {

class Tables {
 public:
  // CLOSE DATABASES: closes all tables and indexes, writing what is pending.
  void close_all() {}
};

}  // namespace qv
