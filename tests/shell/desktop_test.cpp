// Faults a desktop user met (the matrix size dialog building another size
// than it shows, save notices after a failed save, long file names), palette
// places off the screen, and the names of the icon-only buttons.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QAbstractButton>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <string>

#include "editor/structs.h"
#include "macros/Macro.h"
#include "platform/pmres.h"
#include "shell/Prefs.h"
#include "tests/shell/shell_fixture.h"

namespace {
std::vector<std::string> BoxTexts() {
  std::vector<std::string> v;
  for (const auto& b : headless::Boxes) v.push_back(b.title + "|" + b.text);
  return v;
}
}  // namespace

// What the size fields show when OK is pressed is what is built: a number
// typed beyond the limits is brought into them as the typing ends (the focus
// moves on), and Enter in a field presses "OK !".
TEST_F(ShellTest, MatrixDialogBuildsWhatItShows) {
  Command(main, 113);
  std::string rowsShown, colsShown;
  WithModal([&] { WinSendMsg(IntegralHD, WM_COMMAND, MPFROMLONG(914), 0); },
            [&](HWND dlg) {
              QApplication::setActiveWindow(platform::qt::WidgetOf(dlg));
              platform::qt::TypeText(dlg, 101, "75");
              platform::qt::TypeText(dlg, 16, "3");  // the focus leaves Rows
              platform::qt::ProcessEvents();
              rowsShown = platform::qt::ControlText(dlg, 101).toStdString();
              colsShown = platform::qt::ControlText(dlg, 16).toStdString();
              QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
              QApplication::sendEvent(platform::qt::ControlWidget(dlg, 16), &enter);
              platform::qt::ProcessEvents();
              if (platform::qt::IsWindow(dlg) && platform::qt::IsVisible(dlg)) {
                ADD_FAILURE() << "Enter in a size field did not end the dialog";
                WinSendMsg(dlg, WM_COMMAND, MPFROMLONG(101), 0);
              }
            });
  platform::qt::ProcessEvents();
  EXPECT_EQ(rowsShown, "50");
  EXPECT_EQ(colsShown, "3");
  ItemStruct* matrix = Formel->FirstLine->FirstItem;
  ASSERT_EQ(matrix->Type, unsigned(TypeMatrix)) << "Enter in the field built nothing";
  EXPECT_EQ(matrix->Value, 50u);
  EXPECT_EQ(matrix->Parentes, 3u);
}

// "Update preference file": the saved notice only after a save that worked;
// a failed save names the file and the system's reason.
TEST_F(ShellTest, UpdatePreferenceFileNoticeOnlyOnSuccess) {
  Command(main, 5003);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Saving...|The settings are now saved.."});

  headless::Boxes.clear();
  const std::string blocked = dir + "/blocked";
  std::filesystem::create_directory(blocked);
  std::filesystem::create_directory(blocked + "/vurk2.cfg");  // a folder where the file should be
  SetPrefsPath(blocked + "/vurk2.cfg");
  Command(main, 5003);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Program Error...|Cannot save file!!!\n" + blocked +
                                                 "/vurk2.cfg: Is a directory"});
}

// A path longer than the old 259-byte limit is saved under exactly that name.
TEST_F(ShellTest, LongExportPathIsTakenWhole) {
  std::string deep = dir;
  while (deep.size() < 400) deep += "/a_rather_long_folder_name_for_the_test";
  std::filesystem::create_directories(deep);
  const std::string file = deep + "/formula.tex";
  ASSERT_GT(file.size(), 259u);
  Type("x");
  Format = 2;
  headless::FileAnswers = {file};
  Command(main, 108);
  EXPECT_TRUE(std::filesystem::is_regular_file(file)) << BoxTexts().size() << " boxes";
  // Not some cut-off name beside it either.
  for (const auto& e : std::filesystem::directory_iterator(deep)) EXPECT_EQ(e.path().string(), file);
}

// A remembered palette place off the screen (a file from a larger screen, or
// damaged) gives the default place; one on the screen is taken.
TEST_F(ShellTest, OffScreenRememberedPlaceGivesDefault) {
  SWP screen{};
  WinQueryWindowPos(HWND_DESKTOP, &screen);
  // The default place, as Position off gives it.
  Position = 0;
  Command(main, 101);
  platform::qt::ProcessEvents();
  SWP d{};
  WinQueryWindowPos(Greek1HD, &d);
  Command(main, 101);
  platform::qt::ProcessEvents();
  Position = 1;
  struct Case { const char* id; LONG x, y; bool taken; };
  const Case cases[] = {
      {"on-screen", 20, 30, true},
      {"right-of-screen", screen.cx + 50, 30, false},
      {"above-screen", 20, screen.cy + 10, false},
      {"below-screen", 20, -2000, false},
      {"left-of-screen", -5000, 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    g1swp = SWP{};
    g1swp.cx = 100, g1swp.cy = 100, g1swp.x = c.x, g1swp.y = c.y;
    Command(main, 101);
    platform::qt::ProcessEvents();
    SWP p{};
    WinQueryWindowPos(Greek1HD, &p);
    EXPECT_EQ(p.x, c.taken ? c.x : d.x);
    EXPECT_EQ(p.y, c.taken ? c.y : d.y);
    Command(main, 101);  // closes it again
    platform::qt::ProcessEvents();
  }
}

// Every button that shows only a glyph or a bare "A" says in words what it is,
// as its tooltip and its accessible name (a sign's name from the symbol
// table); a few checked by name.
TEST_F(ShellTest, IconButtonsHaveNames) {
  for (ULONG id : {DlgMain, DlgGreek1, DlgGreek2, DlgIntegral, DlgSpecial, DlgArrow, DlgVector}) {
    const DlgTemplate* t = FindDialogTemplate(id);
    ASSERT_NE(t, nullptr);
    for (const DlgControl& c : t->controls) {
      if (c.kind != Ctl::Button) continue;
      const bool iconOnly = (c.style & CS_SYMBOL) || std::string(c.text ? c.text : "") == "A" ||
                            std::string(c.text ? c.text : "") == "\xC3\xA2";
      if (iconOnly) {
        EXPECT_TRUE(c.tip && *c.tip) << "template " << id << " button " << c.id << " has no name";
      }
    }
  }
  struct Case { ULONG command; HWND* hd; ULONG button; const char* name; };
  const Case cases[] = {
      {101, &Greek1HD, 900, "alpha"},        {113, &IntegralHD, 900, "integral"},
      {119, &SpecialHD, 906, "not equal to"}, {112, &Greek2HD, 923, "capital omega"},
      {115, &ArrowHD, 902, "rightwards arrow"},   {109, &VectorHD, 909, "two dots accent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Command(main, c.command);
    platform::qt::ProcessEvents();
    QWidget* b = platform::qt::ControlWidget(*c.hd, c.button);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->accessibleName().toStdString(), c.name);
    EXPECT_EQ(b->toolTip().toStdString(), c.name);
  }
  const std::pair<ULONG, const char*> mainButtons[] = {
      {110, "Normal font"}, {116, "Bold font"},  {121, "Italic font"}, {123, "Bold italic font"},
      {122, "Greek font"},  {129, "Large size"}, {128, "Normal size"}, {127, "Small size"},
      {126, "Script size"}, {101, "Lower Greek palette"}, {113, "Integrals palette"},
  };
  for (const auto& [id, name] : mainButtons) {
    QWidget* b = platform::qt::ControlWidget(main, id);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->accessibleName().toStdString(), name);
  }
}

// The macro list by keyboard: the first Down selects entry 0, Enter inserts it.
TEST_F(ShellTest, MacroListByKeyboard) {
  Selected = 99;
  WithModal([&] { Command(main, 144); },
            [&](HWND dlg) {
              QWidget* list = platform::qt::ControlWidget(dlg, 15);
              for (int key : {int(Qt::Key_Down), int(Qt::Key_Return)}) {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Return ? "\r" : "");
                QApplication::sendEvent(list, &press);
              }
              platform::qt::ProcessEvents();
              if (platform::qt::IsWindow(dlg) && platform::qt::IsVisible(dlg)) {
                ADD_FAILURE() << "Down and Enter inserted nothing";
                WinSendMsg(dlg, WM_COMMAND, MPFROMLONG(101), 0);
              }
            });
  EXPECT_EQ(Selected, 0u);
  EXPECT_FALSE(FirstLineCodes().empty());
}

// Quit answered No through the real message box: afterwards the main dialog
// is the active window again, so the next key reaches the formula.
TEST_F(ShellTest, QuitNoGivesTheKeyboardBack) {
  platform::qt::SetAutoAnswer(false);
  QApplication::setActiveWindow(platform::qt::WidgetOf(EqHD));
  auto* timer = new QTimer;
  timer->setInterval(10);
  bool answered = false;
  QObject::connect(timer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || answered) return;
    answered = true;
    box->button(QMessageBox::No)->click();
  });
  timer->start();
  EXPECT_EQ(Command(main, 106), 0u);
  timer->stop();
  delete timer;
  platform::qt::SetAutoAnswer(true);
  platform::qt::ProcessEvents();
  EXPECT_TRUE(answered);
  EXPECT_EQ(QApplication::activeWindow(), platform::qt::WidgetOf(main));
  Type("q");
  EXPECT_EQ(FirstLineCodes(), "q");
}

// F9 opens the popup menu over the main dialog where it has moved to.
TEST_F(ShellTest, F9MenuFollowsTheMainDialog) {
  WinSetWindowPos(main, 0, 40, 300, 0, 0, SWP_MOVE);
  platform::qt::ProcessEvents();
  SWP m{};
  WinQueryWindowPos(main, &m);
  Key(Qt::Key_F9);
  ASSERT_FALSE(platform::qt::Popups.empty());
  EXPECT_EQ(platform::qt::Popups.back().x, m.x + m.cx / 2);
  EXPECT_EQ(platform::qt::Popups.back().y, m.y + m.cy / 2);
}
