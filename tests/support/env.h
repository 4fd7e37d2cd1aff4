// Where the tests find the source tree, the build tree and scratch space.
#pragma once

#include <string>

namespace testenv {
std::string SourceDir();
std::string BuildDir();
// A fresh empty directory under the build tree, unique to this process and
// left in place afterwards for inspection.
std::string ScratchDir(const std::string& name);
// The whole contents of a file, or "" when it cannot be read.
std::string ReadFile(const std::string& path);
// Runs a shell command with its standard error joined to its output: the
// output, and the status pclose gives in *status (-1 when it did not start).
std::string Shell(const std::string& cmd, int* status);
}  // namespace testenv
