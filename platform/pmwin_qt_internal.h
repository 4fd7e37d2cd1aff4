// Records shared by the source files of the Qt window layer
// (pmwin_qt.cpp: registry, dialogs, messages, positions, keys and painting;
// pmwin_qt_controls.cpp: controls built from templates and their messages;
// pmwin_qt_std.cpp: message boxes, standard dialogs, menus, clipboard,
// pointer, bitmaps). Nothing outside these files includes it.
#pragma once

#include <QButtonGroup>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QScrollBar>
#include <QSizeGrip>
#include <QWidget>
#include <map>
#include <memory>

#include "platform/pmres.h"
#include "platform/pmwin.h"
#include "platform/pmwin_qt.h"

class QKeyEvent;

namespace wq {

// A control of a dialog, made from its template entry.
struct Control {
  HWND dlg = 0;
  HWND handle = 0;
  ULONG id = 0;
  Ctl kind = Ctl::Text;
  const DlgControl* def = nullptr;
  QPointer<QWidget> widget;
  QButtonGroup* group = nullptr;  // radio group (owned by the dialog widget)
  bool quiet = false;             // programmatic change: no notification
  bool hasTyped = false;          // spin field: text typed since the last set
  QString typed;
};

// Pointer handles are this token plus the system pointer number.
constexpr HPOINTER kPointerToken = 0x7F000000;

// A top-level window of the program, made from a dialog template.
class DialogWidget : public QWidget {
 public:
  explicit DialogWidget(HWND hwnd, Qt::WindowFlags flags);
  HWND hwnd;
  std::string dragged;  // the file of the drag over the window, "" for none

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void keyReleaseEvent(QKeyEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void closeEvent(QCloseEvent*) override;
  void moveEvent(QMoveEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void inputMethodEvent(QInputMethodEvent*) override;
  void dragEnterEvent(QDragEnterEvent*) override;
  void dragMoveEvent(QDragMoveEvent*) override;
  void dropEvent(QDropEvent*) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  bool event(QEvent*) override;
};

struct Win {
  HWND hwnd = 0;
  ULONG id = 0;
  PFNWP proc = nullptr;
  HWND owner = 0;
  const DlgTemplate* tmpl = nullptr;
  QPointer<DialogWidget> widget;
  std::map<ULONG, std::unique_ptr<Control>> controls;  // by id
  HPS surface = 0;         // the window's presentation space (WinGetPS), 0 until asked
  bool canvas = false;     // no controls: the window shows its surface
  bool modal = false;      // run by WinDlgBox / WinProcessDlg
  bool dismissed = false;
  bool initialising = false;
  bool hiddenByProgram = false;
  bool inPaint = false;
  RECTL paintRect{};       // the rectangle being painted, y upward
  QRect caretDirty;        // caret places to redraw since the last paint (Qt coordinates)
  ULONG result = 0;
  QEventLoop* loop = nullptr;
  QRect lastFrame;  // the frame at the last WM_MOVE (or when shown)
  QPointer<QScrollBar> bars[2];  // a canvas window's horizontal and vertical scroll bars, once asked for
  QPointer<QSizeGrip> grip;      // the resize handle of a window with a size border
  double zoom = 1.0;             // a canvas window's magnification (SetCanvasZoom)
};

// The size of a window as its procedure sees it: its pixels divided by its
// magnification, rounded up (the size of its presentation space).
QSize LogicalSize(const Win* w);

// Places a canvas window's scroll bars and size grip along its edges.
void PlaceScrollBars(Win* w);

// The registry.
Win* FindWin(HWND hwnd);
Win* WinOfWidget(const QWidget* top);
HWND NewHandle();
MRESULT CallProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Sends the message later, from the event loop (as a posted message).
void PostToProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Controls (pmwin_qt_controls.cpp).
void BuildControls(Win* w);
MRESULT ControlMessage(Win* w, Control* c, ULONG msg, MPARAM mp1, MPARAM mp2);
Control* FindControl(Win* w, ULONG id);
// The control of a control handle (from WinWindowFromID), with its dialog.
Control* ControlOfHandle(HWND hwnd, Win** dlg);
QWidget* ControlQWidget(Control* c);
HWND ControlHandle(Control* c);
ULONG ControlId(Control* c);
QString ControlTextOf(Control* c);
bool TypeIntoControl(Control* c, const QString& text);
bool PressControlWidget(Control* c);
bool EnterListItemOf(Control* c, int index);
void ForgetControls(Win* w);
// Fonts and symbol glyphs.
QFont QtFont(const platform::qt::FontSpec& want);
QColor ColorOf(uint32_t rgb);
// A picture of Symbol-encoded bytes in the symbol face, ink cropped.
QPixmap SymbolPixmap(const QByteArray& bytes, int pixelSize, const QColor& color);
// A bitmap resource (rows top first, RGB) as a QImage.
QImage ResourceImage(const BitmapResource* res);
const DlgTemplate* LookupTemplate(ULONG id);
const MenuTemplate* LookupMenu(ULONG id);
const BitmapResource* LookupBitmap(ULONG id);

// A one-bit platform bitmap as a black-on-white (by its colour table) image,
// rows top first.
QImage BitmapImage(HBITMAP hbm);

// Key strokes (pmwin_qt_keys.cpp): the WM_CHAR parameters of a key event;
// false when the event gives no message (the release of an auto-repeat).
bool TranslateKeyEvent(const QKeyEvent* e, MPARAM* mp1, MPARAM* mp2);
bool TranslateKey(int key, Qt::KeyboardModifiers mods, const QString& text, bool release, quint32 scan,
                  MPARAM* mp1, MPARAM* mp2);

// The code point of the character a key press types when it has no Latin-1
// byte (the text of one character above 0xFF, without Ctrl or Alt), else 0.
char32_t TypedCodePoint(const QKeyEvent* e);
// A key event to the key target of a window: WM_CHAR, and WM_UNICHAR when it
// types a character beyond Latin-1.
void DeliverKey(HWND target, const QKeyEvent* e);
// Text an input method commits: WM_CHAR for each Latin-1 character, WM_UNICHAR
// for each other one.
void DeliverText(HWND target, const QString& text);

// Screen coordinates: the height used to turn y upward into Qt's y downward.
int ScreenHeight();

// Standard services (pmwin_qt_std.cpp), installed in the backend.
ULONG QtMessageBox(HWND parent, HWND owner, PCSZ text, PCSZ caption, ULONG id, ULONG style);
HWND QtFileDlg(HWND parent, HWND owner, FILEDLG* fd);
BOOL QtPopupMenu(HWND parent, HWND owner, HWND menu, LONG x, LONG y, LONG item, ULONG fs);
BOOL QtOpenClipbrd(HAB);
BOOL QtEmptyClipbrd(HAB);
BOOL QtSetClipbrdData(HAB, ULONG data, ULONG fmt, ULONG info);
BOOL QtCloseClipbrd(HAB);
BOOL QtSetClipbrdMime(HAB, const char* type, const std::string& bytes);
BOOL QtQueryClipbrdMime(HAB, const char* type, std::string* bytes);
HPOINTER QtQuerySysPointer(HWND, LONG, BOOL);
BOOL QtSetPointer(HWND, HPOINTER);
void ForgetMenus();
void ResetStd();

}  // namespace wq
