// Typing in the desktop shell through the real widgets: characters beyond
// Latin-1, the backslash command list, and the buttons of the later sign
// palettes.
#include <QApplication>
#include <QFrame>
#include <QListWidget>
#include <QMouseEvent>

#include "editor/Palettes.h"
#include "editor/Typing.h"
#include "editor/structs.h"
#include "formula/Formula.h"
#include "formula/Symbols.h"
#include "tests/shell/shell_fixture.h"

namespace {

// The command list's window while it shows.
bool ListShown() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->accessibleName() == "Commands" && w->isVisible()) return true;
  return false;
}

// The item left of the caret.
const ItemStruct* BeforeCaret() { return CurrentItem->PrevItem; }

}  // namespace

// π, ≤ and ℝ typed as keys; the command list opened, used and cancelled.
TEST_F(ShellTest, UnicodeAndCommandList) {
  Type(QString::fromUtf8("π≤ℝ"));
  std::vector<std::pair<unsigned, unsigned>> got;
  for (const ItemStruct* it = Formel->FirstLine->FirstItem; it->NextItem; it = it->NextItem)
    got.push_back({it->Font, it->Value});
  EXPECT_EQ(got, (std::vector<std::pair<unsigned, unsigned>>{{FontGreek, 'p'}, {FontGreek, 0xA3}, {FontUnicode, 0x211D}}));

  Type("\\al");
  EXPECT_TRUE(ListShown());
  Key(Qt::Key_Escape);
  EXPECT_FALSE(ListShown());
  EXPECT_EQ(Formel->FirstLine->NrOfItems, 4u) << "Escape left something behind";

  Type("\\alpha ");
  EXPECT_FALSE(ListShown());
  ASSERT_NE(BeforeCaret(), nullptr);
  EXPECT_EQ(BeforeCaret()->Font, unsigned(FontGreek));
  EXPECT_EQ(BeforeCaret()->Value, unsigned('a'));

  Type("\\fr");
  EXPECT_TRUE(ListShown());
  Key(Qt::Key_Tab);
  EXPECT_FALSE(ListShown());
  ASSERT_NE(CurrentLine->ParentItem, nullptr);
  EXPECT_EQ(CurrentLine->ParentItem->Type, unsigned(TypeFraction));
  // One undo step takes the fraction back; the list's keys made no step.
  Command(main, 3009);
  EXPECT_EQ(Formel->FirstLine->NrOfItems, 5u);
  EXPECT_EQ(CurrentLine, Formel->FirstLine);
  // A click in the equation window closes the list, inserting nothing.
  Type("\\be");
  EXPECT_TRUE(ListShown());
  platform::qt::Click(EqHD, 5, 5);
  EXPECT_FALSE(ListShown());
  EXPECT_EQ(Formel->FirstLine->NrOfItems, 5u);
  // A click on a row runs its command: the sign of the list's second row
  // for "\le" is inserted, and the list closes.
  Type("\\le");
  ASSERT_TRUE(ListShown());
  QListWidget* list = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->accessibleName() == "Commands") list = w->findChild<QListWidget*>();
  ASSERT_NE(list, nullptr);
  ASSERT_GE(CommandEntry.matches.size(), 2u);
  const SymbolEntry* second = CommandEntry.matches[1].sign;
  ASSERT_NE(second, nullptr);
  const QPoint at = list->visualItemRect(list->item(1)).center();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, QPointF(at), list->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &e);
  }
  platform::qt::ProcessEvents();
  EXPECT_FALSE(ListShown());
  ASSERT_NE(BeforeCaret(), nullptr);
  EXPECT_EQ(BeforeCaret()->Font, second->font);
  EXPECT_EQ(BeforeCaret()->Value, second->code);
}

// Every button of the later palettes inserts the sign it shows, and the
// palette leaves the keyboard with the main dialog.
TEST_F(ShellTest, SignPaletteButtonsInsert) {
  const std::pair<ULONG, unsigned> palettes[] = {
      {150, PaletteAllArrows}, {151, PaletteRelations}, {152, PaletteSetsLogic}, {153, PaletteAlphabets}};
  for (const auto& [command, kind] : palettes) {
    SCOPED_TRACE(PaletteTitle(kind));
    Command(main, command);
    platform::qt::ProcessEvents();
    const HWND hd = SignPaletteWindow(command);
    ASSERT_NE(hd, 0u);
    for (size_t i = 0; i < PaletteSize(kind); ++i) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(platform::qt::PressControl(hd, ULONG(900 + i)));
      platform::qt::ProcessEvents();
      const PaletteSign* sign = PaletteSignAt(kind, i);
      ASSERT_NE(BeforeCaret(), nullptr);
      EXPECT_EQ(BeforeCaret()->Font, sign->font);
      EXPECT_EQ(BeforeCaret()->Value, sign->code);
    }
    Command(main, command);  // closes it
    EXPECT_EQ(SignPaletteWindow(command), 0u);
  }
  Type("x");
  EXPECT_EQ(BeforeCaret()->Value, unsigned('x'));
}
