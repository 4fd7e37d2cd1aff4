// The help window: its text made from the program's tables (a few lines
// checked as they read, and every menu entry, structure command and palette
// present), opened and closed by the Help entry and its own Close button and
// frame, with the typed keys going to the formula throughout.
#include <QApplication>

#include "editor/Palettes.h"
#include "editor/Typing.h"
#include "platform/pmres.h"
#include "tests/shell/shell_fixture.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every entry of the menu (recent files aside) by its name, without "~".
void ExpectEntries(const std::string& text, const std::vector<MenuEntry>& entries) {
  for (const MenuEntry& e : entries) {
    if (!e.text || (e.id >= MenuRecentFirst && e.id < MenuRecentFirst + RecentCount)) continue;
    std::string name;
    for (const char* p = e.text; *p && *p != '\t'; ++p)
      if (*p != '~') name += *p;
    EXPECT_TRUE(Has(text, name)) << name;
    ExpectEntries(text, e.sub);
  }
}

}  // namespace

TEST(HelpText, MadeFromTheTables) {
  const std::string text = HelpText();
  // Lines as they read: the keys card, a menu key, the menu, a structure
  // from a palette and by command, a sign by command, a palette's signs.
  const char* const lines[] = {
      "\n  F5                Fraction\n",
      "\n  F9                PopUp Menu\n",
      "\n  Ctrl+Z            Undo\n",
      "\n  Ctrl+0            Actual size\n",
      "\n  Files\n    New Formular            Ctrl+N\n",
      "\n    1 to 5                  the files loaded or saved last\n",
      "\n  limit, single round bracket, single square bracket,",
      "\n  \\frac                 fraction\n",
      "\n  \\matrix               matrix\n",
      "\n  \\alpha                \xCE\xB1  alpha\n",
      "\n  Upper Greek:\n    \xCE\x91 \xCE\x92 ",
  };
  for (const char* line : lines) EXPECT_TRUE(Has(text, line)) << line;
  const MenuTemplate* menu = FindMenuTemplate(MenuPopUp);
  ASSERT_NE(menu, nullptr);
  ExpectEntries(text, menu->entries);
  for (const TypedCommand& c : MatchCommands("")) EXPECT_TRUE(Has(text, "\n  \\" + std::string(c.name) + " ")) << c.name;
  for (unsigned kind = FirstPalette; kind <= LastPalette; ++kind)
    EXPECT_TRUE(Has(text, "\n  " + std::string(PaletteTitle(kind)) + ":\n")) << kind;
}

// The Help entry opens the window with the text, beside the formula: keys
// typed still reach the formula; the entry again, its Close button and its
// frame's close request each close it, and the main dialog is active after.
TEST_F(ShellTest, HelpWindowOpensAndCloses) {
  enum How { Entry, Button, Frame };
  for (How how : {Entry, Button, Frame}) {
    SCOPED_TRACE(how);
    Command(main, 1005);
    platform::qt::ProcessEvents();
    const HWND help = HelpWindow();
    ASSERT_NE(help, 0u);
    EXPECT_TRUE(platform::qt::IsVisible(help));
    EXPECT_EQ(platform::qt::ControlText(help, 30).toStdString(), HelpText());
    QApplication::setActiveWindow(platform::qt::WidgetOf(help));
    platform::qt::ProcessEvents();
    Type("a");
    if (how == Entry) Command(main, 1005);
    if (how == Button) platform::qt::PressControl(help, 20);
    if (how == Frame) WinSendMsg(help, WM_CLOSE, 0, 0);
    platform::qt::ProcessEvents();
    EXPECT_EQ(HelpWindow(), 0u);
    EXPECT_FALSE(platform::qt::IsWindow(help));
    Type("b");
  }
  EXPECT_EQ(FirstLineCodes(), "ababab");
}
