// Dialogs from templates: the initialisation message before the window shows,
// commands and notifications of the controls, the control messages, and the
// modal loops of WinDlgBox and WinProcessDlg with their results.
#include <QTimer>

#include "tests/wincore/fixture.h"

using namespace wctest;
using platform::qt::ProcessEvents;

namespace {
bool gVisibleAtInit = true;
MRESULT InitProbe(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) gVisibleAtInit = platform::qt::IsVisible(hwnd);
  return Record(hwnd, msg, mp1, mp2);
}
}  // namespace

TEST_F(WinCoreTest, InitialisationComesFirstAndBeforeShowing) {
  int params = 7;
  HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, InitProbe, 0, kDialogId, &params);
  ASSERT_NE(dlg, 0u);
  ASSERT_FALSE(Log.empty());
  EXPECT_EQ(Log.front().msg, WM_INITDLG);
  EXPECT_EQ(Log.front().hwnd, dlg);
  EXPECT_EQ(Log.front().mp2, (MPARAM)&params);
  EXPECT_FALSE(gVisibleAtInit);
  EXPECT_TRUE(platform::qt::IsVisible(dlg));
  // dialog units are 2 pixels each way
  EXPECT_EQ(platform::qt::WidgetOf(dlg)->size(), QSize(240, 180));
  EXPECT_EQ(WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Record, 0, 9999, nullptr), 0u);
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, Record, 0, 9999, nullptr), DID_ERROR);
}

TEST_F(WinCoreTest, PushButtonsSendCommandsRadiosNotify) {
  HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Record, 0, kDialogId, nullptr);
  Log.clear();
  // a disabled button never acts
  EXPECT_FALSE(platform::qt::PressControl(dlg, kDisabledButton));
  EXPECT_FALSE(platform::qt::ControlEnabled(dlg, kDisabledButton));
  EXPECT_TRUE(Of(WM_COMMAND).empty());

  ASSERT_TRUE(platform::qt::PressControl(dlg, kRadioB));
  auto ctl = Of(WM_CONTROL, dlg);
  ASSERT_EQ(ctl.size(), 1u);
  EXPECT_EQ(ctl[0].mp1, MPFROM2SHORT(kRadioB, BN_CLICKED));
  EXPECT_EQ(WinSendDlgItemMsg(dlg, kRadioB, BM_QUERYCHECK, 0, 0), 1u);
  EXPECT_EQ(WinSendDlgItemMsg(dlg, kRadioA, BM_QUERYCHECK, 0, 0), 0u);
  WinSendDlgItemMsg(dlg, kRadioA, BM_SETCHECK, 1, 0);
  EXPECT_EQ(WinSendDlgItemMsg(dlg, kRadioA, BM_QUERYCHECK, 0, 0), 1u);
  EXPECT_EQ(WinSendDlgItemMsg(dlg, kRadioB, BM_QUERYCHECK, 0, 0), 0u);
  EXPECT_EQ(Of(WM_CONTROL).size(), 1u);  // setting a mark notifies nobody

  // a toggle reports the click; its mark is the program's to set
  platform::qt::PressControl(dlg, kToggle);
  EXPECT_EQ(Of(WM_CONTROL).back().mp1, MPFROM2SHORT(kToggle, BN_CLICKED));
  EXPECT_EQ(WinSendDlgItemMsg(dlg, kToggle, BM_QUERYCHECK, 0, 0), 0u);
  WinSendMsg(WinWindowFromID(dlg, kToggle), BM_SETCHECK, 1, 0);
  EXPECT_EQ(WinSendDlgItemMsg(dlg, kToggle, BM_QUERYCHECK, 0, 0), 1u);

  // the push button: WM_COMMAND (id, 1); the procedure dismisses (modeless: destroyed)
  ASSERT_TRUE(platform::qt::PressControl(dlg, kOk));
  ASSERT_EQ(Of(WM_COMMAND).size(), 1u);
  EXPECT_EQ(Of(WM_COMMAND)[0].mp1, MPFROM2SHORT(kOk, 1));
  EXPECT_FALSE(platform::qt::IsWindow(dlg));
  ProcessEvents();
}

TEST_F(WinCoreTest, ListBoxSelectsAndEnters) {
  HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Record, 0, kDialogId, nullptr);
  const char* items[] = {"Linear function", "Amp\xc3\xa8re's law", "Speed of light"};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(WinSendDlgItemMsg(dlg, kList, LM_INSERTITEM, MPFROMLONG((ULONG)LIT_END), (MPARAM)items[i]), (MRESULT)i);
  EXPECT_EQ(WinSendDlgItemMsg(dlg, kList, LM_QUERYITEMCOUNT, 0, 0), 3u);
  EXPECT_EQ((LONG)WinSendDlgItemMsg(dlg, kList, LM_QUERYSELECTION, MPFROMLONG((ULONG)LIT_FIRST), 0), LIT_NONE);
  Log.clear();

  ASSERT_TRUE(platform::qt::EnterListItem(dlg, kList, 1));
  auto ctl = Of(WM_CONTROL, dlg);
  ASSERT_EQ(ctl.size(), 2u);
  EXPECT_EQ(ctl[0].mp1, MPFROM2SHORT(kList, LN_SELECT));
  EXPECT_EQ(ctl[1].mp1, MPFROM2SHORT(kList, LN_ENTER));
  EXPECT_EQ(WinSendDlgItemMsg(dlg, kList, LM_QUERYSELECTION, MPFROMLONG((ULONG)LIT_FIRST), 0), 1u);
  EXPECT_EQ(platform::qt::ControlText(dlg, kList), QString::fromUtf8("Amp\xc3\xa8re's law"));

  // a double click on the last item enters it too
  Log.clear();
  WinSendDlgItemMsg(dlg, kList, LM_SELECTITEM, 2, TRUE);
  EXPECT_EQ(WinSendDlgItemMsg(dlg, kList, LM_QUERYSELECTION, MPFROMLONG((ULONG)LIT_FIRST), 0), 2u);
  auto* list = platform::qt::ControlWidget(dlg, kList);
  QPoint itemAt = list->mapTo(list->window(), QPoint(20, 8));  // first row of the view
  platform::qt::DoubleClick(dlg, itemAt.x(), list->window()->height() - 1 - itemAt.y());
  EXPECT_FALSE(Of(WM_CONTROL).empty());
  EXPECT_EQ(Of(WM_CONTROL).back().mp1, MPFROM2SHORT(kList, LN_ENTER));
}

TEST_F(WinCoreTest, SpinFieldKeepsTypedValueOutsideItsLimits) {
  HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Record, 0, kDialogId, nullptr);
  WinSendDlgItemMsg(dlg, kSpin, SPBM_SETLIMITS, 10, 1);
  WinSendDlgItemMsg(dlg, kSpin, SPBM_SETCURRENTVALUE, 5, 0);
  LONG v = 0;
  EXPECT_TRUE(WinSendDlgItemMsg(dlg, kSpin, SPBM_QUERYVALUE, (MPARAM)&v, MPFROM2SHORT(SPBQ_DONOTUPDATE, 0)));
  EXPECT_EQ(v, 5);
  EXPECT_EQ(platform::qt::ControlText(dlg, kSpin), "5");

  ASSERT_TRUE(platform::qt::TypeText(dlg, kSpin, "25"));
  EXPECT_EQ(platform::qt::ControlText(dlg, kSpin), "25");
  v = 0;
  WinSendDlgItemMsg(dlg, kSpin, SPBM_QUERYVALUE, (MPARAM)&v, MPFROM2SHORT(SPBQ_DONOTUPDATE, 0));
  EXPECT_EQ(v, 25);
  v = 0;  // the flag in the high word works the same
  WinSendDlgItemMsg(dlg, kSpin, SPBM_QUERYVALUE, (MPARAM)&v, MPFROM2SHORT(0, SPBQ_DONOTUPDATE));
  EXPECT_EQ(v, 25);
  // updating clamps to the limits and shows the clamped value
  WinSendDlgItemMsg(dlg, kSpin, SPBM_QUERYVALUE, (MPARAM)&v, MPFROM2SHORT(SPBQ_ALWAYSUPDATE, 0));
  EXPECT_EQ(v, 10);
  EXPECT_EQ(platform::qt::ControlText(dlg, kSpin), "10");

  platform::qt::TypeText(dlg, kSpin, "-3");
  WinSendDlgItemMsg(dlg, kSpin, SPBM_QUERYVALUE, (MPARAM)&v, MPFROM2SHORT(SPBQ_DONOTUPDATE, 0));
  EXPECT_EQ(v, -3);
}

namespace {
ULONG gInner = 0;
// Dismisses itself with 42 through its button, from the modal loop.
MRESULT PressOkLater(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) QTimer::singleShot(0, [hwnd] { platform::qt::PressControl(hwnd, kOk); });
  return Record(hwnd, msg, mp1, mp2);
}
// Runs a nested modal dialog before it dismisses itself with 7.
MRESULT Outer(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Log.push_back({hwnd, msg, mp1, mp2});
  if (msg == WM_INITDLG)
    QTimer::singleShot(0, [hwnd] {
      gInner = WinDlgBox(HWND_DESKTOP, hwnd, PressOkLater, 0, kPlainId, nullptr);
      WinDismissDlg(hwnd, 7);
    });
  return 0;
}
}  // namespace

TEST_F(WinCoreTest, ModalDialogsReturnTheirDismissValue) {
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, PressOkLater, 0, kPlainId, nullptr), 42u);
  HWND dlg = Of(WM_INITDLG).back().hwnd;
  EXPECT_FALSE(platform::qt::IsWindow(dlg));

  // loaded, then run
  HWND loaded = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, PressOkLater, 0, kPlainId, nullptr);
  EXPECT_EQ(WinProcessDlg(loaded), 42u);
  EXPECT_FALSE(platform::qt::IsWindow(loaded));

  // a modal dialog inside another; the outer one's result comes back after it
  gInner = 0;
  EXPECT_EQ(WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, Outer, 0, kPlainId, nullptr), 7u);
  EXPECT_EQ(gInner, 42u);
  EXPECT_TRUE(platform::qt::Windows().empty());
}

TEST_F(WinCoreTest, CloseRequestGoesToTheProcedure) {
  HWND dlg = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Record, 0, kPlainId, nullptr);
  platform::qt::WidgetOf(dlg)->close();
  EXPECT_EQ(Of(WM_CLOSE, dlg).size(), 1u);
  EXPECT_TRUE(platform::qt::IsVisible(dlg));  // the default does nothing
}
