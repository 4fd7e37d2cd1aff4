// The window half of the platform layer on Qt Widgets: application start and
// end, the window registry, dialogs made from templates and their window
// procedures, modal loops, positions in y-upward screen coordinates,
// activation, key and mouse messages, the window presentation space with its
// paint cycle, and the caret.
//
// Called by the shell (the calls of pmwin.h marked "window shell only") and,
// through the WinBackend installed by WinInitialize, by the core (dialogs,
// caret, invalidation, message boxes, file dialog, menus, clipboard).
// Controls live in pmwin_qt_controls.cpp, the standard dialogs, menus and the
// clipboard in pmwin_qt_std.cpp, the key table in pmwin_qt_keys.cpp.
#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QWheelEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/pmgpi.h"
#include "platform/pmwin_qt_internal.h"

namespace wq {
namespace {

constexpr HWND HWND_TOP = 3;
constexpr HWND HWND_BOTTOM = 4;

std::map<HWND, std::unique_ptr<Win>> gWins;
HWND gNextHandle = 0x10000;
HWND gKeyWindow = 0;
HWND gKeepKeys = 0;             // a window that keeps the keys typed into it (KeepKeys)
bool gKeyboardActivation = false;
std::vector<HWND> gModal;  // windows running a modal loop, innermost last
bool gAutoAnswer = false;
bool gOwnApp = false;
QApplication* gApp = nullptr;
int gDispatchDepth = 0;  // window procedures running, one inside another
int gLoopBase = 0;       // the dispatch depth at which the innermost modal loop runs
int gArgc = 1;
char gArg0[] = "vurk2";
char* gArgvDefault[] = {gArg0, nullptr};
char** gArgv = gArgvDefault;
unsigned long gPaintCount = 0;
std::vector<const DlgTemplate*> gTemplates;
std::vector<const MenuTemplate*> gMenus;
std::vector<const BitmapResource*> gBitmaps;
std::map<HPS, HDC> gTransientPS;  // presentation spaces of WinGetPS/WinGetScreenPS to release
const char* gNoDisplayLine = nullptr;

// Activations asked for by WinSetActiveWindow, so that a window can tell them
// from the user's own (only the user's selection sends WM_SETSELECTION).
struct Request { HWND hwnd; QElapsedTimer age; };
std::vector<Request> gRequests;
// Since one of the program's windows was last closed: the window manager then
// activates another one of its own accord (the one focused before), which is
// no choice of the user's.
QElapsedTimer gSinceClose;
constexpr qint64 kCloseActivationMs = 500;

// The caret: one for the program.
struct CaretRec {
  HWND hwnd = 0;
  LONG x = 0, y = 0, cx = 2, cy = 0;
  RECTL clip{};
  bool hasClip = false;
  bool shown = false;
  bool flash = false;
  bool phase = true;  // flashing: drawn in this half period
  QTimer* timer = nullptr;
} gCaret;

platform::qt::OverlayPainter gOverlayPainter = nullptr;

class AppFilter;
AppFilter* gFilter = nullptr;

bool Blocked(HWND hwnd);

// The window that receives typed keys: a window keeping its keys (KeepKeys)
// that no modal dialog blocks, else the innermost modal dialog, else the
// registered key window, else the window typed into.
HWND KeyTarget(HWND typedInto) {
  if (gKeepKeys && typedInto == gKeepKeys && !Blocked(typedInto)) return typedInto;
  for (auto it = gModal.rbegin(); it != gModal.rend(); ++it)
    if (FindWin(*it)) return *it;
  if (gKeyWindow && FindWin(gKeyWindow)) return gKeyWindow;
  return typedInto;
}

// A window is blocked while a modal dialog that it owns (directly or through
// other windows) runs: it takes no mouse input and no close request.
bool Blocked(HWND hwnd) {
  for (HWND m : gModal) {
    Win* w = FindWin(m);
    for (int guard = 0; w && w->owner && guard < 64; ++guard) {
      if (w->owner == hwnd) return true;
      w = FindWin(w->owner);
    }
  }
  return false;
}

bool Requested(HWND hwnd) {
  bool found = false;
  gRequests.erase(std::remove_if(gRequests.begin(), gRequests.end(),
                                 [&](const Request& r) {
                                   if (r.age.elapsed() > 2000) return true;
                                   if (r.hwnd == hwnd && !found) return found = true;
                                   return false;
                                 }),
                  gRequests.end());
  return found;
}

// Keys typed into a window other than the key target go to the target; so
// do mouse presses not at all to blocked windows.
class AppFilter : public QObject {
 public:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    switch (ev->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* wid = qobject_cast<QWidget*>(obj);
        if (!wid) return false;
        Win* w = WinOfWidget(wid->window());
        if (!w || wid == w->widget) return false;  // the dialog widget handles its own
        HWND target = KeyTarget(w->hwnd);
        if (target == w->hwnd) return false;  // a control of the target: native handling
        DeliverKey(target, static_cast<QKeyEvent*>(ev));
        return true;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel: {
        auto* wid = qobject_cast<QWidget*>(obj);
        if (!wid) return false;
        Win* w = WinOfWidget(wid->window());
        return w && Blocked(w->hwnd);
      }
      default:
        return false;
    }
  }
};

// A rectangle of a window's own coordinates (y down) in its widget's pixels:
// every pixel it touches at the window's magnification.
QRect ToPixels(const Win* w, const QRect& r) {
  if (w->zoom == 1.0 || r.isEmpty()) return r;
  const double z = w->zoom;
  const int x0 = int(std::floor(r.left() * z)), y0 = int(std::floor(r.top() * z));
  const int x1 = int(std::ceil((r.right() + 1) * z)), y1 = int(std::ceil((r.bottom() + 1) * z));
  return QRect(x0, y0, x1 - x0, y1 - y0);
}
// The widget's pixels in the window's own coordinates (y down): every unit
// they touch.
QRect FromPixels(const Win* w, const QRect& r) {
  if (w->zoom == 1.0 || r.isEmpty()) return r;
  const double z = w->zoom;
  const int x0 = int(std::floor(r.left() / z)), y0 = int(std::floor(r.top() / z));
  const int x1 = int(std::ceil((r.right() + 1) / z)), y1 = int(std::ceil((r.bottom() + 1) / z));
  return QRect(x0, y0, x1 - x0, y1 - y0);
}

// The caret in its window's own coordinates (y down), clipped.
QRect CaretLogicalRect(const Win* w) {
  const QSize s = LogicalSize(w);
  LONG x0 = gCaret.x, y0 = gCaret.y, x1 = gCaret.x + gCaret.cx, y1 = gCaret.y + gCaret.cy;
  if (gCaret.hasClip) {
    x0 = std::max(x0, gCaret.clip.xLeft), x1 = std::min(x1, gCaret.clip.xRight);
    y0 = std::max(y0, gCaret.clip.yBottom), y1 = std::min(y1, gCaret.clip.yTop);
  }
  if (x1 <= x0 || y1 <= y0) return {};
  return QRect(x0, s.height() - y1, x1 - x0, y1 - y0).intersected(QRect(QPoint(0, 0), s));
}

QRect CaretQtRect() {
  Win* w = FindWin(gCaret.hwnd);
  if (!w || !w->widget) return {};
  return ToPixels(w, CaretLogicalRect(w)).intersected(w->widget->rect());
}

// Asks for the caret's place to be drawn again; such a paint only copies the
// surface, without WM_PAINT (whose PlaceCursor would restart the flashing).
void UpdateCaret() {
  Win* w = FindWin(gCaret.hwnd);
  if (!w || !w->widget || w->inPaint) return;
  QRect r = CaretQtRect();
  if (r.isEmpty()) return;
  w->caretDirty |= r;
  w->widget->update(r);
}

void SyncHeadlessCaret() {
  headless::CaretShown = gCaret.shown ? 1 : 0;
  headless::CaretPos = POINTL{gCaret.x, gCaret.y};
  headless::CaretHeight = gCaret.cy;
}

void StartCaretTimer() {
  if (!gCaret.timer) {
    gCaret.timer = new QTimer(qApp);
    gCaret.timer->setInterval(500);
    QObject::connect(gCaret.timer, &QTimer::timeout, [] {
      gCaret.phase = !gCaret.phase;
      UpdateCaret();
    });
  }
  gCaret.phase = true;
  if (gCaret.shown && gCaret.flash) gCaret.timer->start();
  else gCaret.timer->stop();
}

void SurfaceChanged(void* user) {
  Win* w = FindWin((HWND)(uintptr_t)user);
  if (w && w->widget && !w->inPaint) w->widget->update();
}

HPS SurfaceOf(Win* w) {
  if (!w->surface && w->widget) {
    QSize s = LogicalSize(w);
    w->surface = platform::CreateSurfacePS(std::max(1, s.width()), std::max(1, s.height()), &SurfaceChanged,
                                           (void*)(uintptr_t)w->hwnd);
  }
  return w->surface;
}

HPS TransientPS() {
  HDC dc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
  SIZEL page{1, 1};
  HPS ps = GpiCreatePS(0, dc, &page, PU_PELS | GPIA_ASSOC);
  if (!ps) {
    DevCloseDC(dc);
    return 0;
  }
  gTransientPS[ps] = dc;
  return ps;
}

Qt::WindowFlags FlagsFor(const DlgTemplate* t, bool owned) {
  Qt::WindowFlags f = owned ? Qt::Dialog : Qt::Window;
  if (!(t->frame & FCF_TITLEBAR)) {
    f = Qt::Tool | Qt::FramelessWindowHint;  // no task entry for a window without a title
  } else {
    f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (t->frame & FCF_SYSMENU) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint;
  }
  return f;
}

void DestroyWin(HWND hwnd) {
  auto it = gWins.find(hwnd);
  if (it == gWins.end()) return;
  std::unique_ptr<Win> w = std::move(it->second);
  gWins.erase(it);
  if (w->loop) w->loop->exit();
  if (gCaret.hwnd == hwnd) {
    gCaret.hwnd = 0;
    gCaret.shown = false;
    if (gCaret.timer) gCaret.timer->stop();
    SyncHeadlessCaret();
  }
  if (gKeyWindow == hwnd) gKeyWindow = 0;
  if (gKeepKeys == hwnd) gKeepKeys = 0;
  gSinceClose.start();
  ForgetControls(w.get());
  if (w->surface) GpiDestroyPS(w->surface);
  if (w->widget) {
    w->widget->hide();
    w->widget->deleteLater();
  }
}

void DestroyAll() {
  while (!gWins.empty()) DestroyWin(gWins.rbegin()->first);
}

// Makes the dialog window of template id; sends WM_INITDLG and shows it
// unless the procedure hid or dismissed it. Returns 0 without a template.
HWND CreateDialog(HWND owner, PFNWP proc, ULONG id, void* params, bool modal) {
  if (!gApp && !qApp) return 0;
  const DlgTemplate* t = LookupTemplate(id);
  if (!t) return 0;
  Win* ownerWin = FindWin(owner);
  auto rec = std::make_unique<Win>();
  Win* w = rec.get();
  w->hwnd = NewHandle();
  w->id = id;
  w->proc = proc;
  w->owner = ownerWin ? owner : 0;
  w->tmpl = t;
  w->modal = modal;
  w->canvas = t->controls.empty();
  gWins[w->hwnd] = std::move(rec);

  auto* dw = new DialogWidget(w->hwnd, FlagsFor(t, ownerWin != nullptr));
  w->widget = dw;
  dw->setWindowTitle(QString::fromUtf8(t->title ? t->title : ""));
  platform::qt::FontSpec fs = platform::qt::ParseFontName(t->font ? t->font : "10.Helv");
  dw->setFont(QtFont(fs));
  QPalette pal = dw->palette();
  if (t->bg != RGBNONE) pal.setColor(QPalette::Window, ColorOf(t->bg));
  else if (w->canvas) pal.setColor(QPalette::Window, Qt::white);
  dw->setPalette(pal);
  dw->setAutoFillBackground(true);
  // A modeless window (a palette, the keys card, the equation window) opens
  // without taking the keyboard: the window manager would otherwise focus it.
  if (!modal) dw->setAttribute(Qt::WA_ShowWithoutActivating);
  int cw = std::max<LONG>(1, t->cx * platform::qt::kUnitX), ch = std::max<LONG>(1, t->cy * platform::qt::kUnitY);
  dw->resize(cw, ch);
  if (t->frame & FCF_SIZEBORDER) {
    // a handle in the lower right corner, for a window without a frame to drag
    w->grip = new QSizeGrip(dw);
    dw->setMinimumSize(64, 32);
    PlaceScrollBars(w);
  } else {
    dw->setFixedSize(cw, ch);  // a dialog keeps the size it is made with
  }
  dw->move(t->x * platform::qt::kUnitX, ScreenHeight() - t->y * platform::qt::kUnitY - ch);
  if (t->frame & FCF_ICON)
    if (const BitmapResource* icon = LookupBitmap(1)) dw->setWindowIcon(QIcon(QPixmap::fromImage(ResourceImage(icon))));
  BuildControls(w);
  // Where the windowing system places windows itself (Wayland ignores the
  // positions asked for), a window without an owner, such as the equation
  // window, is tied to the key window (the main dialog) as its owned windows
  // are: the compositor keeps it above the main dialog and beside it.
  Win* tiedTo = ownerWin;
  if (!tiedTo && QGuiApplication::platformName().startsWith("wayland")) tiedTo = FindWin(gKeyWindow);
  if (tiedTo && tiedTo->widget) {
    dw->winId();
    tiedTo->widget->winId();
    if (dw->windowHandle()) dw->windowHandle()->setTransientParent(tiedTo->widget->windowHandle());
  }

  HWND hwnd = w->hwnd;
  w->initialising = true;
  CallProc(hwnd, WM_INITDLG, 0, (MPARAM)params);
  w = FindWin(hwnd);
  if (!w) return 0;
  w->initialising = false;
  if (!w->dismissed && !w->hiddenByProgram && w->widget) w->widget->show();
  return hwnd;
}

// Shows and activates the dialog and runs its modal loop until WinDismissDlg;
// destroys it; returns its result.
ULONG RunModal(HWND hwnd) {
  Win* w = FindWin(hwnd);
  if (!w) return DID_ERROR;
  w->modal = true;
  if (!w->dismissed) {
    if (w->widget) w->widget->setAttribute(Qt::WA_ShowWithoutActivating, false);
    if (w->widget && !w->widget->isVisible()) w->widget->show();
    WinSetActiveWindow(HWND_DESKTOP, hwnd);  // a modal dialog starts active
    QEventLoop loop;
    w->loop = &loop;
    gModal.push_back(hwnd);
    const int outerBase = gLoopBase;
    gLoopBase = gDispatchDepth;  // events of this loop are done when dispatch falls back to here
    loop.exec();
    gLoopBase = outerBase;
    gModal.erase(std::remove(gModal.begin(), gModal.end(), hwnd), gModal.end());
    w = FindWin(hwnd);
    if (w) w->loop = nullptr;
  }
  ULONG result = w ? w->result : DID_ERROR;
  DestroyWin(hwnd);
  return result;
}

// ---- backend entries ----------------------------------------------------------

HWND BackendLoadDlg(HWND, HWND owner, PFNWP proc, HMODULE, ULONG id, void* params) {
  return CreateDialog(owner, proc, id, params, false);
}

// Ends a modal loop with the result; a modeless window is hidden and destroyed.
BOOL BackendDismissDlg(HWND hwnd, ULONG result) {
  Win* w = FindWin(hwnd);
  if (!w) return FALSE;
  w->result = result;
  w->dismissed = true;
  gSinceClose.start();
  if (w->widget) w->widget->hide();
  if (w->loop) w->loop->exit();
  else if (!w->modal) DestroyWin(hwnd);
  return TRUE;
}

BOOL BackendCreateCursor(HWND hwnd, LONG x, LONG y, LONG cx, LONG cy, ULONG fs, const RECTL* clip) {
  Win* w = FindWin(hwnd);
  if (!w) return FALSE;
  UpdateCaret();
  gCaret.hwnd = hwnd;
  gCaret.x = x, gCaret.y = y;
  gCaret.cx = cx > 0 ? cx : 2;
  gCaret.cy = cy > 0 ? cy : 1;
  gCaret.hasClip = clip != nullptr;
  if (clip) gCaret.clip = *clip;
  gCaret.flash = (fs & CURSOR_FLASH) != 0;
  gCaret.shown = false;  // a new caret starts hidden
  StartCaretTimer();
  SyncHeadlessCaret();
  return TRUE;
}

BOOL BackendShowCursor(HWND hwnd, BOOL show) {
  if (!hwnd || gCaret.hwnd != hwnd || !FindWin(hwnd)) return FALSE;
  UpdateCaret();
  gCaret.shown = show != FALSE;
  StartCaretTimer();
  UpdateCaret();
  SyncHeadlessCaret();
  return TRUE;
}

BOOL BackendDestroyCursor(HWND hwnd) {
  if (gCaret.hwnd != hwnd || !hwnd) return FALSE;
  UpdateCaret();
  gCaret.hwnd = 0;
  gCaret.shown = false;
  StartCaretTimer();
  SyncHeadlessCaret();
  return TRUE;
}

BOOL BackendInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL) {
  Win* w = FindWin(hwnd);
  if (!w || !w->widget) return FALSE;
  if (w->inPaint) return TRUE;
  if (!prcl) {
    w->widget->update();
  } else {
    int h = LogicalSize(w).height();
    w->widget->update(
        ToPixels(w, QRect(prcl->xLeft, h - prcl->yTop, prcl->xRight - prcl->xLeft, prcl->yTop - prcl->yBottom)));
  }
  return TRUE;
}

const WinBackend kBackend = {
    &QtMessageBox,   &BackendShowCursor, &BackendCreateCursor, &BackendDestroyCursor, &QtFileDlg,
    &BackendLoadDlg, &BackendDismissDlg, &QtPopupMenu,         &QtOpenClipbrd,        &QtEmptyClipbrd,
    &QtSetClipbrdData, &QtCloseClipbrd,  &QtQuerySysPointer,   &QtSetPointer,         &BackendInvalidateRect,
    &QtSetClipbrdMime, &QtQueryClipbrdMime,
};

// Qt's messages while the application object is made. Its fatal message (no
// platform could be opened) becomes the program's one line and exit status 1;
// the warnings before it ("could not connect to display") wait until the
// display is known to be there, and then go out as Qt would print them.
struct HeldMessage { QtMsgType type; QString text; };
std::vector<HeldMessage> gHeld;

void StartupMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", gNoDisplayLine);
    std::fflush(stderr);
    std::_Exit(1);
  }
  gHeld.push_back({type, text});
}

// Makes the application object; see SetNoDisplayMessage.
QApplication* MakeApplication() {
  if (!gNoDisplayLine) return new QApplication(gArgc, gArgv);
  gHeld.clear();
  QtMessageHandler previous = qInstallMessageHandler(StartupMessage);
  auto* app = new QApplication(gArgc, gArgv);
  qInstallMessageHandler(previous);
  for (const HeldMessage& m : gHeld) std::fprintf(stderr, "%s\n", qPrintable(m.text));
  gHeld.clear();
  return app;
}

}  // namespace

// ---- registry -----------------------------------------------------------------

Win* FindWin(HWND hwnd) {
  if (!hwnd) return nullptr;
  auto it = gWins.find(hwnd);
  return it == gWins.end() ? nullptr : it->second.get();
}

Win* WinOfWidget(const QWidget* top) {
  auto* dw = dynamic_cast<const DialogWidget*>(top);
  return dw ? FindWin(dw->hwnd) : nullptr;
}

HWND NewHandle() { return ++gNextHandle; }

QSize LogicalSize(const Win* w) {
  if (!w || !w->widget) return {};
  const QSize s = w->widget->size();
  if (w->zoom == 1.0) return s;
  return QSize(int(std::ceil(s.width() / w->zoom)), int(std::ceil(s.height() / w->zoom)));
}

// Hands a message to its window procedure. When the event the loop is
// handling is done with (dispatch back at the depth of the loop running),
// the dispatch-done hook runs: the editor brings its view up to date there.
MRESULT CallProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Win* w = FindWin(hwnd);
  if (!w) return 0;
  PFNWP proc = w->proc;
  ++gDispatchDepth;
  const MRESULT result = proc ? proc(hwnd, msg, mp1, mp2) : WinDefDlgProc(hwnd, msg, mp1, mp2);
  if (--gDispatchDepth == gLoopBase && DispatchDoneHook) DispatchDoneHook();
  return result;
}

void PostToProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (!qApp) return;
  QMetaObject::invokeMethod(qApp, [=] { CallProc(hwnd, msg, mp1, mp2); }, Qt::QueuedConnection);
}

int ScreenHeight() {
  QScreen* s = qApp ? QGuiApplication::primaryScreen() : nullptr;
  return s ? s->geometry().height() : 768;
}

const DlgTemplate* LookupTemplate(ULONG id) {
  for (auto it = gTemplates.rbegin(); it != gTemplates.rend(); ++it)
    if ((*it)->id == id) return *it;
  return FindDialogTemplate(id);
}
const MenuTemplate* LookupMenu(ULONG id) {
  for (auto it = gMenus.rbegin(); it != gMenus.rend(); ++it)
    if ((*it)->id == id) return *it;
  return FindMenuTemplate(id);
}
const BitmapResource* LookupBitmap(ULONG id) {
  for (auto it = gBitmaps.rbegin(); it != gBitmaps.rend(); ++it)
    if ((*it)->id == id) return *it;
  return FindBitmapResource(id);
}

// ---- the dialog widget --------------------------------------------------------

DialogWidget::DialogWidget(HWND h, Qt::WindowFlags flags) : QWidget(nullptr, flags), hwnd(h) {
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);  // the procedure decides (WM_DRAGFILE)
  setAttribute(Qt::WA_InputMethodEnabled, true);
  setAttribute(Qt::WA_KeyCompression, false);
}

// Key strokes that reach the window itself (or that its controls left alone)
// become WM_CHAR for the key target.
void DialogWidget::keyPressEvent(QKeyEvent* e) {
  DeliverKey(KeyTarget(hwnd), e);
  e->accept();
}
void DialogWidget::keyReleaseEvent(QKeyEvent* e) { keyPressEvent(e); }

// What an input method commits is typed; its preedit text is its own to show.
void DialogWidget::inputMethodEvent(QInputMethodEvent* e) {
  if (!e->commitString().isEmpty()) DeliverText(KeyTarget(hwnd), e->commitString());
  e->accept();
}

// The input method's window goes beside the caret.
QVariant DialogWidget::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (query == Qt::ImCursorRectangle) {
    QRect r = CaretQtRect();
    if (!r.isEmpty() && gCaret.hwnd == hwnd) return r;
  }
  if (query == Qt::ImEnabled) return true;
  return QWidget::inputMethodQuery(query);
}

namespace {
// A mouse event's point in the window's own coordinates, y upward (at a
// magnification, the unit under the pointer).
MPARAM MousePoint(HWND hwnd, const QMouseEvent* e) {
  const Win* w = FindWin(hwnd);
  const double z = w ? w->zoom : 1.0;
  const QPointF at = e->position() / z;
  const int x = int(std::floor(at.x())), y = int(std::floor(at.y()));
  const int h = w ? LogicalSize(w).height() : 0;
  return MPFROM2SHORT((USHORT)(SHORT)x, (USHORT)(SHORT)(h - 1 - y));
}
// The modifier keys held, as the mouse messages' second parameter.
MPARAM MouseKeys(const QMouseEvent* e) {
  USHORT keys = 0;
  if (e->modifiers() & Qt::ShiftModifier) keys |= KC_SHIFT;
  if (e->modifiers() & Qt::ControlModifier) keys |= KC_CTRL;
  if (e->modifiers() & Qt::AltModifier) keys |= KC_ALT;
  return MPFROM2SHORT(0, keys);
}
// The first local file a drag carries, "" for none.
std::string DraggedFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  for (const QUrl& u : data->urls())
    if (u.isLocalFile()) return u.toLocalFile().toStdString();
  return {};
}
}  // namespace

// A file dragged over the window is taken when its procedure says so and no
// modal dialog blocks the window; dropped, the procedure hears of it once the
// drop is over (the other program's drag has ended by then).
void DialogWidget::dragEnterEvent(QDragEnterEvent* e) {
  const std::string path = DraggedFile(e->mimeData());
  dragged = "";
  if (path.empty() || Blocked(hwnd) || !CallProc(hwnd, WM_DRAGFILE, MPARAM(path.c_str()), 0)) {
    e->ignore();
    return;
  }
  dragged = path;
  e->setDropAction(Qt::CopyAction);
  e->accept();
}
void DialogWidget::dragMoveEvent(QDragMoveEvent* e) {
  e->setDropAction(Qt::CopyAction);
  e->accept();
}
void DialogWidget::dropEvent(QDropEvent* e) {
  // The file as the drag's entry gave it: another program's data may no
  // longer be read while its drop is being handled.
  std::string path = DraggedFile(e->mimeData());
  if (path.empty()) path = dragged;
  dragged = "";
  if (path.empty() || Blocked(hwnd)) {
    e->ignore();
    return;
  }
  e->setDropAction(Qt::CopyAction);
  e->accept();
  const HWND to = hwnd;
  QTimer::singleShot(0, qApp, [to, path] { CallProc(to, WM_DROPFILE, MPARAM(path.c_str()), 0); });
}

// Mouse buttons 1 and 2 with the point in window coordinates, y upward.
void DialogWidget::mousePressEvent(QMouseEvent* e) {
  MPARAM mp1 = MousePoint(hwnd, e);
  if (e->button() == Qt::LeftButton) CallProc(hwnd, WM_BUTTON1DOWN, mp1, MouseKeys(e));
  else if (e->button() == Qt::RightButton) CallProc(hwnd, WM_BUTTON2DOWN, mp1, MouseKeys(e));
  e->accept();
}

void DialogWidget::mouseReleaseEvent(QMouseEvent* e) {
  MPARAM mp1 = MousePoint(hwnd, e);
  if (e->button() == Qt::LeftButton) CallProc(hwnd, WM_BUTTON1UP, mp1, MouseKeys(e));
  e->accept();
}

// A move with button 1 held (a drag), the point as for the buttons.
void DialogWidget::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton)) return;
  MPARAM mp1 = MousePoint(hwnd, e);
  CallProc(hwnd, WM_MOUSEMOVE, mp1, MouseKeys(e));
  e->accept();
}

// The frame's close request goes to the procedure, which decides.
void DialogWidget::closeEvent(QCloseEvent* e) {
  e->ignore();
  if (!Blocked(hwnd)) CallProc(hwnd, WM_CLOSE, 0, 0);
}

// A move of the frame, or a new frame around the window (a window manager
// adds its title bar after the window is shown, keeping the frame's corner and
// moving the window down in it): the procedure hears of it (WM_MOVE).
void DialogWidget::moveEvent(QMoveEvent*) {
  Win* w = FindWin(hwnd);
  if (!w || !isVisible()) return;
  QRect f = frameGeometry();
  if (f == w->lastFrame) return;
  w->lastFrame = f;
  CallProc(hwnd, WM_MOVE, 0, 0);
}

// A new size: the surface follows, the scroll bars move to the new edges and
// the procedure hears of it (WM_SIZE, new width and height in the second
// parameter, in its own units) once the window is made.
void DialogWidget::resizeEvent(QResizeEvent*) {
  Win* w = FindWin(hwnd);
  if (!w) return;
  const QSize s = LogicalSize(w);
  if (w->surface) platform::ResizeSurfacePS(w->surface, std::max(1, s.width()), std::max(1, s.height()));
  PlaceScrollBars(w);
  if (!w->initialising) CallProc(hwnd, WM_SIZE, 0, MPFROM2SHORT((USHORT)s.width(), (USHORT)s.height()));
}

// The wheel moves the vertical scroll bar (with Shift, or a sideways wheel,
// the horizontal one) by three lines a notch, when the window has them.
void DialogWidget::wheelEvent(QWheelEvent* e) {
  Win* w = FindWin(hwnd);
  QPoint steps = e->angleDelta() / 120;
  if (e->modifiers() & Qt::ShiftModifier) steps = QPoint(steps.y(), steps.x());
  bool used = false;
  for (int bar = 0; w && bar < 2; ++bar) {
    QScrollBar* sb = w->bars[bar];
    const int n = bar == 0 ? steps.x() : steps.y();
    if (!sb || !sb->isVisible() || n == 0) continue;
    sb->setValue(sb->value() - n * 3 * sb->singleStep());
    used = true;
  }
  if (used) e->accept();
  else QWidget::wheelEvent(e);
}

void PlaceScrollBars(Win* w) {
  if (!w || !w->widget) return;
  QWidget* q = w->widget;
  const int t = q->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  const bool h = w->bars[0] && !w->bars[0]->isHidden(), v = w->bars[1] && !w->bars[1]->isHidden();
  if (h) w->bars[0]->setGeometry(0, q->height() - t, q->width() - (v || w->grip ? t : 0), t);
  if (v) w->bars[1]->setGeometry(q->width() - t, 0, t, q->height() - (h || w->grip ? t : 0));
  if (w->grip) {
    const QSize g = w->grip->sizeHint();
    w->grip->setGeometry(q->width() - g.width(), q->height() - g.height(), g.width(), g.height());
    w->grip->raise();
  }
}

bool DialogWidget::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate) {
    bool gained = e->type() == QEvent::WindowActivate;
    bool requested = gained && Requested(hwnd);
    bool r = QWidget::event(e);
    const bool afterClose = gSinceClose.isValid() && gSinceClose.elapsed() < kCloseActivationMs;
    gKeyboardActivation = gained && !requested && !afterClose && QGuiApplication::mouseButtons() == Qt::NoButton;
    CallProc(hwnd, WM_ACTIVATE, gained ? 1 : 0, (MPARAM)hwnd);
    gKeyboardActivation = false;
    if (gained && !requested && FindWin(hwnd)) CallProc(hwnd, WM_SETSELECTION, 1, 0);
    return r;
  }
  if (e->type() == QEvent::Show) {
    if (Win* w = FindWin(hwnd)) w->lastFrame = frameGeometry();
  }
  return QWidget::event(e);
}

// A canvas window (no controls) paints through its procedure: WM_PAINT draws
// into the window's presentation space, which is then shown with the caret,
// magnified by the window's zoom (nearest pixel at whole factors, smoothed
// between them).
void DialogWidget::paintEvent(QPaintEvent* e) {
  Win* w = FindWin(hwnd);
  if (!w || !w->canvas) {
    QWidget::paintEvent(e);
    if (w && w->tmpl && w->tmpl->border != RGBNONE) {
      QPainter p(this);
      p.setPen(ColorOf(w->tmpl->border));
      p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    return;
  }
  const QRect r = FromPixels(w, e->rect());
  const int h = LogicalSize(w).height();
  const bool caretOnly = !w->caretDirty.isEmpty() && w->caretDirty.contains(e->rect());
  w->caretDirty = QRect();
  if (!caretOnly) {
    w->paintRect = RECTL{r.left(), h - 1 - r.bottom(), r.right() + 1, h - r.top()};
    w->inPaint = true;
    ++gPaintCount;
    CallProc(hwnd, WM_PAINT, 0, 0);
    w = FindWin(hwnd);
    if (!w) return;
    w->inPaint = false;
  }
  QPainter p(this);
  QImage img = w->surface ? BitmapImage(platform::BitmapOfPS(w->surface)) : QImage();
  if (img.isNull()) p.fillRect(rect(), Qt::white);
  const double z = w->zoom;
  p.save();
  if (z != 1.0) {
    p.scale(z, z);
    p.setRenderHint(QPainter::SmoothPixmapTransform, z != std::floor(z));
  }
  if (!img.isNull()) p.drawImage(0, 0, img);
  if (gOverlayPainter) gOverlayPainter(hwnd, p, r, h, devicePixelRatioF() * z);
  p.restore();
  // The caret is a solid dark bar: where it crosses ink (a fraction bar) it
  // stays one unbroken bar rather than leaving an inverted notch.
  if (gCaret.hwnd == hwnd && gCaret.shown && (gCaret.phase || !gCaret.flash)) p.fillRect(CaretQtRect(), Qt::black);
  // The template's border lies over the outermost pixels, darkening only:
  // ink that reaches the edge stays visible.
  if (w->tmpl && w->tmpl->border != RGBNONE) {
    p.setCompositionMode(QPainter::CompositionMode_Darken);
    p.setPen(ColorOf(w->tmpl->border));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

}  // namespace wq

using namespace wq;

// ---- application, queue, class ------------------------------------------------

HAB WinInitialize(ULONG) {
  if (!qApp) {
    if (!platform::qt::DisplayAvailable()) return 0;
    gApp = MakeApplication();
    gOwnApp = true;
  }
  QGuiApplication::setQuitOnLastWindowClosed(false);
  if (QStyle* s = QStyleFactory::create("Fusion")) QApplication::setStyle(s);
  if (!gFilter) {
    gFilter = new AppFilter;
    qApp->installEventFilter(gFilter);
  }
  WinSetBackend(&kBackend);
  // the renderer's paint requests take the paint presentation space and the
  // rectangle to repaint from this layer
  BeginPaintHook = [](HWND hwnd, RECTL* update) { return WinBeginPaint(hwnd, 0, update); };
  EndPaintHook = [](HPS hps) { WinEndPaint(hps); };
  return 0x0A0B;
}

BOOL WinTerminate(HAB) {
  DestroyAll();
  ForgetMenus();
  ResetStd();
  WinSetBackend(nullptr);
  BeginPaintHook = nullptr;
  EndPaintHook = nullptr;
  gModal.clear();
  gKeyWindow = 0;
  gKeepKeys = 0;
  gRequests.clear();
  for (auto& [ps, dc] : gTransientPS) GpiDestroyPS(ps), DevCloseDC(dc);
  gTransientPS.clear();
  if (qApp) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (gFilter) qApp->removeEventFilter(gFilter);
  }
  delete gFilter;
  gFilter = nullptr;
  if (gCaret.timer) {
    delete gCaret.timer;
    gCaret.timer = nullptr;
  }
  gCaret = CaretRec{};
  if (gOwnApp) {
    delete gApp;
    gApp = nullptr;
    gOwnApp = false;
  }
  return TRUE;
}

HMQ WinCreateMsgQueue(HAB hab, LONG) { return hab && qApp ? 0x0A0C : 0; }
BOOL WinDestroyMsgQueue(HMQ hmq) { return hmq ? TRUE : FALSE; }
BOOL WinRegisterClass(HAB, PCSZ pszClassName, PFNWP, ULONG, ULONG) { return pszClassName ? TRUE : FALSE; }

// ---- dialogs --------------------------------------------------------------------

ULONG WinDlgBox(HWND, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE, ULONG idDlg, void* pCreateParams) {
  HWND hwnd = CreateDialog(hwndOwner, pfnDlgProc, idDlg, pCreateParams, true);
  if (!hwnd) return DID_ERROR;
  return RunModal(hwnd);
}

ULONG WinProcessDlg(HWND hwndDlg) { return RunModal(hwndDlg); }

// The default handling of a dialog: Escape pressed in it asks it to close,
// as its frame's close button does (the procedure decides what closing means).
MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  const USHORT flags = SHORT1FROMMP(mp1);
  if (msg == WM_CHAR && (flags & KC_VIRTUALKEY) && !(flags & KC_KEYUP) && SHORT2FROMMP(mp2) == VK_ESC && FindWin(hwnd)) {
    PostToProc(hwnd, WM_CLOSE, 0, 0);
    return TRUE;
  }
  return 0;
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (FindWin(hwnd)) return CallProc(hwnd, msg, mp1, mp2);
  Win* dlg = nullptr;
  if (Control* c = ControlOfHandle(hwnd, &dlg)) return ControlMessage(dlg, c, msg, mp1, mp2);
  return 0;
}

MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Win* w = FindWin(hwndDlg);
  Control* c = w ? FindControl(w, idItem) : nullptr;
  return c ? ControlMessage(w, c, msg, mp1, mp2) : 0;
}

HWND WinWindowFromID(HWND hwndParent, ULONG id) {
  Win* w = FindWin(hwndParent);
  Control* c = w ? FindControl(w, id) : nullptr;
  return c ? ControlHandle(c) : 0;
}

// ---- positions and activation -------------------------------------------------

namespace {
// The frame a window manager puts around a titled window, learnt from the
// first such window it framed (none without a window manager).
QMargins gTitledFrame;

bool Titled(const QWidget* q) { return !(q->windowFlags() & Qt::FramelessWindowHint); }

// A window's frame on the screen. A titled window not framed yet (before it
// is first shown, the window manager has not framed it) is given the frame
// the window manager gave the others, so that it is placed by its frame
// from the start.
QRect FrameRect(QWidget* q) {
  const QRect f = q->frameGeometry(), g = q->geometry();
  if (f != g) {
    if (Titled(q)) gTitledFrame = QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                                           f.bottom() - g.bottom());
    return f;
  }
  if (!Titled(q) || q->isVisible()) return f;
  return QRect(f.topLeft(), g.size().grownBy(gTitledFrame));
}
}  // namespace

// Screen coordinates: origin at the lower left of the screen, y upward; a
// window's position is the lower-left corner of its frame.
BOOL WinQueryWindowPos(HWND hwnd, SWP* pswp) {
  if (!pswp) return FALSE;
  std::memset(pswp, 0, sizeof *pswp);
  if (hwnd == HWND_DESKTOP) {
    QScreen* s = qApp ? QGuiApplication::primaryScreen() : nullptr;
    pswp->cx = s ? s->geometry().width() : 1024;
    pswp->cy = ScreenHeight();
    pswp->fl = SWP_SHOW;
    pswp->hwnd = (ULONG)hwnd;
    return TRUE;
  }
  Win* w = FindWin(hwnd);
  if (!w || !w->widget) return FALSE;
  QRect f = FrameRect(w->widget);
  pswp->x = f.x();
  pswp->y = ScreenHeight() - (f.y() + f.height());
  pswp->cx = f.width();
  pswp->cy = f.height();
  pswp->fl = w->widget->isVisible() ? SWP_SHOW : SWP_HIDE;
  pswp->hwnd = (ULONG)hwnd;
  return TRUE;
}

BOOL WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
  Win* w = FindWin(hwnd);
  if (!w || !w->widget) return FALSE;
  QWidget* q = w->widget;
  QRect f = FrameRect(q);
  int mw = f.width() - q->width(), mh = f.height() - q->height();
  if (fl & SWP_SIZE) {
    const QSize want(std::max(1, cx - mw), std::max(1, cy - mh));
    if (q->minimumSize() == q->maximumSize()) q->setFixedSize(want);  // a fixed window's size is the program's to set
    else q->resize(want);
  }
  if (fl & SWP_MOVE) {
    // in 64 bits: a position from a damaged file may be any 32-bit value
    const long long fh = FrameRect(q).height();
    auto pixel = [](long long v) { return int(std::clamp<long long>(v, -(1 << 24), 1 << 24)); };
    QPoint at(pixel(x), pixel(ScreenHeight() - (long long)y - fh));
    // A native window not framed yet is placed by its inside: the frame it
    // will get is allowed for, so that the frame lands at the point.
    if (Titled(q) && q->testAttribute(Qt::WA_WState_Created) && q->frameGeometry() == q->geometry())
      at += QPoint(gTitledFrame.left(), gTitledFrame.top());
    q->move(at);
  }
  if ((fl & SWP_ZORDER) && hwndInsertBehind == HWND_BOTTOM) q->lower();
  else if ((fl & SWP_ZORDER) && hwndInsertBehind == HWND_TOP) q->raise();
  if (fl & SWP_HIDE) {
    w->hiddenByProgram = true;
    q->hide();
  }
  if (fl & SWP_SHOW) {
    w->hiddenByProgram = false;
    q->show();
  }
  if (fl & SWP_ACTIVATE) WinSetActiveWindow(HWND_DESKTOP, hwnd);
  return TRUE;
}

BOOL WinShowWindow(HWND hwnd, BOOL fShow) {
  Win* w = FindWin(hwnd);
  if (!w || !w->widget) return FALSE;
  w->hiddenByProgram = !fShow;
  if (fShow) w->widget->show();
  else w->widget->hide();
  return TRUE;
}

// Brings the window to the front and asks for the keyboard; a window manager
// may refuse, which the key forwarding makes up for.
BOOL WinSetActiveWindow(HWND, HWND hwnd) {
  // While a modal dialog runs above the window, the dialog takes the
  // activation instead and stays in front.
  if (Blocked(hwnd))
    for (auto it = gModal.rbegin(); it != gModal.rend(); ++it)
      if (FindWin(*it)) {
        hwnd = *it;
        break;
      }
  Win* w = FindWin(hwnd);
  if (!w || !w->widget) return FALSE;
  if (w->widget->isActiveWindow()) return TRUE;
  Request r{hwnd, {}};
  r.age.start();
  gRequests.push_back(r);
  if (QGuiApplication::platformName() != "offscreen") w->widget->raise();  // offscreen windows have no stacking
  w->widget->activateWindow();
  return TRUE;
}

// The drawing area of the window: (0, 0) to its width and height.
BOOL WinQueryWindowRect(HWND hwnd, RECTL* prclDest) {  // in the window's own units
  if (!prclDest) return FALSE;
  if (hwnd == HWND_DESKTOP) {
    SWP s;
    WinQueryWindowPos(HWND_DESKTOP, &s);
    *prclDest = RECTL{0, 0, s.cx, s.cy};
    return TRUE;
  }
  Win* w = FindWin(hwnd);
  if (!w || !w->widget) return FALSE;
  const QSize s = LogicalSize(w);
  *prclDest = RECTL{0, 0, s.width(), s.height()};
  return TRUE;
}

LONG WinQuerySysValue(HWND, LONG iSysValue) {
  SWP s;
  WinQueryWindowPos(HWND_DESKTOP, &s);
  if (iSysValue == SV_CXSCREEN) return s.cx;
  if (iSysValue == SV_CYSCREEN) return s.cy;
  return 0;
}

// ---- painting -------------------------------------------------------------------

HPS WinBeginPaint(HWND hwnd, HPS, RECTL* prclPaint) {
  Win* w = FindWin(hwnd);
  if (!w || !w->widget) return 0;
  HPS ps = SurfaceOf(w);
  const QSize s = LogicalSize(w);
  if (prclPaint) *prclPaint = w->inPaint ? w->paintRect : RECTL{0, 0, s.width(), s.height()};
  return ps;
}

BOOL WinEndPaint(HPS) { return TRUE; }
BOOL WinValidateRect(HWND hwnd, const RECTL*, BOOL) { return FindWin(hwnd) ? TRUE : FALSE; }

// The window presentation space of a canvas window, made once and kept; for
// any other window a scratch presentation space that WinReleasePS frees.
HPS WinGetPS(HWND hwnd) {
  Win* w = FindWin(hwnd);
  if (w && w->canvas) return SurfaceOf(w);
  return TransientPS();
}

BOOL WinReleasePS(HPS hps) {
  auto it = gTransientPS.find(hps);
  if (it == gTransientPS.end()) return TRUE;
  GpiDestroyPS(it->first);
  DevCloseDC(it->second);
  gTransientPS.erase(it);
  return TRUE;
}

HPS WinGetScreenPS(HWND) { return TransientPS(); }
HDC WinOpenWindowDC(HWND hwnd) { return FindWin(hwnd) ? (HDC)(0x7E000000u | (hwnd & 0xFFFFFF)) : 0; }

// ---- process, task list ---------------------------------------------------------

BOOL WinQueryWindowProcess(HWND, PID* ppid, ULONG* ptid) {
  if (ppid) *ppid = (PID)getpid();
  if (ptid) *ptid = 1;
  return TRUE;
}

// The task entry: the desktop groups the program's windows under its desktop
// file and shows the entry's title as the window's icon name. The title is not
// made the application display name, which Qt would append to every window's
// title bar, palettes included.
HSWITCH WinAddSwitchEntry(const SWCNTRL* pswctl) {
  if (!pswctl || !qApp) return 0;
  QGuiApplication::setDesktopFileName(QStringLiteral("vurk2"));
  if (QWidget* w = platform::qt::WidgetOf(pswctl->hwnd)) w->window()->setWindowIconText(QString::fromUtf8(pswctl->szSwtitle));
  return 0x0A0D;
}

ULONG WinRemoveSwitchEntry(HSWITCH hsw) { return hsw ? 0 : 1; }

// ---- Qt-side services -------------------------------------------------------------

namespace platform::qt {

QRect CaretScreenRect() {
  wq::Win* w = wq::FindWin(wq::gCaret.hwnd);
  QRect r = wq::CaretQtRect();
  if (!w || !w->widget || r.isEmpty()) return {};
  return QRect(w->widget->mapToGlobal(r.topLeft()), r.size());
}

int PointsToPixels(int points) { return (points * 4 + 1) / 3; }

void SetScrollBar(HWND hwnd, int bar, int maximum, int page, int position) {
  Win* w = FindWin(hwnd);
  if (!w || !w->widget || bar < 0 || bar > 1) return;
  QScrollBar* sb = w->bars[bar];
  const bool wasShown = sb && !sb->isHidden();
  if (!sb) {
    if (maximum <= 0) return;
    w->bars[bar] = sb = new QScrollBar(bar == 0 ? Qt::Horizontal : Qt::Vertical, w->widget);
    sb->setFocusPolicy(Qt::NoFocus);
    sb->setAccessibleName(bar == 0 ? "Scroll the formula sideways" : "Scroll the formula up and down");
    QObject::connect(sb, &QScrollBar::valueChanged, [hwnd, bar](int value) {
      Win* ww = FindWin(hwnd);
      if (ww && !ww->bars[bar]->signalsBlocked()) CallProc(hwnd, bar == 0 ? WM_HSCROLL : WM_VSCROLL, (MPARAM)value, 0);
    });
  }
  {
    const QSignalBlocker quiet(sb);  // the program's own settings are not reported back
    sb->setRange(0, std::max(0, maximum));
    sb->setPageStep(std::max(1, page));
    sb->setSingleStep(std::max(1, page / 10));
    sb->setValue(std::clamp(position, 0, std::max(0, maximum)));
  }
  const bool show = maximum > 0;
  sb->setVisible(show);
  PlaceScrollBars(w);
  if (show != wasShown) PostToProc(hwnd, WM_SIZE, 0, MPFROM2SHORT((USHORT)w->widget->width(), (USHORT)w->widget->height()));
}

RECTL CanvasRect(HWND hwnd) {
  Win* w = FindWin(hwnd);
  if (!w || !w->widget) return RECTL{0, 0, 0, 0};
  QWidget* q = w->widget;
  const QSize s = LogicalSize(w);
  RECTL r{0, 0, s.width(), s.height()};
  const int t = q->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // the units a bar covers, wholly or in part
  const LONG bar = LONG(std::ceil(t / w->zoom));
  if (w->bars[0] && !w->bars[0]->isHidden()) r.yBottom = bar;
  if (w->bars[1] && !w->bars[1]->isHidden()) r.xRight = std::max<LONG>(0, r.xRight - bar);
  return r;
}

void SetCanvasZoom(HWND hwnd, double zoom) {
  Win* w = FindWin(hwnd);
  if (!w || !w->widget || !(zoom > 0) || zoom == w->zoom) return;
  w->zoom = std::clamp(zoom, 0.25, 8.0);
  const QSize s = LogicalSize(w);
  if (w->surface) platform::ResizeSurfacePS(w->surface, std::max(1, s.width()), std::max(1, s.height()));
  CallProc(hwnd, WM_SIZE, 0, MPFROM2SHORT((USHORT)s.width(), (USHORT)s.height()));
  if ((w = FindWin(hwnd)) && w->widget) w->widget->update();
}

bool StartDrag(HWND hwnd, const std::vector<std::pair<std::string, std::string>>& offers) {
  Win* w = FindWin(hwnd);
  if (!w || !w->widget || offers.empty()) return false;
  auto* data = new QMimeData;
  for (const auto& [type, bytes] : offers)
    data->setData(QString::fromStdString(type), QByteArray(bytes.data(), int(bytes.size())));
  // The other program reads the data once the drop is over: the drag (which
  // owns it) outlives its loop by half a minute, or goes with its window.
  auto* drag = new QDrag(w->widget);
  drag->setMimeData(data);
  const bool taken = drag->exec(Qt::CopyAction) == Qt::CopyAction;
  QTimer::singleShot(30000, drag, &QObject::deleteLater);
  return taken;
}

double CanvasZoom(HWND hwnd) {
  Win* w = FindWin(hwnd);
  return w ? w->zoom : 1.0;
}

int ScrollPosition(HWND hwnd, int bar) {
  Win* w = FindWin(hwnd);
  return w && bar >= 0 && bar < 2 && w->bars[bar] ? w->bars[bar]->value() : 0;
}

bool ScrollBarShown(HWND hwnd, int bar) {
  Win* w = FindWin(hwnd);
  return w && bar >= 0 && bar < 2 && w->bars[bar] && !w->bars[bar]->isHidden();
}

void SetArgs(int argc, char** argv) {
  if (argc > 0 && argv) {
    gArgc = argc;
    gArgv = argv;
  }
}

bool DisplayAvailable() {
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* s = std::getenv(v);
    if (s && *s) return true;
  }
  return false;
}

void SetNoDisplayMessage(const char* line) { gNoDisplayLine = line; }

void SetKeyWindow(HWND hwnd) { gKeyWindow = hwnd; }
bool KeyboardActivation() { return gKeyboardActivation; }
void KeepKeys(HWND hwnd) { gKeepKeys = hwnd; }
HWND KeepingKeys() { return gKeepKeys; }
HWND KeyWindow() { return gKeyWindow; }

void RegisterTemplate(const DlgTemplate* tmpl) {
  if (tmpl) gTemplates.push_back(tmpl);
}
void RegisterMenuTemplate(const MenuTemplate* tmpl) {
  if (tmpl) gMenus.push_back(tmpl);
}
void RegisterBitmap(const BitmapResource* bmp) {
  if (bmp) gBitmaps.push_back(bmp);
}
void ClearRegistered() {
  gTemplates.clear();
  gMenus.clear();
  gBitmaps.clear();
}

void SetAutoAnswer(bool on) { gAutoAnswer = on; }
void SetOverlayPainter(OverlayPainter painter) { gOverlayPainter = painter; }
bool AutoAnswer() { return gAutoAnswer; }

bool BackendInstalled() { return WinQuerySysPointer(HWND_DESKTOP, SPTR_ARROW, FALSE) == kPointerToken + SPTR_ARROW; }

QWidget* WidgetOf(HWND hwnd) {
  Win* w = FindWin(hwnd);
  return w ? w->widget.data() : nullptr;
}

QWidget* ControlWidget(HWND dlg, ULONG id) {
  Win* w = FindWin(dlg);
  Control* c = w ? FindControl(w, id) : nullptr;
  return c ? ControlQWidget(c) : nullptr;
}

bool SendKey(HWND hwnd, int key, Qt::KeyboardModifiers mods, const QString& text, KeyPhase phase) {
  Win* w = FindWin(hwnd);
  if (!w || !w->widget) return false;
  QWidget* target = w->widget->focusWidget();
  if (!target || target->window() != w->widget) target = w->widget;
  QPointer<QWidget> guard(target);
  if (phase != KeyPhase::Release) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
  }
  if (phase != KeyPhase::Press && guard) {
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(guard, &release);
  }
  return true;
}

static bool SendMouse(HWND hwnd, int x, int y, int button, bool doubleClick) {
  Win* w = FindWin(hwnd);
  if (!w || !w->widget) return false;
  QWidget* top = w->widget;
  QPoint p(x, top->height() - 1 - y);
  QWidget* child = top->childAt(p);
  QPointer<QWidget> target = child ? child : top;
  Qt::MouseButton b = button == 2 ? Qt::RightButton : Qt::LeftButton;
  QPointF local = target->mapFrom(top, p);
  QPointF global = top->mapToGlobal(p);
  auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
    if (!target) return;
    QMouseEvent e(type, local, local, global, b, held, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
  };
  send(QEvent::MouseButtonPress, b);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  if (doubleClick) {
    send(QEvent::MouseButtonDblClick, b);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
  }
  return true;
}

bool Click(HWND hwnd, int x, int y, int button) { return SendMouse(hwnd, x, y, button, false); }
bool DoubleClick(HWND hwnd, int x, int y) { return SendMouse(hwnd, x, y, 1, true); }

bool PressControl(HWND dlg, ULONG id) {
  Win* w = FindWin(dlg);
  Control* c = w ? FindControl(w, id) : nullptr;
  return c && PressControlWidget(c);
}

bool TypeText(HWND dlg, ULONG id, const QString& text) {
  Win* w = FindWin(dlg);
  Control* c = w ? FindControl(w, id) : nullptr;
  return c && TypeIntoControl(c, text);
}

bool EnterListItem(HWND dlg, ULONG id, int index) {
  Win* w = FindWin(dlg);
  Control* c = w ? FindControl(w, id) : nullptr;
  return c && EnterListItemOf(c, index);
}

QString ControlText(HWND dlg, ULONG id) {
  Win* w = FindWin(dlg);
  Control* c = w ? FindControl(w, id) : nullptr;
  return c ? ControlTextOf(c) : QString();
}

bool ControlEnabled(HWND dlg, ULONG id) {
  QWidget* q = ControlWidget(dlg, id);
  return q && q->isEnabled();
}

QImage SurfaceImage(HWND hwnd) {
  Win* w = FindWin(hwnd);
  if (!w || !w->surface) return QImage();
  return BitmapImage(platform::BitmapOfPS(w->surface));
}

QImage WindowImage(HWND hwnd) {
  Win* w = FindWin(hwnd);
  if (!w || !w->widget) return QImage();
  return w->widget->grab().toImage();
}

void ProcessEvents(int rounds) {
  if (!qApp) return;
  for (int i = 0; i < rounds; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

bool IsWindow(HWND hwnd) { return FindWin(hwnd) != nullptr; }
bool IsVisible(HWND hwnd) {
  Win* w = FindWin(hwnd);
  return w && w->widget && w->widget->isVisible();
}

std::vector<HWND> Windows() {
  std::vector<HWND> v;
  for (auto& [h, w] : gWins) v.push_back(h);
  return v;
}

CaretState Caret() {
  CaretState s;
  s.hwnd = gCaret.hwnd;
  s.shown = gCaret.shown;
  Win* w = FindWin(gCaret.hwnd);
  QRect r = w && w->widget ? CaretLogicalRect(w) : QRect();
  if (!r.isEmpty()) {
    int h = LogicalSize(w).height();
    s.rect = RECTL{r.left(), h - 1 - r.bottom(), r.right() + 1, h - r.top()};
  }
  return s;
}

unsigned long PaintCount() { return gPaintCount; }

}  // namespace platform::qt
