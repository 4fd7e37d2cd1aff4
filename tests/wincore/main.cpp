// Entry of the window layer's tests: Qt's offscreen platform unless the
// environment names another, one QApplication for the whole run (the layer's
// WinInitialize uses it instead of making its own).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
