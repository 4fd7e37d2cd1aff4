/*
 * Locates the source and build trees from the environment, falling back to compiled-in paths, and
 * gives the tests scratch directories, whole-file reads and shell runs. ScratchDir builds on
 * BuildDir, so overriding the build directory moves the scratch space with it.
 */
#include "tests/support/env.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace testenv {
std::string SourceDir() {
  const char* s = std::getenv("VURK2_SOURCE_DIR");
  return s ? s : VURK2_DEFAULT_SOURCE_DIR;
}
std::string BuildDir() {
  const char* s = std::getenv("VURK2_BUILD_DIR");
  return s ? s : VURK2_DEFAULT_BUILD_DIR;
}
std::string ScratchDir(const std::string& name) {
  namespace fs = std::filesystem;
  // One directory per process: ctest runs the cases of a binary in parallel.
  fs::path p = fs::path(BuildDir()) / "test-scratch" / (name + "-" + std::to_string(getpid()));
  std::error_code ec;
  // Process ids come round again, so a directory of the same name may still hold an earlier run's
  // files.
  fs::remove_all(p, ec);
  fs::create_directories(p, ec);
  return p.string();
}
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Shell(const std::string& cmd, int* status) {
  std::string out;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *status = pclose(p);
  return out;
}
}  // namespace testenv
