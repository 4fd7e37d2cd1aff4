// A fresh editor for each test: the window-less start-up (empty formula, the
// space and Backspace that set the fonts up), no pending faults, no recorded
// message boxes, and helpers that send keys the way the main dialog does.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "editor/Commands.h"
#include "editor/Cursor.h"
#include "editor/Matrix.h"
#include "editor/Process.h"
#include "editor/structs.h"
#include "platform/fault.h"
#include "platform/pmgpi.h"
#include "platform/pmwin.h"
#include "support/treecheck.h"

namespace keys {
constexpr uint8_t Home = 0x47, Up = 0x48, Left = 0x4B, Right = 0x4D, End = 0x4F, Down = 0x50, Del = 0x53;
}

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fault::FailAllocationAt(0);
    fault::FailAllocationsRandomly(0, 0);
    headless::Reset();
    WinSetBackend(nullptr);
    Paren = 0;
    OnLine = 0;
    OnLineHD = 0;
    Resolution = 100;
    std::strcpy(FontName, "Times New Roman");
    FirstTime = 1;
    ASSERT_EQ(StartHeadless(), 1);
    ProcessKeyboard(0x20, 0, 0);
    ProcessKeyboard(8, 0, 0);
    headless::Boxes.clear();
    beeps0 = platform::BeepCount;
  }
  void TearDown() override {
    fault::FailAllocationAt(0);
    fault::FailAllocationsRandomly(0, 0);
    WinSetBackend(nullptr);
    ReleaseFormula();
  }

  // Typed characters; "\n" is Enter, "\b" Backspace.
  static void Type(const std::string& s) {
    for (char c : s) ProcessKeyboard(static_cast<uint8_t>(c == '\n' ? 0x0D : c), 0, 0);
  }
  static void Grey(uint8_t code, int times = 1) {
    for (int i = 0; i < times; ++i) ProcessKeyboard(0xE0, code, 0);
  }
  // F1 .. F9.
  static void F(int n) { ProcessKeyboard(0, static_cast<uint8_t>(0x3A + n), 0); }

  unsigned long Beeps() const { return platform::BeepCount - beeps0; }
  static std::string Dump() { return treecheck::Dump(); }
  static std::string LastBoxTitle() { return headless::Boxes.empty() ? "" : headless::Boxes.back().title; }

  unsigned long beeps0 = 0;
};
