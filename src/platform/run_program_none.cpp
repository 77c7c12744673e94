// Running a helper program where this build has no way to start one yet
// (the Windows build, until its form of run_program comes): nothing is
// started and no temporary file is made, so a tool that asks a helper says
// that the text was not checked, and never that it was.
#include "platform/run_program.h"

namespace qv {

ProgramRun run_program(const std::vector<std::string>&, int, size_t, int) { return {}; }

NamelessTempFile::NamelessTempFile(const std::string&) {}

NamelessTempFile::~NamelessTempFile() = default;

}  // namespace qv
