// The "LaTeX…" dialog: the Edit menu opens it, Insert reads the typed text in
// at the caret, a text that cannot be read leaves the formula alone and
// names the place in a box, "Read what you can" lists what went in as text.
#include "display/Globals.h"
#include "editor/structs.h"
#include "platform/pmwin_qt.h"
#include "platform/pmres.h"
#include "support/treecheck.h"
#include "tests/shell/shell_fixture.h"

namespace {

const DlgControl* FindControl(const DlgTemplate* t, ULONG id) {
  for (const DlgControl& c : t->controls)
    if (c.id == id) return &c;
  return nullptr;
}

}  // namespace

TEST_F(ShellTest, LaTeXDialogTemplateAndMenu) {
  const DlgTemplate* t = FindDialogTemplate(DlgLaTeX);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->title, "LaTeX");
  ASSERT_NE(FindControl(t, 30), nullptr);
  EXPECT_EQ(FindControl(t, 30)->kind, Ctl::Entry);
  const MenuTemplate* m = FindMenuTemplate(MenuPopUp);
  ASSERT_NE(m, nullptr);
  bool found = false;
  for (const auto& e : m->entries[1].sub) found = found || (e.id == 3008u && std::string(e.text) == "~LaTeX…");
  EXPECT_TRUE(found) << "Edit menu lacks LaTeX…";
}

TEST_F(ShellTest, LaTeXDialogInsertsAtTheCaret) {
  Type("ab");
  Key(Qt::Key_Left);
  WithModal([&] { Command(main, 3008); },
            [&](HWND dlg) {
              EXPECT_TRUE(platform::qt::TypeText(dlg, 30, "\\frac{1}{2}+\\alpha"));
              EXPECT_EQ(platform::qt::ControlText(dlg, 30), "\\frac{1}{2}+\\alpha");
              platform::qt::PressControl(dlg, 20);
            });
  platform::qt::ProcessEvents();
  EXPECT_EQ(treecheck::Check(), "");
  EXPECT_EQ(treecheck::Dump(), "aFrac{1,|2,}+~a^b.");
  EXPECT_TRUE(platform::qt::Caret().shown);
}

TEST_F(ShellTest, LaTeXDialogRefusesAndReadsWhatItCan) {
  Type("q");
  const std::string before = treecheck::Dump();
  headless::Boxes.clear();
  WithModal([&] { Command(main, 3008); },
            [&](HWND dlg) {
              platform::qt::TypeText(dlg, 30, "x+\\foo");
              platform::qt::PressControl(dlg, 20);  // refused: the dialog stays
              EXPECT_TRUE(platform::qt::IsWindow(dlg));
              platform::qt::PressControl(dlg, 31);
              platform::qt::PressControl(dlg, 20);
            });
  platform::qt::ProcessEvents();
  ASSERT_EQ(headless::Boxes.size(), 2u);
  EXPECT_EQ(headless::Boxes[0].title, "LaTeX");
  EXPECT_EQ(headless::Boxes[0].text, "line 1, column 3: unknown command \\foo");
  EXPECT_EQ(headless::Boxes[1].text, "Read as plain text:\nline 1, column 3: unknown command \\foo");
  EXPECT_NE(treecheck::Dump(), before);
  EXPECT_EQ(treecheck::Dump(), "qx+\\foo^.");
  EXPECT_EQ(treecheck::Check(), "");
}
