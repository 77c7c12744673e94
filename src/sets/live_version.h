// The live version of a set published by pointer.
//
// On file systems that cannot swap two directories in one rename (no
// renameat2 flags: NFS, SMB/CIFS, sshfs, bindfs and other FUSE file
// systems), every version of a set SALES is a directory of its own beside
// it, and the set directory holds only the pointer to the live one:
//   SALES/.live      one line, the live version's directory name, e.g.
//                    ".SALES.v12" and a newline; no path separators. It is
//                    replaced whole, by renaming a file written beside it.
//   .SALES.v12/      a whole version: vrx.dbf, vrxtitle.dbf, vrx.dbt,
//                    settings.dat ... and, written last, the marker
//   .SALES.v12/.whole  an empty file: the version is complete.
// A set without .live keeps its tables in its own directory.
#pragma once

#include <optional>
#include <string>

namespace qv {

inline constexpr const char* kLivePointer = ".live";
inline constexpr const char* kWholeMarker = ".whole";

struct LiveVersion {
  enum class Kind {
    kInPlace,  // no pointer: the tables are in the set directory itself
    kPointed,  // `dir` is the live version's directory (host path)
    kBad,      // the pointer cannot be read or names no version; `why` says so
  };
  Kind kind = Kind::kInPlace;
  std::string dir;
  std::string why;
};

// Whether `name` can be a version directory's name: "." NAME ".v" DIGITS,
// no separators. Its number, or nullopt.
std::optional<long> version_number(const std::string& name);

// Reads the pointer of the set directory `set_dir` (host path). Costs one
// open when the set has none.
LiveVersion live_version(const std::string& set_dir);

// The directory that holds the set's tables: the live version's when the
// set is published by pointer, else `set_dir` itself. std::runtime_error
// when the pointer is bad.
std::string live_dir_of(const std::string& set_dir);

}  // namespace qv
