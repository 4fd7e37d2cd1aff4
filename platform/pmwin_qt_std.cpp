// Standard services of the window layer on Qt: message boxes, the file and
// font dialogs, the popup menu from its template, the clipboard, the mouse
// pointer, bitmaps from the resources and the test answers that stand in for
// the dialogs when auto answer is on.
//
// Message boxes, the file dialog, the popup menu, the clipboard and the
// pointer are reached through the WinBackend of pmwin_qt.cpp (the core calls
// them); WinLoadMenu, WinFontDlg and GpiLoadBitmap are called by the shell.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "platform/pmgpi.h"
#include "platform/pmwin_qt_internal.h"

namespace wq {
QWidget* MenuOfHandle(HWND menu);
}
namespace platform::qt {
QWidget* MenuWidget(HWND menu) { return wq::MenuOfHandle(menu); }
std::vector<std::string> FontAnswers;
std::vector<std::string> FontDlgTitles;
std::vector<PopupRecord> Popups;
std::vector<ULONG> MenuAnswers;
}  // namespace platform::qt

namespace wq {
namespace {

constexpr USHORT CMDSRC_MENU = 2;
constexpr ULONG MBID_ABORT = 3, MBID_RETRY = 4, MBID_IGNORE = 5, MBID_ENTER = 9;

struct MenuRec {
  std::unique_ptr<QMenu> menu;
  HWND owner = 0;
};
std::map<HWND, MenuRec> gMenus;
bool gClipOpen = false;
HBITMAP gClipBitmap = 0;  // the clipboard owns the bitmap put on it
QImage gClipImage;        // its picture
std::vector<std::pair<QString, QByteArray>> gClipMime;  // the other types offered, in order
bool gWaitPointer = false;

QWidget* OwnerWidget(HWND owner) {
  Win* w = FindWin(owner);
  return w ? w->widget.data() : nullptr;
}

template <typename T>
bool PopFront(std::vector<T>& v, T* out) {
  if (v.empty()) return false;
  *out = v.front();
  v.erase(v.begin());
  return true;
}

QString MenuText(const char* s) {
  QString t = QString::fromUtf8(s ? s : "");
  t.replace("&", "&&");
  t.replace("~", "&");
  return t;
}

void FillMenu(QMenu* m, const std::vector<MenuEntry>& entries, HWND menu) {
  // Entries the program cannot carry out now are greyed, and entries whose
  // text changes (the recent files) are named anew, each time the menu opens.
  QObject::connect(m, &QMenu::aboutToShow, m, [m] {
    for (QAction* a : m->actions()) {
      if (!a->data().isValid()) continue;
      const ULONG id = a->data().toUInt();
      std::string text;
      if (MenuItemTextHook && MenuItemTextHook(id, &text)) {
        a->setVisible(!text.empty());
        a->setText(MenuText(text.c_str()));
      }
      if (MenuItemEnabledHook) a->setEnabled(MenuItemEnabledHook(id));
    }
  });
  for (const MenuEntry& e : entries) {
    if (!e.text) {
      m->addSeparator();
    } else if (!e.sub.empty()) {
      FillMenu(m->addMenu(MenuText(e.text)), e.sub, menu);
    } else {
      QAction* a = m->addAction(MenuText(e.text));
      const ULONG id = e.id;
      a->setData(QVariant::fromValue((uint)id));
      QObject::connect(a, &QAction::triggered, [menu, id] {
        auto it = gMenus.find(menu);
        if (it != gMenus.end())
          PostToProc(it->second.owner, WM_COMMAND, MPFROM2SHORT((USHORT)id, 1), MPFROM2SHORT(CMDSRC_MENU, 0));
      });
    }
  }
}

// Copies the text into the buffer in the system's encoding, cut short when
// it does not fit; false when it was cut.
bool CopyOut(const QString& s, char* buf, size_t size) {
  if (!buf || !size) return false;
  QByteArray b = s.toLocal8Bit();
  size_t n = std::min(size - 1, (size_t)b.size());
  std::memcpy(buf, b.constData(), n);
  buf[n] = 0;
  return n == (size_t)b.size();
}

// A chosen path is taken whole or not at all: one longer than the system
// takes is refused with a box rather than cut into another file's name.
void TakePath(HWND owner, const QString& path, FILEDLG* fd) {
  if (CopyOut(path, fd->szFullFile, sizeof fd->szFullFile)) {
    fd->lReturn = DID_OK;
    return;
  }
  fd->szFullFile[0] = 0;
  fd->lReturn = DID_CANCEL;
  const std::string text = "The file name is longer than the system takes (" +
                           std::to_string(sizeof fd->szFullFile - 1) + " bytes):\n" + path.toStdString();
  QtMessageBox(HWND_DESKTOP, owner, text.c_str(), "Save Error:", 0, MB_OK | MB_ICONHAND);
}

struct Choice { QMessageBox::StandardButton button; ULONG id; };

// The buttons of a message-box style and the answers they give.
std::vector<Choice> ChoicesFor(ULONG buttons) {
  switch (buttons) {
    case 1: return {{QMessageBox::Ok, MBID_OK}, {QMessageBox::Cancel, MBID_CANCEL}};
    case 2: return {{QMessageBox::Retry, MBID_RETRY}, {QMessageBox::Cancel, MBID_CANCEL}};
    case 3: return {{QMessageBox::Abort, MBID_ABORT}, {QMessageBox::Retry, MBID_RETRY}, {QMessageBox::Ignore, MBID_IGNORE}};
    case 4: return {{QMessageBox::Yes, MBID_YES}, {QMessageBox::No, MBID_NO}};
    case 5: return {{QMessageBox::Yes, MBID_YES}, {QMessageBox::No, MBID_NO}, {QMessageBox::Cancel, MBID_CANCEL}};
    case 6: return {{QMessageBox::Cancel, MBID_CANCEL}};
    case 7: return {{QMessageBox::Ok, MBID_ENTER}};
    case 8: return {{QMessageBox::Ok, MBID_ENTER}, {QMessageBox::Cancel, MBID_CANCEL}};
    default: return {{QMessageBox::Ok, MBID_OK}};
  }
}

}  // namespace

// ---- message boxes ------------------------------------------------------------------

// A message box with the style's buttons (MB_OK ... MB_ENTERCANCEL in the low
// four bits) and icon (question, warning, information, error); the answer as
// an MBID_* value.
ULONG QtMessageBox(HWND, HWND owner, PCSZ text, PCSZ caption, ULONG, ULONG style) {
  if (platform::qt::AutoAnswer() || !qApp) {
    headless::Box box{caption ? caption : "", text ? text : "", style};
    headless::Boxes.push_back(box);
    if (headless::OnMessageBox) headless::OnMessageBox(box);
    ULONG answer = MBID_OK;
    PopFront(headless::BoxAnswers, &answer);
    return answer;
  }
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (style & 0xF0) {
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
    case MB_INFORMATION: icon = QMessageBox::Information; break;
    case MB_ICONHAND: icon = QMessageBox::Critical; break;
    default: break;
  }
  QMessageBox box(icon, QString::fromUtf8(caption ? caption : ""), QString::fromUtf8(text ? text : ""),
                  QMessageBox::NoButton, OwnerWidget(owner));
  const std::vector<Choice> choices = ChoicesFor(style & 0x0F);
  QMessageBox::StandardButtons all;
  for (const Choice& c : choices) all |= c.button;
  box.setStandardButtons(all);
  if ((style & 0x0F) == 7 || (style & 0x0F) == 8) box.button(QMessageBox::Ok)->setText("Enter");
  box.setDefaultButton(choices.front().button);
  if (style & MB_SYSTEMMODAL) box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (const Choice& c : choices)
    if (clicked && clicked == box.button(c.button)) return c.id;
  // closed by the frame: the cancelling answer when there is one
  for (const Choice& c : choices)
    if (c.id == MBID_CANCEL || c.id == MBID_NO) return c.id;
  return choices.front().id;
}

// ---- file and font dialogs ---------------------------------------------------------

// Save-as or open, centred on the owner, titled from the record; the full
// path goes to szFullFile and DID_OK / DID_CANCEL to lReturn.
HWND QtFileDlg(HWND, HWND owner, FILEDLG* fd) {
  if (!fd) return 0;
  QString title = QString::fromUtf8(fd->pszTitle ? fd->pszTitle : "");
  bool save = (fd->fl & FDS_SAVEAS_DIALOG) != 0;
  // "Description (*.ext)": the filter, and .ext for a name saved without one.
  const QString filter = QString::fromUtf8(fd->pszIType ? fd->pszIType : "");
  QString suffix;
  const int star = filter.lastIndexOf(QStringLiteral("*."));
  if (save && star >= 0) suffix = filter.mid(star + 1).section(QLatin1Char(')'), 0, 0);
  auto withSuffix = [&](QString path) {
    if (!suffix.isEmpty() && !QFileInfo(path).fileName().contains(QLatin1Char('.'))) path += suffix;
    return path;
  };
  if (platform::qt::AutoAnswer() || !qApp) {
    headless::FileDlgTitles.push_back(title.toStdString());
    std::string path;
    PopFront(headless::FileAnswers, &path);
    if (path.empty()) fd->lReturn = DID_CANCEL;
    else TakePath(owner, withSuffix(QString::fromStdString(path)), fd);
    return owner ? owner : 1;
  }
  QFileDialog dlg(OwnerWidget(owner), title);
  dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (fd->pszOKButton && *fd->pszOKButton) dlg.setLabelText(QFileDialog::Accept, QString::fromUtf8(fd->pszOKButton));
  if (fd->szFullFile[0]) dlg.selectFile(QString::fromLocal8Bit(fd->szFullFile));
  if (!filter.isEmpty()) dlg.setNameFilters({filter, QStringLiteral("All files (*)")});
  if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
    TakePath(owner, withSuffix(dlg.selectedFiles().first()), fd);
  } else {
    fd->lReturn = DID_CANCEL;
  }
  return owner ? owner : 1;
}

}  // namespace wq

using namespace wq;

// A dialog listing the outline (scalable) font families of the machine, with
// a preview line; the chosen family goes to pszFamilyname and DID_OK /
// DID_CANCEL to lReturn.
HWND WinFontDlg(HWND, HWND hwndOwner, FONTDLG* pfntd) {
  if (!pfntd) return 0;
  QString title = QString::fromUtf8(pfntd->pszTitle ? pfntd->pszTitle : "");
  QString chosen;
  if (platform::qt::AutoAnswer() || !qApp) {
    platform::qt::FontDlgTitles.push_back(title.toStdString());
    std::string family;
    PopFront(platform::qt::FontAnswers, &family);
    chosen = QString::fromStdString(family);
  } else {
    QDialog dlg(OwnerWidget(hwndOwner));
    dlg.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dlg);
    auto* list = new QListWidget(&dlg);
    QString current = pfntd->pszFamilyname ? QString::fromLocal8Bit(pfntd->pszFamilyname) : QString();
    for (const QString& f : QFontDatabase::families()) {
      if (!QFontDatabase::isSmoothlyScalable(f) || QFontDatabase::isPrivateFamily(f)) continue;
      list->addItem(f);
      if (f.compare(current, Qt::CaseInsensitive) == 0) list->setCurrentRow(list->count() - 1);
    }
    auto* preview = new QLabel(QString::fromUtf8(pfntd->pszPreview ? pfntd->pszPreview : ""), &dlg);
    preview->setMinimumHeight(60);
    preview->setAlignment(Qt::AlignCenter);
    int px = platform::qt::PointsToPixels(pfntd->fxPointSize > 0 ? (pfntd->fxPointSize >> 16) : 24);
    auto showPreview = [&] {
      QFont f(list->currentItem() ? list->currentItem()->text() : QString());
      f.setPixelSize(std::max(6, px));
      preview->setFont(f);
    };
    QObject::connect(list, &QListWidget::currentRowChanged, showPreview);
    showPreview();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dlg, &QDialog::accept);
    layout->addWidget(list);
    layout->addWidget(preview);
    layout->addWidget(buttons);
    dlg.resize(360, 420);
    if (dlg.exec() == QDialog::Accepted && list->currentItem()) chosen = list->currentItem()->text();
  }
  if (chosen.isEmpty()) {
    pfntd->lReturn = DID_CANCEL;
  } else {
    CopyOut(chosen, pfntd->pszFamilyname, pfntd->usFamilyBufLen);
    CopyOut(chosen, pfntd->fAttrs.szFacename, FACESIZE);
    pfntd->lReturn = DID_OK;
  }
  return hwndOwner ? hwndOwner : 1;
}

// ---- menus --------------------------------------------------------------------------

// A popup menu from the menu template: "~" marks mnemonics, entries without
// text are separators, entries with a list are submenus.
HWND WinLoadMenu(HWND, HMODULE, ULONG idMenu) {
  const MenuTemplate* t = LookupMenu(idMenu);
  if (!t || !qApp) return 0;
  HWND h = NewHandle();
  MenuRec& r = gMenus[h];
  r.menu = std::make_unique<QMenu>();
  FillMenu(r.menu.get(), t->entries, h);
  return h;
}

namespace wq {

// Opens the menu with its top-left corner at the screen point (y upward);
// the chosen entry reaches the owner as WM_COMMAND (id, 1), posted.
BOOL QtPopupMenu(HWND, HWND owner, HWND menu, LONG x, LONG y, LONG, ULONG) {
  auto it = gMenus.find(menu);
  if (it == gMenus.end() || !it->second.menu) return FALSE;
  it->second.owner = owner;
  if (platform::qt::AutoAnswer()) {
    platform::qt::Popups.push_back({menu, owner, x, y});
    ULONG id = 0;
    PopFront(platform::qt::MenuAnswers, &id);
    if (id) PostToProc(owner, WM_COMMAND, MPFROM2SHORT((USHORT)id, 1), MPFROM2SHORT(CMDSRC_MENU, 0));
    return TRUE;
  }
  it->second.menu->popup(QPoint(x, ScreenHeight() - y));
  return TRUE;
}

void ForgetMenus() { gMenus.clear(); }

QWidget* MenuOfHandle(HWND menu) {
  auto it = gMenus.find(menu);
  return it == gMenus.end() ? nullptr : it->second.menu.get();
}

// ---- clipboard ------------------------------------------------------------------------

BOOL QtOpenClipbrd(HAB) {
  if (headless::ClipboardOpenFails || !qApp) return FALSE;
  gClipOpen = true;
  return TRUE;
}

BOOL QtEmptyClipbrd(HAB) {
  if (!gClipOpen) return FALSE;
  if (gClipBitmap) GpiDeleteBitmap(gClipBitmap);
  gClipBitmap = 0;
  gClipImage = QImage();
  gClipMime.clear();
  QGuiApplication::clipboard()->clear();
  return TRUE;
}

// The clipboard's contents made again from the image and the other types.
// The image is offered as an image in every format Qt converts it to, unless
// an image/png of its own is among the types: then as image/bmp (so that
// image/png is that one).
void PublishClipboard() {
  auto* data = new QMimeData;
  bool ownPng = false;
  for (const auto& [type, bytes] : gClipMime) ownPng = ownPng || type == QLatin1String("image/png");
  if (!gClipImage.isNull()) {
    if (ownPng) {
      QByteArray bmp;
      QBuffer buffer(&bmp);
      buffer.open(QIODevice::WriteOnly);
      gClipImage.save(&buffer, "BMP");
      data->setData(QStringLiteral("image/bmp"), bmp);
    } else {
      data->setImageData(gClipImage);
    }
  }
  for (const auto& [type, bytes] : gClipMime) {
    if (type == QLatin1String("text/plain")) data->setText(QString::fromUtf8(bytes));
    else data->setData(type, bytes);
  }
  QGuiApplication::clipboard()->setMimeData(data);
}

BOOL QtSetClipbrdMime(HAB, const char* type, const std::string& bytes) {
  if (!gClipOpen || !type) return FALSE;
  const QString name = QString::fromLatin1(type);
  const QByteArray value(bytes.data(), (qsizetype)bytes.size());
  auto it = std::find_if(gClipMime.begin(), gClipMime.end(), [&](const auto& e) { return e.first == name; });
  if (it != gClipMime.end()) it->second = value;
  else gClipMime.emplace_back(name, value);
  PublishClipboard();
  return TRUE;
}

// What any program put on the desktop's clipboard, by MIME type.
BOOL QtQueryClipbrdMime(HAB, const char* type, std::string* bytes) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data || !type) return FALSE;
  const QString name = QString::fromLatin1(type);
  if (name == QLatin1String("text/plain")) {
    if (!data->hasText()) return FALSE;
    *bytes = data->text().toStdString();
    return TRUE;
  }
  if (!data->hasFormat(name)) return FALSE;
  const QByteArray value = data->data(name);
  bytes->assign(value.constData(), (size_t)value.size());
  return TRUE;
}

// A one-bit bitmap becomes the clipboard's image, in the colours of its
// table (black on white for the formula); the clipboard keeps the handle.
BOOL QtSetClipbrdData(HAB, ULONG data, ULONG fmt, ULONG) {
  if (!gClipOpen || fmt != CF_BITMAP) return FALSE;
  QImage img = BitmapImage((HBITMAP)data);
  if (img.isNull()) return FALSE;
  gClipImage = img;
  PublishClipboard();
  if (gClipBitmap && gClipBitmap != data) GpiDeleteBitmap(gClipBitmap);
  gClipBitmap = data;
  headless::ClipboardBitmap = data;
  return TRUE;
}

BOOL QtCloseClipbrd(HAB) {
  bool was = gClipOpen;
  gClipOpen = false;
  return was ? TRUE : FALSE;
}

// ---- pointer ----------------------------------------------------------------------------

HPOINTER QtQuerySysPointer(HWND, LONG iptr, BOOL) {
  return iptr > 0 && iptr < 64 ? kPointerToken + (HPOINTER)iptr : 0;
}

// The wait pointer over the whole program, or the arrow again.
BOOL QtSetPointer(HWND, HPOINTER hptr) {
  if (hptr <= kPointerToken || hptr >= kPointerToken + 64 || !qApp) return FALSE;
  if (hptr - kPointerToken == (HPOINTER)SPTR_WAIT) {
    if (!gWaitPointer) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    gWaitPointer = true;
  } else if (gWaitPointer) {
    QGuiApplication::restoreOverrideCursor();
    gWaitPointer = false;
  }
  return TRUE;
}

void ResetStd() {
  if (gClipBitmap) GpiDeleteBitmap(gClipBitmap);
  gClipBitmap = 0;
  gClipOpen = false;
  if (gWaitPointer && qApp) QGuiApplication::restoreOverrideCursor();
  gWaitPointer = false;
  platform::qt::Popups.clear();
  platform::qt::MenuAnswers.clear();
  platform::qt::FontAnswers.clear();
  platform::qt::FontDlgTitles.clear();
}

}  // namespace wq

// ---- bitmaps --------------------------------------------------------------------------

// A bitmap resource as a one-bit bitmap with the colour table {0: white,
// 1: black}: dark pixels (the ruler's dark grey ticks) become black, so a
// plain source copy into a window surface shows dark ticks on white. A
// nonzero size scales the picture (nearest pixel); 0 keeps its own size.
HBITMAP GpiLoadBitmap(HPS hps, HMODULE, ULONG idBitmap, LONG lWidth, LONG lHeight) {
  const BitmapResource* res = LookupBitmap(idBitmap);
  if (!res || res->width <= 0 || res->height <= 0 || res->pixels.size() < (size_t)res->width * res->height) return 0;
  int w = lWidth > 0 ? lWidth : res->width, h = lHeight > 0 ? lHeight : res->height;
  int stride = ((w + 31) / 32) * 4;
  std::vector<BYTE> bits((size_t)stride * h, 0);
  for (int y = 0; y < h; ++y) {
    int sy = (h - 1 - y) * res->height / h;  // bitmap rows bottom first, resource rows top first
    for (int x = 0; x < w; ++x) {
      uint32_t p = res->pixels[(size_t)sy * res->width + (size_t)x * res->width / w];
      int luma = (299 * ((p >> 16) & 0xFF) + 587 * ((p >> 8) & 0xFF) + 114 * (p & 0xFF)) / 1000;
      if (luma < 192) bits[(size_t)y * stride + x / 8] |= (BYTE)(0x80 >> (x & 7));
    }
  }
  BITMAPINFOHEADER2 hdr{};
  hdr.cbFix = sizeof hdr;
  hdr.cx = (ULONG)w;
  hdr.cy = (ULONG)h;
  hdr.cPlanes = 1;
  hdr.cBitCount = 1;
  BITMAPINFO info{};
  info.cbFix = sizeof(BITMAPINFOHEADER);
  info.cx = (USHORT)w;
  info.cy = (USHORT)h;
  info.cPlanes = 1;
  info.cBitCount = 1;
  info.argbColor[0] = RGB{255, 255, 255};
  info.argbColor[1] = RGB{0, 0, 0};
  return GpiCreateBitmap(hps, &hdr, 0x0004 /* CBM_INIT */, bits.data(), &info);
}
