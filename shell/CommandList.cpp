// The equation window's command list: while a backslash command is being
// typed (editor/Typing.h), a small list under the caret shows the name typed
// so far and the commands that begin with it, the chosen one marked. The
// main dialog's key handling feeds the command entry and calls
// ShowCommandList after each key; a click on a row runs its command. The list
// is a tool-tip window, so it never takes the activation or the keys from
// the main dialog.
#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include "display/Globals.h"
#include "editor/Commands.h"
#include "editor/Typing.h"
#include "editor/Undo.h"
#include "formula/Symbols.h"
#include "platform/pmwin_qt.h"
#include "shell/Shell.h"

namespace {

// The rows shown at once; the list scrolls to keep the chosen one in view.
constexpr int VisibleRows = 8;

struct ListWindow {
  QPointer<QFrame> frame;
  QLabel* typed = nullptr;
  QListWidget* list = nullptr;
  std::string shownName = "\x01";  // the name the rows were made for
};
ListWindow List;

// A row clicked: its command run as Space would run it, the list closed and
// the view brought up to date (the click came from outside the window
// procedures); the keyboard stays with the main dialog.
void Pick(int row) {
  if (!CommandEntry.open || row < 0 || size_t(row) >= CommandEntry.matches.size()) return;
  CommandEntry.selected = size_t(row);
  {
    EditStep step;  // the command inserted is one undo step
    AcceptCommandEntry();
  }
  ShowCommandList();
  FlushView();
  ActivateMain();
}

void Make() {
  auto* f = new QFrame(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  f->setAttribute(Qt::WA_ShowWithoutActivating);
  f->setFrameStyle(QFrame::Box | QFrame::Plain);
  f->setAccessibleName("Commands");
  f->setWindowTitle("Commands");
  auto* layout = new QVBoxLayout(f);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(1);
  layout->setSizeConstraint(QLayout::SetFixedSize);  // the frame as large as its contents
  List.typed = new QLabel(f);
  List.typed->setTextFormat(Qt::PlainText);
  QFont mono("DejaVu Sans Mono");
  mono.setPixelSize(13);
  List.typed->setFont(mono);
  List.list = new QListWidget(f);
  List.list->setFocusPolicy(Qt::NoFocus);
  QFont rows("DejaVu Sans");
  rows.setPixelSize(13);
  List.list->setFont(rows);
  List.list->setUniformItemSizes(true);
  List.list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  layout->addWidget(List.typed);
  layout->addWidget(List.list);
  List.frame = f;
  QObject::connect(List.list, &QListWidget::itemClicked, [](QListWidgetItem* item) { Pick(List.list->row(item)); });
}

// One row: the sign's character (nothing for a structure), the command, its name.
QString RowText(const TypedCommand& c) {
  QString glyph = "  ";
  if (c.sign) {
    const char32_t cp = c.sign->cp;
    glyph = QString::fromUcs4(&cp, 1);
  }
  return glyph + "   \\" + QString::fromUtf8(c.name.data(), int(c.name.size())) + "   " + QString::fromUtf8(c.what);
}

void Fill() {
  List.list->clear();
  for (const TypedCommand& c : CommandEntry.matches) List.list->addItem(RowText(c));
  if (CommandEntry.matches.empty()) List.list->addItem("(no command)");
  List.shownName = CommandEntry.name;
  const int rowHeight = List.list->sizeHintForRow(0) > 0 ? List.list->sizeHintForRow(0) : 16;
  const int rows = std::min(VisibleRows, std::max(1, List.list->count()));
  List.list->setFixedHeight(rows * rowHeight + 2 * List.list->frameWidth());
  List.list->setFixedWidth(std::max(260, List.list->sizeHintForColumn(0) + 24));
}

// Under the caret, kept on the screen; above it when there is no room below.
void Place() {
  QRect caret = platform::qt::CaretScreenRect();
  if (caret.isEmpty()) {
    QWidget* eq = platform::qt::WidgetOf(EqHD);
    caret = eq ? QRect(eq->mapToGlobal(QPoint(10, 10)), QSize(2, 20)) : QRect(100, 100, 2, 20);
  }
  List.frame->adjustSize();
  const QSize size = List.frame->size();
  QScreen* screen = QGuiApplication::screenAt(caret.center());
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1024);
  int x = std::clamp(caret.left(), area.left(), std::max(area.left(), area.right() - size.width()));
  int y = caret.bottom() + 4;
  if (y + size.height() > area.bottom()) y = std::max(area.top(), caret.top() - 4 - size.height());
  List.frame->move(x, y);
}

}  // namespace

void ShowCommandList() {
  if (!CommandEntry.open) {
    if (List.frame) List.frame->hide();
    List.shownName = "\x01";
    return;
  }
  if (!List.frame) Make();
  List.typed->setText("\\" + QString::fromStdString(CommandEntry.name));
  if (List.shownName != CommandEntry.name || List.list->count() != int(std::max<size_t>(1, CommandEntry.matches.size())))
    Fill();
  if (!CommandEntry.matches.empty()) {
    List.list->setCurrentRow(int(CommandEntry.selected));
    List.list->scrollToItem(List.list->currentItem());
  }
  Place();
  List.frame->show();
  List.frame->raise();
}
