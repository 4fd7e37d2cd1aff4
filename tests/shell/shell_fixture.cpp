// The shell test fixture (see shell_fixture.h).
#include "tests/shell/shell_fixture.h"

#include <unistd.h>

#include <QImage>
#include <QTimer>
#include <cstring>

#include "display/Fonts.h"
#include "editor/Commands.h"
#include "editor/structs.h"
#include "shell/Prefs.h"
#include "support/env.h"

namespace {
// Grows by one in each SetUp, so two tests of one suite in the same run get different scratch
// directories, such as shell_FileCommands_1 and shell_FileCommands_2.
int testNumber = 0;

// Puts the shell's global state back to fixed starting values, since window handles and
// preferences would otherwise carry over from the test before.
void ResetGlobals() {
  FirstTime = 1;
  EqClosed = false;
  MainDlgHD = EqHD = MenuHD = OnLineHD = AboutHD = 0;
  Greek1HD = Greek2HD = IntegralHD = SpecialHD = ArrowHD = VectorHD = 0;
  OnLine = Greek1 = Greek2 = Integral = Special = Arrow = Vector = 0;
  Mainswp = EqPos = SWP{};
  g1swp = g2swp = iswp = sswp = aswp = vswp = oswp = SWP{};
  Resolution = 100, Mesure = 1, Ruler = 1, Paren = 0, Position = 1, SaveRes = 300, Format = 0;
  std::memset(FontName, 0, sizeof FontName);
  CurrentFont = 0;
  CurrentSize = 0;
  EqView.zoom = 100;
}
}  // namespace

void ShellTest::SetUp() {
  // Done once per process: hand_ab stays set after TearDown, so later tests reuse the same anchor
  // block and message queue.
  if (!hand_ab) {
    hand_ab = WinInitialize(0);
    ASSERT_NE(hand_ab, 0u);
    WinCreateMsgQueue(hand_ab, 0);
    OnlineDlgProc = online_func;
  }
  ScreenSizeX = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) + 2;
  ScreenSizeY = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  platform::qt::SetAutoAnswer(true);
  headless::Reset();
  platform::qt::FontAnswers.clear();
  platform::qt::FontDlgTitles.clear();
  platform::qt::Popups.clear();
  platform::qt::MenuAnswers.clear();
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  dir = testenv::ScratchDir(std::string("shell_") + info->test_suite_name() + "_" + std::to_string(++testNumber));
  // Relative names, such as the "vurk2.cfg" the preference tests read, now resolve inside the
  // scratch directory.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  // The preferences of each test live in its scratch directory, as --config names them.
  SetPrefsPath(dir + "/" + PrefsFileName);
  // Must come before WinLoadDlg, because the dialog procedure already runs while the window is
  // being created.
  ResetGlobals();
  main = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, dialog_func, 0, DlgMain, nullptr);
  ASSERT_NE(main, 0u);
  platform::qt::ProcessEvents();
}

void ShellTest::TearDown() {
  struct Open { unsigned char* flag; HWND* hd; };
  for (Open o : {Open{&Greek1, &Greek1HD}, Open{&Greek2, &Greek2HD}, Open{&Integral, &IntegralHD},
                 Open{&Special, &SpecialHD}, Open{&Arrow, &ArrowHD}, Open{&Vector, &VectorHD},
                 Open{&OnLine, &OnLineHD}})
    if (*o.flag && platform::qt::IsWindow(*o.hd)) WinDismissDlg(*o.hd, 1);
  // A test may have closed the equation window itself; CloseMainWindow is then not run again.
  if (!EqClosed) {
    CloseMainWindow();
    EqClosed = true;
  }
  if (platform::qt::IsWindow(EqHD)) WinDismissDlg(EqHD, 1);
  if (platform::qt::IsWindow(main)) WinDismissDlg(main, 1);
  platform::qt::SetKeyWindow(0);
  ReleaseFormula();
  platform::qt::ProcessEvents();
  SetPrefsPath("");
  ASSERT_EQ(chdir(testenv::BuildDir().c_str()), 0);
}

void ShellTest::Type(const QString& text) {
  for (QChar c : text) {
    // Qt's key codes for letters are the upper-case ones: "a" is sent as key 0x41 with the text
    // "a", so only the text carries the case.
    int key = c == ' ' ? int(Qt::Key_Space) : c.isLetterOrNumber() ? int(c.toUpper().unicode()) : int(c.unicode());
    platform::qt::SendKey(main, key, Qt::NoModifier, QString(c));
  }
  platform::qt::ProcessEvents();
}

void ShellTest::Key(int qtKey, Qt::KeyboardModifiers mods, platform::qt::KeyPhase phase) {
  platform::qt::SendKey(main, qtKey, mods, {}, phase);
  platform::qt::ProcessEvents();
}

// The trigger blocks in the dialog's own event loop, so a timer firing within that loop runs the
// inside callback once more windows exist than before.
void ShellTest::WithModal(const std::function<void()>& trigger, const std::function<void(HWND)>& inside) {
  size_t before = platform::qt::Windows().size();
  bool ran = false;
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [&] {
    auto all = platform::qt::Windows();
    if (ran || all.size() <= before) return;
    // Set before calling inside, which may process events itself and must not be entered twice.
    ran = true;
    timer->stop();
    inside(all.back());
  });
  timer->start();
  trigger();
  timer->stop();
  // The lambda holds references to locals, so the timer must be gone before returning.
  delete timer;
  EXPECT_TRUE(ran) << "no modal dialog came up";
}

std::string ShellTest::FirstLineCodes() {
  std::string s;
  if (!Formel || !Formel->FirstLine) return s;
  // Stops before the last item, the line's end mark: "ab" is stored as three items and gives "ab".
  for (ItemStruct* it = Formel->FirstLine->FirstItem; it && it->NextItem; it = it->NextItem) s += char(it->Value);
  return s;
}

// Counts the pixels of the equation window's surface darker than mid-grey (below 128 of 255).
int ShellTest::SurfaceInk() {
  QImage img = platform::qt::SurfaceImage(EqHD);
  int ink = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) ink += qGray(img.pixel(x, y)) < 128;
  return ink;
}
