// The window functions the core calls, headless and through a backend, the
// beep counter and the date.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "platform/pmgpi.h"
#include "platform/pmwin.h"

namespace {

// Runs the window calls against global headless state, which records what was asked and plays back
// queued answers, and in one test against an installed backend table. Because that state outlives
// a test, the fixture clears it and removes the backend both before and after each case, so
// neither a failed test nor an earlier one can leak answers or entries. The Kernel tests at the
// end use no fixture and put back the hook they set themselves.
class Headless : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    WinSetBackend(nullptr);
  }
  void TearDown() override {
    headless::Reset();
    WinSetBackend(nullptr);
  }
};

TEST_F(Headless, MessageBoxesRecordedAndAnswered) {
  // Static because the hook lambda captures nothing; the separate assignment zeroes it again when
  // the test is repeated in one process.
  static int seen = 0;
  seen = 0;
  headless::OnMessageBox = [](const headless::Box&) { ++seen; };
  headless::BoxAnswers = {MBID_YES, MBID_NO};
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, 0, "first", "Title 1", 0, MB_YESNO), MBID_YES);
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, 0, "second", "Title 2", 0, MB_YESNO), MBID_NO);
  // Both queued answers are used up by now, so this MB_OK box gets MBID_OK.
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, 0, "third", "Title 3", 0, MB_OK | MB_ERROR), MBID_OK);
  ASSERT_EQ(headless::Boxes.size(), 3u);
  EXPECT_EQ(headless::Boxes[0].text, "first");
  EXPECT_EQ(headless::Boxes[1].title, "Title 2");
  EXPECT_EQ(headless::Boxes[2].style, MB_OK | MB_ERROR);
  EXPECT_EQ(seen, 3);
  headless::Reset();
  EXPECT_TRUE(headless::Boxes.empty());
  EXPECT_EQ(headless::OnMessageBox, nullptr);
}

// File dialogs: answers front first; "" or nothing queued cancels.
TEST_F(Headless, FileDialogAnswers) {
  headless::FileAnswers = {"/tmp/a.eps", ""};
  struct Case { const char* title; LONG ret; const char* file; };
  const Case cases[] = {{"Save as EPS file.", DID_OK, "/tmp/a.eps"},
                        {"Save as bitmap file.", DID_CANCEL, nullptr},
                        {"Open", DID_CANCEL, nullptr}};
  for (const Case& c : cases) {
    FILEDLG fd{};
    fd.cbSize = sizeof fd;
    fd.fl = FDS_SAVEAS_DIALOG | FDS_CENTER;
    fd.pszTitle = c.title;
    WinFileDlg(HWND_DESKTOP, 0, &fd);
    EXPECT_EQ(fd.lReturn, c.ret) << c.title;
    if (c.file) {
      EXPECT_STREQ(fd.szFullFile, c.file);
    }
  }
  // Titles are recorded in call order, for cancelled dialogs too.
  const std::vector<std::string> titles = {"Save as EPS file.", "Save as bitmap file.", "Open"};
  EXPECT_EQ(headless::FileDlgTitles, titles);
}

TEST_F(Headless, CaretAndClipboard) {
  EXPECT_TRUE(WinCreateCursor(5, 12, 30, 2, 24, CURSOR_FLASH, nullptr));
  EXPECT_TRUE(WinShowCursor(5, TRUE));
  EXPECT_EQ(headless::CaretShown, 1);
  EXPECT_EQ(headless::CaretPos.x, 12);
  EXPECT_EQ(headless::CaretPos.y, 30);
  EXPECT_EQ(headless::CaretHeight, 24);
  WinShowCursor(5, FALSE);
  EXPECT_EQ(headless::CaretShown, 0);

  ASSERT_TRUE(WinOpenClipbrd(0));
  // The refused second open leaves the first in force: emptying and setting still succeed below.
  EXPECT_FALSE(WinOpenClipbrd(0));  // already open
  EXPECT_TRUE(WinEmptyClipbrd(0));
  EXPECT_TRUE(WinSetClipbrdData(0, 0x1234, CF_BITMAP, 0));
  EXPECT_TRUE(WinCloseClipbrd(0));
  EXPECT_EQ(headless::ClipboardBitmap, 0x1234u);
  // Data is accepted only between open and close, so 0x99 is refused and the earlier handle 0x1234
  // stays.
  EXPECT_FALSE(WinSetClipbrdData(0, 0x99, CF_BITMAP, 0));  // closed
  EXPECT_EQ(headless::ClipboardBitmap, 0x1234u);

  // The clipboard was closed above, so the refusal can only come from this switch.
  headless::ClipboardOpenFails = 1;
  EXPECT_FALSE(WinOpenClipbrd(0));
  EXPECT_NE(WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE), 0u);
  EXPECT_FALSE(WinPopupMenu(HWND_DESKTOP, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, 0, nullptr, 0, 9, nullptr), 0u);
}

// An installed backend takes the calls it has entries for; the rest stay headless.
TEST_F(Headless, BackendDispatch) {
  static int boxes = 0;
  boxes = 0;
  // Value-initialised, so every entry except MessageBox is null and WinShowCursor below falls
  // through to the headless caret.
  WinBackend b{};
  b.MessageBox = [](HWND, HWND, PCSZ, PCSZ, ULONG, ULONG) -> ULONG { ++boxes; return MBID_CANCEL; };
  WinSetBackend(&b);
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, 0, "x", "y", 0, MB_OKCANCEL), MBID_CANCEL);
  EXPECT_EQ(boxes, 1);
  EXPECT_TRUE(headless::Boxes.empty());
  WinShowCursor(1, TRUE);
  EXPECT_EQ(headless::CaretShown, 1);
  WinSetBackend(nullptr);
  EXPECT_EQ(WinMessageBox(HWND_DESKTOP, 0, "x", "y", 0, MB_OK), MBID_OK);
  // One, not two: the box the backend answered was never recorded.
  EXPECT_EQ(headless::Boxes.size(), 1u);
}

TEST(Kernel, BeepCountsAndCallsHook) {
  static ULONG last = 0;
  // The counter is global, so the test compares the increase, not the total.
  unsigned long before = platform::BeepCount;
  // Packs both arguments into one number: 700 * 1000 + 100 = 700100, while swapped arguments would
  // give 100700.
  platform::BeepHook = [](ULONG f, ULONG d) { last = f * 1000 + d; };
  DosBeep(700, 100);
  // With no hook the second beep must still count, hence before + 2.
  platform::BeepHook = nullptr;
  DosBeep(700, 100);
  EXPECT_EQ(platform::BeepCount, before + 2);
  EXPECT_EQ(last, 700100u);
}

TEST(Kernel, DateIsToday) {
  DATETIME dt{};
  ASSERT_EQ(DosGetDateTime(&dt), 0u);
  std::time_t now = std::time(nullptr);
  std::tm lt{};
  localtime_r(&now, &lt);
  // tm_year counts from 1900 and tm_mon from 0, so May is 4 there and 5 in DATETIME.
  EXPECT_EQ(dt.year, lt.tm_year + 1900);
  EXPECT_EQ(dt.month, lt.tm_mon + 1);
  EXPECT_GE(dt.day, 1);
  EXPECT_LE(dt.day, 31);
}

}  // namespace
