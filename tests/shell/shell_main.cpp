// Entry of the shell's test binary: Qt's offscreen platform unless the caller
// chose another, so that the tests (and their discovery) need no display, and
// a configuration directory in the build tree, so that no test can touch the
// preferences of the user running it.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("XDG_CONFIG_HOME", VURK2_BUILD_DIR "/test-scratch/xdg-config", 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
