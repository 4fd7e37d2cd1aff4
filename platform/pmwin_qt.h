// Qt side of the window layer: what the desktop shell and the window tests
// need beyond the classic calls of pmwin.h.
//
// The shell calls SetArgs and DisplayAvailable before WinInitialize and
// SetKeyWindow once its main dialog exists. The tests (the window layer's own
// and the shell's) use the hooks below to answer standard dialogs without
// showing them, to feed key strokes and mouse clicks through the real Qt
// widgets, and to look at what a window shows. Only Qt code includes this.
#pragma once

#include <QImage>
#include <QString>
#include <Qt>
#include <string>
#include <vector>

#include "platform/pmres.h"
#include "platform/pmtypes.h"

class QPainter;
class QRect;
class QWidget;

namespace platform::qt {

// Dialog units to pixels: 2 pixels a unit across and 2 up.
constexpr int kUnitX = 2;
constexpr int kUnitY = 2;
// Pixel size of a font of the given point size (96 dots per inch).
int PointsToPixels(int points);

// Program arguments handed to the QApplication that WinInitialize creates.
// The pointers must stay valid for the program's life (main's argv does).
void SetArgs(int argc, char** argv);

// True when a display can be reached: DISPLAY or WAYLAND_DISPLAY is set, or
// QT_QPA_PLATFORM names a platform (offscreen, for instance).
bool DisplayAvailable();

// The line WinInitialize prints on standard error, before it ends the
// process with status 1, when the display that the environment names cannot
// be opened (a DISPLAY naming no running server); Qt itself would abort.
// Without a line set, Qt's own messages and abort stand.
void SetNoDisplayMessage(const char* line);

// The window whose procedure receives every key typed in any window of the
// program (the main dialog). A modal dialog that runs above it receives the
// keys instead while it runs. 0 clears.
void SetKeyWindow(HWND hwnd);
HWND KeyWindow();
// True while WM_ACTIVATE reports an activation that the user gave from the
// keyboard (through the window manager, no mouse button down) rather than
// the program or a click.
bool KeyboardActivation();
// Keys typed into this window stay with it (its controls handle Tab, Space
// and Enter) instead of going to the key window; 0 ends it. It ends by
// itself when the window goes.
void KeepKeys(HWND hwnd);
HWND KeepingKeys();

// Extra dialog and menu templates, looked up before the shell's resources
// (FindDialogTemplate, FindMenuTemplate). The template must outlive its use.
void RegisterTemplate(const DlgTemplate* tmpl);
void RegisterMenuTemplate(const MenuTemplate* tmpl);
void RegisterBitmap(const BitmapResource* bmp);
void ClearRegistered();

// The Qt font a template font name stands for ("10.Helv Bold", "12.Tms Rmn",
// "System VIO"); "Symbol Set" gives the text family of the symbol glyph
// pictures' fallback. Exposed for the tests.
struct FontSpec {
  QString family;  // the installed family
  int points = 10;
  bool bold = false, italic = false, symbol = false;
};
FontSpec ParseFontName(const char* name, int defaultPoints = 10);

// Scroll bars of a canvas window: bar 0 along its bottom (horizontal), 1
// along its right edge (vertical), made on first use. A maximum of 0 hides
// the bar. A change by the user (the bar itself, or the mouse wheel over the
// window: vertical, with Shift horizontal) reaches the window procedure as
// WM_HSCROLL / WM_VSCROLL with the new position as the first parameter; a bar
// that appears or goes sends WM_SIZE, since the free area changed.
void SetScrollBar(HWND hwnd, int bar, int maximum, int page, int position);
// The part of a window that its shown scroll bars leave free (window
// coordinates, y upward): the whole window without bars.
RECTL CanvasRect(HWND hwnd);
// A canvas window shows its presentation space magnified zoom times (0.25 to
// 8; 1 at first). Its own coordinates (the presentation space, the caret,
// WinQueryWindowRect, CanvasRect, invalidation and the mouse messages) are in
// units of zoom pixels; the procedure hears of the new size (WM_SIZE).
void SetCanvasZoom(HWND hwnd, double zoom);
double CanvasZoom(HWND hwnd);
// Drags the bytes out of the window under their MIME types ("text/plain" as
// UTF-8) to whatever takes them, until the mouse button is let go; true when
// a program took them.
bool StartDrag(HWND hwnd, const std::vector<std::pair<std::string, std::string>>& offers);
int ScrollPosition(HWND hwnd, int bar);
// The caret's rectangle on the screen (Qt's global coordinates, y down);
// empty while no window shows a caret or it lies outside its window.
QRect CaretScreenRect();
bool ScrollBarShown(HWND hwnd, int bar);

// ---- test hooks -------------------------------------------------------------

// With auto answer on, message boxes, file dialogs, font dialogs and popup
// menus are not shown: message boxes are recorded in headless::Boxes (and
// passed to headless::OnMessageBox) and answered from headless::BoxAnswers
// (MBID_OK when empty); file dialogs record their title in
// headless::FileDlgTitles and take the path from headless::FileAnswers ("" or
// none cancels); font dialogs record their title in FontDlgTitles and take the
// family from FontAnswers ("" or none cancels); popup menus are recorded in
// Popups and choose the id at the front of MenuAnswers (0 or none: nothing),
// which reaches the owner as a command once events are processed.
void SetAutoAnswer(bool on);
// True once WinInitialize installed this layer in the core's dispatch.
bool BackendInstalled();
bool AutoAnswer();
extern std::vector<std::string> FontAnswers;
extern std::vector<std::string> FontDlgTitles;
struct PopupRecord { HWND menu, owner; LONG x, y; };
extern std::vector<PopupRecord> Popups;
extern std::vector<ULONG> MenuAnswers;

// Key phases for SendKey.
enum class KeyPhase { Press, Release, PressAndRelease };
// Delivers a key event (Qt key code, modifiers, the text it produces) to the
// focus widget of the window, through the same path a typed key takes.
bool SendKey(HWND hwnd, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {},
             KeyPhase phase = KeyPhase::PressAndRelease);
// Presses and releases mouse button 1 or 2 at (x, y) of the window, y upward
// from the window's bottom edge; the widget under the point receives it.
bool Click(HWND hwnd, int x, int y, int button = 1);
// Double-clicks at (x, y), y upward (list boxes: LN_ENTER).
bool DoubleClick(HWND hwnd, int x, int y);
// Clicks the control (push button, radio, toggle) as the user would.
bool PressControl(HWND dlg, ULONG id);
// Types text into a control (spin field, entry field) as the user would: the old text is
// replaced, the characters arrive as key strokes.
bool TypeText(HWND dlg, ULONG id, const QString& text);
// Selects item index of a list box and presses Enter on it.
bool EnterListItem(HWND dlg, ULONG id, int index);
// The text a control shows (buttons, texts, spin fields, the selected list item).
QString ControlText(HWND dlg, ULONG id);
bool ControlEnabled(HWND dlg, ULONG id);
// The Qt widget of a window or of one of its controls (nullptr if none).
QWidget* WidgetOf(HWND hwnd);
QWidget* ControlWidget(HWND dlg, ULONG id);
// The QMenu of a menu handle from WinLoadMenu (nullptr if none).
QWidget* MenuWidget(HWND menu);
// What the window's presentation space holds, as an image (black on white),
// rows top first; a null image when the window has none.
QImage SurfaceImage(HWND hwnd);
// The window as it is painted now (paints it, with the caret if on).
QImage WindowImage(HWND hwnd);
// Runs pending events (posted commands, paints, deferred deletions).
void ProcessEvents(int rounds = 3);
// Is the window a live window of the registry, and is it shown?
bool IsWindow(HWND hwnd);
bool IsVisible(HWND hwnd);
// Windows of the registry, oldest first.
std::vector<HWND> Windows();
// The caret: its window, whether it is on and its rectangle (left, bottom,
// right, top, exclusive, in window coordinates, y upward; clipped).
struct CaretState { HWND hwnd = 0; bool shown = false; RECTL rect{}; };
CaretState Caret();
// Number of WM_PAINT messages sent so far.
unsigned long PaintCount();
// Drawn by a canvas window's paint over its presentation space's image and
// under the caret (the smooth display), for the part of the window in
// region. The painter, the region and height (the window's) are in the
// window's own units, y down; an image drawn with it wants pixelScale
// pixels a unit (the screen's device pixel ratio times the zoom) to stay
// sharp. Null (the default) draws nothing more.
using OverlayPainter = void (*)(HWND hwnd, QPainter& painter, const QRect& region, int height, double pixelScale);
void SetOverlayPainter(OverlayPainter painter);

}  // namespace platform::qt
