// The templates and the recording procedure of the window tests.
#include "tests/wincore/fixture.h"

namespace wctest {

// Window procedures that end in Record append to Log, and tests clear Log, drive a window and then
// query it through Of. SetUp registers the templates by address before a test loads them by id,
// and TearDown ends the layer before dropping them.
std::vector<Msg> Log;

namespace {

const DlgTemplate kDialog{
    kDialogId, "Controls", 20, 20, 120, 90, FCF_TITLEBAR, "10.Helv", RGBCOLOR(200, 200, 200),
    {
        {Ctl::Button, kOk, 4, 4, 30, 12, "~OK", nullptr, 0},
        {Ctl::Radio, kRadioA, 4, 20, 30, 10, "A", nullptr, CS_GROUP},
        {Ctl::Radio, kRadioB, 36, 20, 30, 10, "B", nullptr, 0},
        {Ctl::Toggle, kToggle, 70, 20, 40, 10, "Mark", nullptr, CS_GROUP},
        {Ctl::Spin, kSpin, 4, 34, 40, 12, nullptr, nullptr, CS_GROUP},
        {Ctl::ListBox, kList, 50, 34, 66, 40, nullptr, nullptr, 0},
        {Ctl::Text, kLabel, 4, 76, 40, 8, "Label:", nullptr, 0, RGBCOLOR(0, 0, 200)},
        {Ctl::Button, kSymbolButton, 4, 50, 24, 18, "\xF2", "24.Symbol Set", CS_NOFOCUS},
        {Ctl::Button, kDisabledButton, 36, 4, 30, 12, "Off", nullptr, CS_DISABLED},
    }};

// Sizes are in dialog units: these 100 x 50 give a surface of 200 x 100 pixels.
const DlgTemplate kCanvas{kCanvasId, "Canvas", 0, 0, 100, 50, 0, "10.Helv", RGBCOLOR(255, 255, 255), {}};

const DlgTemplate kPlain{kPlainId, "Plain", 0, 0, 60, 30, FCF_TITLEBAR, "10.Helv", RGBNONE,
                         {{Ctl::Button, kOk, 4, 4, 30, 12, "OK", nullptr, 0}}};

// A null text with id 0 makes a separator, which still counts as an entry: "Quit" is at index 2 of
// its submenu.
const MenuTemplate kMenu{kMenuId,
                         {{"~Files", 1001, {{"New Formular", 2004, {}}, {nullptr, 0, {}}, {"Quit", 2003, {}}}},
                          {"~Edit", 1002, {{"Cut", 3000, {}}, {"Fraction", 3005, {}}}},
                          {nullptr, 0, {}},
                          {"~Help", 1005, {}}}};

}  // namespace

// Returns copies, so a result outlives a later Log.clear().
std::vector<Msg> Of(ULONG msg, HWND hwnd) {
  std::vector<Msg> v;
  for (const Msg& m : Log)
    if (m.msg == msg && (!hwnd || m.hwnd == hwnd)) v.push_back(m);
  return v;
}

MRESULT Record(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // Recorded before handling, so messages that the handling sends back here follow it in Log.
  Log.push_back({hwnd, msg, mp1, mp2});
  if (msg == WM_COMMAND && SHORT1FROMMP(mp1) == kOk) WinDismissDlg(hwnd, 42);
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// y counts upward: for 50 x 30 with a 10 x 5 stroke, image rows 25 to 29 are black in columns 0 to
// 9.
HBITMAP StrokeBitmap(HAB hab, LONG w, LONG h, LONG sw, LONG sh) {
  HDC dc = DevOpenDC(hab, OD_MEMORY, "*", 0, nullptr, 0);
  SIZEL page{w, h};
  HPS ps = GpiCreatePS(hab, dc, &page, PU_PELS | GPIA_ASSOC);
  BITMAPINFOHEADER2 info{};
  info.cbFix = sizeof info;
  info.cx = ULONG(w);
  info.cy = ULONG(h);
  info.cPlanes = 1;
  info.cBitCount = 1;
  HBITMAP bm = GpiCreateBitmap(ps, &info, 0, nullptr, nullptr);
  GpiSetBitmap(ps, bm);
  RECTL stroke{0, 0, sw, sh};
  WinFillRect(ps, &stroke, CLR_BLACK);
  // Deselected first, so the bitmap outlives the presentation space and passes to the caller.
  GpiSetBitmap(ps, 0);
  GpiDestroyPS(ps);
  DevCloseDC(dc);
  return bm;
}

void WinCoreTest::SetUp() {
  headless::Reset();
  Log.clear();
  hab = WinInitialize(0);
  // A failure here skips the test body, but TearDown still runs.
  ASSERT_NE(hab, 0u);
  ASSERT_TRUE(platform::qt::BackendInstalled());
  platform::qt::SetAutoAnswer(true);
  platform::qt::RegisterTemplate(&kDialog);
  platform::qt::RegisterTemplate(&kCanvas);
  platform::qt::RegisterTemplate(&kPlain);
  platform::qt::RegisterMenuTemplate(&kMenu);
}

void WinCoreTest::TearDown() {
  WinTerminate(hab);
  platform::qt::ClearRegistered();
  platform::qt::SetAutoAnswer(false);
  headless::Reset();
  Log.clear();
}

}  // namespace wctest
