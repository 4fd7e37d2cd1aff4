// The desktop editor's Save, Load and New: Ctrl+S asks for a name the first
// time and then saves to it; Ctrl+N and Ctrl+O, the menu entries and the Load
// button; "Save changes?" with Yes, No and Cancel before New, Load, Quit and
// closing the equation window, and nothing asked without changes; the title
// with the file's name and the unsaved mark; a refused file shown in a box;
// the recent files of the Files menu.
#include <QAction>
#include <QMenu>
#include <filesystem>
#include <fstream>

#include "editor/FileOps.h"
#include "editor/structs.h"
#include "export/FormulaFile.h"
#include "support/env.h"
#include "support/treecheck.h"
#include "tests/shell/shell_fixture.h"

namespace {

class FileCommands : public ShellTest {
 protected:
  void Ctrl(int qtKey, char control) { platform::qt::SendKey(main, qtKey, Qt::ControlModifier, QString(QChar(control))); platform::qt::ProcessEvents(); }
  static std::string Title(HWND h) { return WindowTitle(h); }
  // The boxes titled like the unsaved-changes question.
  static int Questions() {
    int n = 0;
    for (const auto& b : headless::Boxes) n += b.text == "Save changes?";
    return n;
  }
};

// Ctrl+S: a name asked once (".vurk" added), then saved there without asking;
// the title follows; Ctrl+N empties without asking; Ctrl+O brings it back.
TEST_F(FileCommands, SaveNewLoadByKeys) {
  const std::string base = Title(main);
  ASSERT_NE(base.find("WYSIWYG formula editor"), std::string::npos);
  Type("ab");
  EXPECT_EQ(Title(main), "Untitled* - " + base);
  headless::FileAnswers = {dir + "/first"};
  Ctrl(Qt::Key_S, 0x13);
  ASSERT_EQ(headless::FileDlgTitles, std::vector<std::string>{"Save the formula"});
  EXPECT_EQ(FormulaFileName, dir + "/first.vurk");
  EXPECT_FALSE(FormulaModified);
  EXPECT_EQ(Title(main), "first.vurk - " + base);
  EXPECT_EQ(FirstLineCodes(), "ab") << "Ctrl+S typed nothing";
  Type("c");
  EXPECT_EQ(Title(main), "first.vurk* - " + base);
  Ctrl(Qt::Key_S, 0x13);
  EXPECT_EQ(headless::FileDlgTitles.size(), 1u) << "the second save asks no name";
  EXPECT_EQ(Title(main), "first.vurk - " + base);

  Ctrl(Qt::Key_N, 0x0E);
  EXPECT_EQ(Questions(), 0);
  EXPECT_EQ(FirstLineCodes(), "");
  EXPECT_EQ(Title(main), base);

  headless::FileAnswers = {dir + "/first.vurk"};
  Ctrl(Qt::Key_O, 0x0F);
  EXPECT_EQ(headless::FileDlgTitles.back(), "Load a formula");
  EXPECT_EQ(FirstLineCodes(), "abc");
  EXPECT_EQ(treecheck::Check(), "");
  Type("d");
  EXPECT_EQ(FirstLineCodes(), "abcd") << "the caret stands at the end";
  EXPECT_TRUE(headless::Boxes.empty());
}

// The question before New, Load, Quit and closing the equation window:
// Cancel keeps everything, No goes on without saving, Yes saves first.
TEST_F(FileCommands, UnsavedChangesAreAskedAbout) {
  const std::string saved = dir + "/s.vurk";
  Type("x");
  // New: Cancel, then No.
  headless::BoxAnswers = {MBID_CANCEL};
  Command(main, 2004);
  EXPECT_EQ(Questions(), 1);
  EXPECT_EQ(headless::Boxes.back().style & 0xF, 5u);  // Yes, No, Cancel
  EXPECT_EQ(FirstLineCodes(), "x");
  headless::BoxAnswers = {MBID_NO};
  Command(EqHD, 2004);
  EXPECT_EQ(FirstLineCodes(), "");
  EXPECT_FALSE(FormulaModified);

  // Load: Cancel shows no file dialog; Yes saves (asking the name) and loads.
  { std::ofstream(dir + "/other.vurk") << "{\"format\":\"vurk2\",\"version\":1,\"lines\":[{\"items\":[{\"type\":\"char\",\"font\":0,\"size\":0,\"value\":113,\"accent\":0,\"parentes\":0}],\"end\":{\"type\":\"none\",\"font\":0,\"size\":0}}]}"; }
  Type("y");
  headless::BoxAnswers = {MBID_CANCEL};
  Command(main, 105);
  EXPECT_TRUE(headless::FileDlgTitles.empty());
  headless::BoxAnswers = {MBID_YES};
  headless::FileAnswers = {saved, dir + "/other.vurk"};
  Command(main, 2000);
  EXPECT_EQ(headless::FileDlgTitles, (std::vector<std::string>{"Save the formula", "Load a formula"}));
  EXPECT_EQ(FirstLineCodes(), "q");
  EXPECT_EQ(FormulaFileName, dir + "/other.vurk");
  std::string error;
  FormelStruct back;
  bool isVurk;
  ASSERT_TRUE(ReadFormulaFile(saved, &back, &isVurk, &error, nullptr)) << error;
  EXPECT_EQ(back.FirstLine->FirstItem->Value, unsigned('y'));
  ReleaseFormel(&back);

  // Closing the equation window: Cancel keeps it; Quit: Cancel stays, No quits.
  Type("z");
  headless::BoxAnswers = {MBID_CANCEL};
  WinSendMsg(EqHD, WM_CLOSE, 0, 0);
  EXPECT_FALSE(EqClosed);
  EXPECT_TRUE(platform::qt::IsVisible(main));
  headless::BoxAnswers = {MBID_CANCEL};
  EXPECT_EQ(Command(main, 106), 0u);
  EXPECT_TRUE(platform::qt::IsVisible(main));
  const int asked = Questions();
  headless::BoxAnswers = {MBID_NO};
  EXPECT_EQ(Command(main, 106), 1u);
  EXPECT_EQ(Questions(), asked + 1);
  for (const auto& b : headless::Boxes) EXPECT_NE(b.title, "You selected to quit Vurk/2");
  platform::qt::ProcessEvents();
  EXPECT_FALSE(platform::qt::IsVisible(main));
}

// Closing the equation window with changes, answered Yes: saved, then closed.
TEST_F(FileCommands, ClosingTheWindowSavesOnYes) {
  Type("w");
  headless::BoxAnswers = {MBID_YES};
  headless::FileAnswers = {dir + "/w.vurk"};
  WinSendMsg(EqHD, WM_CLOSE, 0, 0);
  platform::qt::ProcessEvents();
  EXPECT_TRUE(EqClosed);
  EXPECT_EQ(Questions(), 1);
  EXPECT_EQ(headless::FileDlgTitles, std::vector<std::string>{"Save the formula"});
  EXPECT_NE(testenv::ReadFile(dir + "/w.vurk").find("\"value\": 119"), std::string::npos);
}

// A refused file: one box naming it, the formula as it was.
TEST_F(FileCommands, RefusedFileIsShown) {
  Type("k");
  FormulaModified = false;
  { std::ofstream(dir + "/bad.vurk") << "{\"format\":\"vurk2\""; }
  headless::FileAnswers = {dir + "/bad.vurk"};
  Command(main, 105);
  ASSERT_EQ(headless::Boxes.size(), 1u);
  EXPECT_EQ(headless::Boxes[0].title, "Load Error:");
  EXPECT_EQ(headless::Boxes[0].text, "Cannot load " + dir + "/bad.vurk: not a JSON text (error at byte 18)");
  EXPECT_EQ(FirstLineCodes(), "k");
}

// The recent files: the Files menu says there are none at first; every save
// and load puts its file first, five kept, each once, in the file "recent"
// beside the preferences; the menu shows them with their keys 1 to 5;
// choosing one asks about unsaved changes and loads it (it goes first); a
// file that has gone is reported, taken off the list, and the formula stays.
TEST_F(FileCommands, RecentFiles) {
  auto* popup = qobject_cast<QMenu*>(platform::qt::MenuWidget(MenuHD));
  ASSERT_NE(popup, nullptr);
  QMenu* files = popup->actions().at(0)->menu();
  ASSERT_NE(files, nullptr);
  // The recent entries as the menu shows them when it opens: text, greyed.
  auto shown = [&] {
    emit files->aboutToShow();
    std::vector<std::string> v;
    for (QAction* a : files->actions()) {
      const uint id = a->data().toUInt();
      if (id >= MenuRecentFirst && id < MenuRecentFirst + RecentCount && a->isVisible())
        v.push_back(a->text().toStdString() + (a->isEnabled() ? "" : " [grey]"));
    }
    return v;
  };
  EXPECT_EQ(shown(), std::vector<std::string>{"(no recent files) [grey]"});

  for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
    Type(name);
    headless::FileAnswers = {dir + "/" + name};
    Ctrl(Qt::Key_S, 0x13);
    Ctrl(Qt::Key_N, 0x0E);
  }
  headless::FileAnswers = {dir + "/c.vurk"};
  Ctrl(Qt::Key_O, 0x0F);
  ASSERT_EQ(FirstLineCodes(), "c");
  const std::string list = "c f e d b";
  std::string expected;
  for (char c : list) if (c != ' ') expected += dir + "/" + c + ".vurk\n";
  EXPECT_EQ(testenv::ReadFile(dir + "/recent"), expected);
  EXPECT_EQ(shown(), (std::vector<std::string>{"&1 c.vurk  (" + dir + ")", "&2 f.vurk  (" + dir + ")",
                                               "&3 e.vurk  (" + dir + ")", "&4 d.vurk  (" + dir + ")",
                                               "&5 b.vurk  (" + dir + ")"}));

  // Entry 3 (e) with a change: asked, answered No, loaded, first now.
  Type("x");
  headless::BoxAnswers = {MBID_NO};
  Command(main, MenuRecentFirst + 2);
  EXPECT_EQ(Questions(), 1);
  EXPECT_EQ(FirstLineCodes(), "e");
  EXPECT_EQ(FormulaFileName, dir + "/e.vurk");
  EXPECT_EQ(RecentFiles().front(), dir + "/e.vurk");

  // Entry 4 (d) gone: reported, dropped, nothing asked, the formula stays.
  std::filesystem::remove(dir + "/d.vurk");
  Type("y");
  headless::Boxes.clear();
  Command(EqHD, MenuRecentFirst + 3);
  ASSERT_EQ(headless::Boxes.size(), 1u);
  EXPECT_EQ(headless::Boxes[0].title, "Load Error:");
  EXPECT_EQ(headless::Boxes[0].text, dir + "/d.vurk\nis not there any more; it is taken off the recent files.");
  EXPECT_EQ(FirstLineCodes(), "ey");
  EXPECT_EQ(RecentFiles(), (std::vector<std::string>{dir + "/e.vurk", dir + "/c.vurk", dir + "/f.vurk",
                                                     dir + "/b.vurk"}));
  EXPECT_EQ(shown().size(), 4u);
}

}  // namespace
