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
}  // namespace testenv
