// Shared set-up of the window layer's tests: the layer started on the
// offscreen platform with auto answers, a small dialog template with one
// control of each kind, a canvas window template, and a window procedure
// that records every message it receives.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <vector>

#include "platform/pmgpi.h"
#include "platform/pmres.h"
#include "platform/pmwin.h"
#include "platform/pmwin_qt.h"

namespace wctest {

constexpr ULONG kDialogId = 500;  // controls of every kind
constexpr ULONG kCanvasId = 501;  // no controls: shows its presentation space
constexpr ULONG kPlainId = 502;   // a title bar and one button
constexpr ULONG kMenuId = 2500;

enum : ULONG {
  kOk = 1, kRadioA = 10, kRadioB = 11, kToggle = 12, kSpin = 20, kList = 30, kLabel = 40,
  kSymbolButton = 50, kDisabledButton = 51,
};

struct Msg {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1, mp2;
};

// Every message of the recording procedure, in order.
extern std::vector<Msg> Log;
// Messages of one kind (and window, when given).
std::vector<Msg> Of(ULONG msg, HWND hwnd = 0);
// The recording procedure: records, dismisses with 42 on command kOk, and
// otherwise does the default.
MRESULT Record(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// A one-bit bitmap of w x h pixels, white with a black stroke of sw x sh at
// its lower left, selected into nothing (ready for the clipboard).
HBITMAP StrokeBitmap(HAB hab, LONG w, LONG h, LONG sw, LONG sh);

class WinCoreTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  HAB hab = 0;
};

}  // namespace wctest
