// Controls of the dialogs, built from the templates' control lists: static
// texts, group frames, push buttons, radio buttons, toggles, spin fields,
// list boxes and pictures; their fonts and colours; the glyph pictures of
// Symbol-encoded faces; the control messages (BM_*, LM_*, SPBM_*) and the
// notifications they send to the dialog's procedure.
//
// Called by pmwin_qt.cpp when it makes a dialog (BuildControls) and for
// WinSendDlgItemMsg / WinSendMsg on a control handle (ControlMessage).
//
// Geometry: a template rectangle (x, y, cx, cy) in dialog units, origin at the
// dialog's lower left, y upward, becomes the pixel rectangle
// (2x, H - 2(y + cy), 2cx, 2cy), H the dialog's height in pixels.
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <climits>
#include <cstring>
#include <functional>

#include "platform/pmgpi.h"
#include "platform/pmwin_qt_internal.h"

namespace wq {

constexpr ULONG LM_DELETEALL = 0x016E;
// Negative insert positions ask ListMessage for a sorted place instead of a row. It reads the
// position as a signed 16-bit number, so 0xFFFE in the message arrives there as -2.
constexpr LONG LIT_SORTASCENDING = -2;
constexpr LONG LIT_SORTDESCENDING = -3;
constexpr USHORT CMDSRC_PUSHBUTTON = 1;



namespace {

// Name of the dynamic property that BuildControls sets on a CS_DEFAULT button and that
// SpinField::keyPressEvent searches for when Enter is typed.
constexpr const char* kDefaultButton = "vurk2DefaultButton";
// Filled by BuildControls and emptied by ForgetControls. It holds the dialog's handle and the id
// rather than a Control pointer, so ControlOfHandle goes through FindWin and FindControl again and
// gets nullptr once the dialog is gone.
std::map<HWND, std::pair<HWND, ULONG>> gControlHandles;  // control handle -> (dialog, id)

// A radio button whose mark only the program sets.
class ToggleButton : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

 protected:
  // Qt calls this on a click to flip the mark. Left empty, a click still emits clicked, and so
  // BN_CLICKED, but the mark stays until the dialog sends BM_SETCHECK.
  void nextCheckState() override {}
};

// A list box: Enter on an item reports it like a double click (the focused
// item is selected first); Down with no item yet selects the first.
class ListBox : public QListWidget {
 public:
  // Set by BuildControls to send LN_ENTER, the same code a double click sends.
  std::function<void()> onEnter;
  using QListWidget::QListWidget;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    // With no current row there is nothing to report, and the key goes on to Qt's own handling.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentRow() >= 0) {
      e->accept();
      // The current row can be unselected, for instance after LM_SELECTITEM took the selection
      // away. Selecting it first sends LN_SELECT before LN_ENTER, and a procedure that asks for
      // the selection on LN_ENTER finds this row.
      if (!currentItem()->isSelected()) setCurrentRow(currentRow(), QItemSelectionModel::ClearAndSelect);
      if (onEnter) onEnter();
      return;
    }
    // Qt can hold a row as current without selecting it, and its own Down would move on from
    // there. Here the test is the selection, so Down goes to row 0 even when a later row is still
    // current.
    if (e->key() == Qt::Key_Down && selectedItems().isEmpty() && count() > 0) {
      e->accept();
      setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
      return;
    }
    QListWidget::keyPressEvent(e);
  }
};

// A numeric spin field that keeps what is typed, even outside its limits,
// while it is being typed; when the typing ends (the focus leaves, or Enter)
// the field shows the value brought into its limits, which is then the value
// read. Enter also presses the dialog's default button.
class SpinField : public QSpinBox {
 public:
  // Set by BuildControls to drop the remembered typing, since a step puts a new number in its
  // place.
  std::function<void()> onStep;
  using QSpinBox::QSpinBox;
  QLineEdit* editor() const { return lineEdit(); }
  // Qt brings the arrow keys, the arrow buttons and the wheel through here, so one override
  // catches them.
  void stepBy(int steps) override {
    QSpinBox::stepBy(steps);
    if (onStep) onStep();
  }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) {
      QSpinBox::keyPressEvent(e);
      return;
    }
    // Ending the typing can send SPBN_CHANGE, and the dialog's procedure may close the dialog in
    // answer. The guarded pointer turns null then, and the search for the default button is left
    // out.
    QPointer<QWidget> top = window();
    QSpinBox::keyPressEvent(e);  // ends the typing (editingFinished)
    // Qt's spin box leaves Enter unaccepted. Without this the key would travel on to the parent,
    // which could act on it a second time.
    e->accept();
    if (!top) return;
    // Looks for the template's own mark instead of isDefault(), because Qt's mark moves with the
    // focus. A disabled default button is passed over. The loop returns right after the click,
    // since the procedure run by it may destroy the buttons still in the list.
    for (QPushButton* b : top->findChildren<QPushButton*>())
      if (b->property(kDefaultButton).toBool() && b->isEnabled()) {
        b->click();
        return;
      }
  }

  // Judges only the form of the text, not the limits: with limits 1 to 100, "250" is still
  // accepted while typing and is brought to 100 later by CommitTyped. "12a" is Invalid, so that
  // key stroke is refused.
  QValidator::State validate(QString& input, int&) const override {
    // Nine digits at most: 999999999 fits a 32-bit number, while a tenth digit could overflow it.
    static const QRegularExpression number("^[+-]?[0-9]{1,9}$");
    // Intermediate lets the user empty the field or start with a sign on the way to a number.
    if (input.isEmpty() || input == "-" || input == "+") return QValidator::Intermediate;
    return number.match(input).hasMatch() ? QValidator::Acceptable : QValidator::Invalid;
  }
};

// Reads the bytes as UTF-8 first. A replacement character in the result means that they were not
// valid UTF-8, and the whole string is then read again as Latin-1: a lone byte 0xE9 becomes "é". A
// null pointer gives an empty string.
QString FromTemplateText(const char* s) {
  if (!s) return {};
  QString u = QString::fromUtf8(s);
  if (u.contains(QChar::ReplacementCharacter)) u = QString::fromLatin1(s);
  return u;
}

// "~" before a character marks it as the mnemonic letter; "~~" and a "~"
// with nothing after it are the tilde itself.
QString MnemonicText(const char* s) {
  // Qt marks the mnemonic with "&", so a real "&" must be doubled. "~Open" becomes "&Open", "A&B"
  // becomes "A&&B" and "a~~b" becomes "a~b".
  QString t = FromTemplateText(s), out;
  for (int i = 0; i < t.size(); ++i) {
    QChar ch = t[i];
    if (ch == '&') out += "&&";
    else if (ch != '~' || i + 1 == t.size()) out += ch;
    else if (t[i + 1] == '~') out += '~', ++i;
    else out += '&';
  }
  return out;
}

// The text without its mnemonic marks.
QString PlainText(const char* s) { return MnemonicText(s).replace("&&", QChar(1)).remove('&').replace(QChar(1), "&"); }

// The text of such a control is glyph codes rather than characters. BuildControls turns it into a
// picture for static texts, push buttons, radio buttons and toggles.
bool IsSymbolControl(const DlgControl& d, const platform::qt::FontSpec& fs) {
  return (d.style & CS_SYMBOL) || fs.symbol;
}

// The glyphs of Symbol-encoded bytes drawn by the drawing layer's symbol
// face, as black on white, rows top first; null when the layer cannot draw.
QImage RenderSymbolBytes(const QByteArray& bytes, int px) {
  // Works in a memory device of its own: choose the outline face, measure the bytes, make a bitmap
  // of that size, draw, copy the result out, then release everything in reverse order. A step that
  // fails leaves img null, which sends SymbolPixmap to RenderSymbolQt.
  if (bytes.isEmpty() || px <= 0) return {};
  HDC dc = DevOpenDC(0, OD_MEMORY, "*", 0, nullptr, 0);
  SIZEL page{1, 1};
  HPS ps = GpiCreatePS(0, dc, &page, PU_PELS | GPIA_ASSOC);
  QImage img;
  if (ps) {
    FATTRS fat{};
    fat.usRecordLength = sizeof fat;
    std::strncpy(fat.szFacename, "Symbol Set", FACESIZE - 1);
    fat.fsFontUse = FATTR_FONTUSE_OUTLINE;
    const LONG lcid = 1;
    if (GpiCreateLogFont(ps, nullptr, lcid, &fat) != GPI_ERROR) {
      GpiSetCharSet(ps, lcid);
      // The character box is in 16.16 fixed point: 16 pixels are passed as 16 << 16 = 1048576.
      SIZEF box{px << 16, px << 16};
      GpiSetCharBox(ps, &box);
      LONG widths[256] = {};
      GpiQueryWidthTable(ps, 0, 256, widths);
      long total = 0;
      // Without the unsigned cast a byte such as 0xB0 would index the table at -80 where char is
      // signed. Negative widths count as 0.
      for (char ch : bytes) total += std::max<LONG>(0, widths[(unsigned char)ch]);
      BITMAPINFOHEADER2 h{};
      h.cbFix = sizeof h;
      // Leaves a margin of px around the glyphs for parts that reach outside their cell; InkPixmap
      // crops it later. With px 16 and glyph widths adding up to 20, the bitmap is 52 by 48 and
      // the text starts at (16, 16), y upward.
      h.cx = (ULONG)(total + 2 * px);
      h.cy = (ULONG)(3 * px);
      h.cPlanes = 1;
      h.cBitCount = 1;
      HBITMAP bm = GpiCreateBitmap(ps, &h, 0, nullptr, nullptr);
      if (bm) {
        GpiSetBitmap(ps, bm);
        POINTL at{px, px};
        // BitmapImage copies the pixels, so the image outlives the bitmap deleted below.
        if (GpiCharStringAt(ps, &at, bytes.size(), bytes.constData())) img = BitmapImage(bm);
        // The bitmap must leave the presentation space before it can be deleted.
        GpiSetBitmap(ps, 0);
        GpiDeleteBitmap(bm);
      }
      // Back to the default font first: a font id that is still the current character set cannot
      // be deleted.
      GpiSetCharSet(ps, 0);
      GpiDeleteSetId(ps, lcid);
    }
    GpiDestroyPS(ps);
  }
  DevCloseDC(dc);
  return img;
}

// The same glyphs through Qt, from the Type 1 symbol face (whose symbol
// character map Qt reads with the bytes as codes): used when the drawing
// layer cannot draw.
QImage RenderSymbolQt(const QByteArray& bytes, int px) {
  QFont f("Standard Symbols PS");
  f.setPixelSize(px);
  // Without smoothing the pixels are plain black or white, which suits the threshold in InkPixmap.
  f.setStyleStrategy(QFont::NoAntialias);
  QString s;
  for (char ch : bytes) s += QChar((unsigned char)ch);
  // The same margins as in RenderSymbolBytes, with one px of width allowed for each byte. Here y
  // runs down, so the baseline at 2 * px again lies px above the bottom edge.
  QImage img(px * (bytes.size() + 2), 3 * px, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setFont(f);
  p.setPen(Qt::black);
  p.drawText(QPoint(px, 2 * px), s);
  return img;
}

// Dark pixels of a black-on-white picture in the colour, cropped to the ink.
QPixmap InkPixmap(const QImage& src, const QColor& color) {
  QImage img = src.convertToFormat(QImage::Format_RGB32);
  // The box starts inside out, and x1 stays -1 when no dark pixel is found. The null pixmap
  // returned then tells SymbolPixmap that this picture shows nothing.
  int x0 = img.width(), y0 = img.height(), x1 = -1, y1 = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 128) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  if (x1 < 0) return {};
  // Both ends of the box belong to the ink, hence the + 1: columns 3 to 7 give a width of 5.
  QImage out(x1 - x0 + 1, y1 - y0 + 1, QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (qGray(img.pixel(x, y)) < 128) out.setPixelColor(x - x0, y - y0, color);
  return QPixmap::fromImage(out);
}

// An untitled frame draws its line half a character height (4 dialog units)
// below the top of its rectangle, where the middle of a title would be; so
// frames stacked with that overlap share one line.
void PlaceUntitledFrame(QGroupBox* g) {
  // Asks the style where it would draw the line and moves the box's top by the difference; the
  // bottom edge stays. If the style draws at 3, the shift is 8 - 3 = 5 and the box gets 5 pixels
  // lower in height. The widget must already have its geometry.
  QStyleOptionGroupBox opt;
  opt.initFrom(g);
  opt.subControls = QStyle::SC_GroupBoxFrame;
  const int drawnAt = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxFrame, g).top();
  const int shift = 4 * platform::qt::kUnitY - drawnAt;
  QRect r = g->geometry();
  // A style that draws the line at 8 or further down is left alone, and so is a box too low to
  // give up the height.
  if (shift > 0 && shift < r.height()) g->setGeometry(r.adjusted(0, shift, 0, 0));
}

// With a dialog 200 pixels high, the control (10, 20, 40, 12) gets x 20, y 200 - 32 * 2 = 136,
// width 80 and height 24. Its bottom edge is at 160, which is 40 pixels, or 20 units, above the
// dialog's lower edge.
QRect ControlRect(const DlgControl& d, int dialogHeight) {
  using platform::qt::kUnitX;
  using platform::qt::kUnitY;
  return QRect(d.x * kUnitX, dialogHeight - (d.y + d.cy) * kUnitY, d.cx * kUnitX, d.cy * kUnitY);
}

// A colour of RGBNONE leaves the palette's own entry as it is. Labels paint no background by
// themselves, so for them fill must be true or the background colour would not show.
void ApplyColors(QWidget* q, const DlgControl& d, bool fill) {
  QPalette pal = q->palette();
  if (d.fg != RGBNONE)
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) pal.setColor(role, ColorOf(d.fg));
  if (d.bg != RGBNONE) {
    for (auto role : {QPalette::Window, QPalette::Button, QPalette::Base}) pal.setColor(role, ColorOf(d.bg));
    if (fill) q->setAutoFillBackground(true);
  }
  q->setPalette(pal);
}

// CS_CENTER wins when CS_RIGHT is set as well; the text is centred vertically in each case.
Qt::Alignment TextAlignment(uint32_t style) {
  Qt::Alignment h = (style & CS_CENTER) ? Qt::AlignHCenter : (style & CS_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  return h | Qt::AlignVCenter;
}

// Sends WM_CONTROL to the dialog's procedure. The dialog and the control are looked up anew, so a
// signal that comes after either is gone does nothing. While quiet is set, the change comes from a
// message of the program and is not reported back to it.
void Notify(HWND dlg, ULONG id, USHORT code) {
  Win* w = FindWin(dlg);
  Control* c = w ? FindControl(w, id) : nullptr;
  if (!c || c->quiet) return;
  CallProc(dlg, WM_CONTROL, MPFROM2SHORT((USHORT)id, code), (MPARAM)c->handle);
}

// Whether a spin field's text is a number, and which.
bool TypedValue(const QString& text, LONG* value) {
  // Leaves *value untouched when the text is no number, such as "" or "-".
  bool ok = false;
  long v = text.trimmed().toLong(&ok);
  if (ok) *value = (LONG)v;
  return ok;
}

// The typing of a spin field ends: the typed number, brought into the limits,
// becomes the value and the text (a change the dialog is told of); text that
// is no number gives the value back its text.
void CommitTyped(Control* c) {
  // SpinField has no Q_OBJECT, which qobject_cast needs, so dynamic_cast finds it here and in the
  // functions below.
  auto* s = dynamic_cast<SpinField*>(c->widget.data());
  if (!s || !c->hasTyped) return;
  LONG typed = 0;
  const bool number = TypedValue(c->typed, &typed);
  // Must come before setValue: the SPBN_CHANGE sent from there may make the procedure ask for the
  // value, and it has to get the new value rather than the old typing.
  c->hasTyped = false;
  if (number) s->setValue(std::clamp<LONG>(typed, s->minimum(), s->maximum()));
  c->quiet = true;
  // Written even when the value did not change. With limits 1 to 100 and value 100, typing 250
  // gives 100 again, setValue does nothing, and the field would go on showing 250.
  s->editor()->setText(QString::number(s->value()));
  c->quiet = false;
}

}  // namespace

// Takes 0xRRGGBB: 0xFF8000 becomes red 255, green 128, blue 0.
QColor ColorOf(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// The size is set in pixels so that it follows PointsToPixels and not the screen's own resolution.
// Qt refuses a pixel size below 1.
QFont QtFont(const platform::qt::FontSpec& want) {
  QFont f(want.family);
  f.setPixelSize(std::max(1, platform::qt::PointsToPixels(want.points)));
  f.setBold(want.bold);
  f.setItalic(want.italic);
  return f;
}

// Falls back to Qt's drawing both when the drawing layer gives no image and when its image holds
// no ink. The result is still null when neither shows anything, as for empty text.
QPixmap SymbolPixmap(const QByteArray& bytes, int px, const QColor& color) {
  QImage img = RenderSymbolBytes(bytes, px);
  QPixmap pm = img.isNull() ? QPixmap() : InkPixmap(img, color);
  if (pm.isNull()) pm = InkPixmap(RenderSymbolQt(bytes, px), color);
  return pm;
}

QImage BitmapImage(HBITMAP hbm) {
  platform::BitmapView v;
  if (!hbm || !platform::ViewBitmap(hbm, &v) || v.width <= 0 || v.height <= 0 || !v.bits) return {};
  QImage img(v.width, v.height, QImage::Format_Mono);
  img.setColorCount(2);
  for (int i = 0; i < 2; ++i) img.setColor(i, qRgb(v.colors[i].bRed, v.colors[i].bGreen, v.colors[i].bBlue));
  // The two row lengths can differ, as Qt pads its rows to 32 bits; copying the shorter one stays
  // inside both buffers.
  int n = std::min<int>(img.bytesPerLine(), v.stride);
  for (int y = 0; y < v.height; ++y) std::memcpy(img.scanLine(v.height - 1 - y), v.bits + (size_t)y * v.stride, n);
  return img.convertToFormat(QImage::Format_RGB32);
}

// Gives a null image when the resource is missing, has no area or holds fewer pixels than width
// times height. The rows are taken top first, and the alpha byte is set to 0xFF as Format_RGB32
// expects.
QImage ResourceImage(const BitmapResource* res) {
  if (!res || res->width <= 0 || res->height <= 0 || res->pixels.size() < (size_t)res->width * res->height) return {};
  QImage img(res->width, res->height, QImage::Format_RGB32);
  for (int y = 0; y < res->height; ++y)
    for (int x = 0; x < res->width; ++x) img.setPixel(x, y, 0xFF000000u | res->pixels[(size_t)y * res->width + x]);
  return img;
}

}  // namespace wq

// Template face names to installed families: "Helv" Liberation Sans,
// "Tms Rmn" and "Times New Roman" Liberation Serif, "Courier" Liberation Mono,
// "System VIO" DejaVu Sans Mono; " Bold" and " Italic" suffixes; the point
// size before the dot ("10.Helv").
platform::qt::FontSpec platform::qt::ParseFontName(const char* name, int defaultPoints) {
  FontSpec fs;
  fs.points = defaultPoints;
  QString s = QString::fromUtf8(name ? name : "").trimmed();
  // "12.Tms Rmn Bold" gives 12 points here, then loses " Bold", and "Tms Rmn" is looked up in the
  // table below. When the part before the dot is not a positive number, the whole string stays the
  // face name and defaultPoints holds.
  int dot = s.indexOf('.');
  if (dot > 0) {
    bool ok = false;
    int pts = s.left(dot).toInt(&ok);
    if (ok && pts > 0) {
      fs.points = pts;
      s = s.mid(dot + 1).trimmed();
    }
  }
  // Repeats until a pass removes nothing, so the suffixes may come in either order. In "Helv Bold
  // Italic" the first pass takes " Italic" and the second " Bold".
  for (bool more = true; more;) {
    more = false;
    for (const char* suffix : {" Bold", " Italic"}) {
      if (s.endsWith(QLatin1String(suffix), Qt::CaseInsensitive)) {
        (std::strcmp(suffix, " Bold") == 0 ? fs.bold : fs.italic) = true;
        s.chop((int)std::strlen(suffix));
        more = true;
      }
    }
  }
  struct Alias { const char* name; const char* family; };
  static const Alias kAliases[] = {
      {"Helv", "Liberation Sans"},          {"Helvetica", "Liberation Sans"},
      {"System Proportional", "Liberation Sans"}, {"WarpSans", "Liberation Sans"},
      {"Tms Rmn", "Liberation Serif"},      {"Times New Roman", "Liberation Serif"},
      {"Times", "Liberation Serif"},        {"Courier", "Liberation Mono"},
      {"Courier New", "Liberation Mono"},   {"System VIO", "DejaVu Sans Mono"},
      {"System Monospaced", "DejaVu Sans Mono"}, {"Symbol Set", "Standard Symbols PS"},
      {"Symbol", "Standard Symbols PS"},
  };
  // A name that the table lacks is used as the family itself, so a template may name an installed
  // font directly.
  fs.family = s.isEmpty() ? QString("Liberation Sans") : s;
  for (const Alias& a : kAliases)
    if (s.compare(QLatin1String(a.name), Qt::CaseInsensitive) == 0) fs.family = a.family;
  // Judged by the template's name and not by the family found: only "Symbol Set" and "Symbol" mark
  // the text as glyph codes.
  fs.symbol = s.compare("Symbol Set", Qt::CaseInsensitive) == 0 || s.compare("Symbol", Qt::CaseInsensitive) == 0;
  return fs;
}

namespace wq {

// ---- building ---------------------------------------------------------------------

void BuildControls(Win* w) {
  // Makes a Control record and a Qt widget for each template entry, connects the widget's signals
  // to the dialog's procedure, then places the widget and files the record under its id. The
  // dialog widget must already have its final height, since ControlRect measures from the bottom
  // edge.
  DialogWidget* dw = w->widget;
  const int H = dw->height();
  QButtonGroup* radioGroup = nullptr;
  const platform::qt::FontSpec dialogFont = platform::qt::ParseFontName(w->tmpl->font ? w->tmpl->font : "10.Helv");
  std::vector<QWidget*> frames;

  // The order of the list matters: Qt's Tab order follows the order of creation, and radio buttons
  // join the group opened before them.
  for (const DlgControl& d : w->tmpl->controls) {
    auto c = std::make_unique<Control>();
    c->dlg = w->hwnd;
    c->handle = NewHandle();
    c->id = d.id;
    c->kind = d.kind;
    // Points into the template, which therefore has to outlive the dialog.
    c->def = &d;
    platform::qt::FontSpec fs = d.font ? platform::qt::ParseFontName(d.font, dialogFont.points) : dialogFont;
    const bool symbol = IsSymbolControl(d, fs);
    // Without a font of its own a symbol control is drawn at 12 points, 16 pixels at 96 dots per
    // inch, whatever the dialog's font is.
    const int symbolPx = platform::qt::PointsToPixels(d.font ? fs.points : 12);
    const QColor fg = d.fg != RGBNONE ? ColorOf(d.fg) : QColor(Qt::black);
    // Closes the current radio group; the next radio button opens a new one. This comes before the
    // switch, so CS_GROUP works on an entry of whatever kind.
    if (d.style & CS_GROUP) radioGroup = nullptr;
    // The signal handlers below copy the handle and the id instead of holding Control pointers,
    // and look the control up when they run.
    const HWND dlg = w->hwnd;
    const ULONG id = d.id;
    QWidget* q = nullptr;

    switch (d.kind) {
      case Ctl::Frame:
        break;
      case Ctl::Text: {
        auto* l = new QLabel(dw);
        l->setAlignment(TextAlignment(d.style));
        if (symbol) l->setPixmap(SymbolPixmap(QByteArray(d.text ? d.text : ""), symbolPx, fg));
        else l->setText(PlainText(d.text));
        if (d.style & CS_TEXTFRAME) l->setFrameStyle(QFrame::Box | QFrame::Plain);
        // Otherwise QLabel would guess the format, and text with tags in it could be shown as rich
        // text.
        l->setTextFormat(Qt::PlainText);
        ApplyColors(l, d, true);
        q = l;
        break;
      }
      case Ctl::GroupBox: {
        auto* g = new QGroupBox(MnemonicText(d.text), dw);
        // The box covers the area of the controls it frames; mouse events on it pass to what lies
        // beneath.
        g->setAttribute(Qt::WA_TransparentForMouseEvents);
        ApplyColors(g, d, false);
        frames.push_back(g);
        q = g;
        break;
      }
      case Ctl::Button: {
        auto* b = new QPushButton(dw);
        if (symbol) {
          QPixmap pm = SymbolPixmap(QByteArray(d.text ? d.text : ""), symbolPx, fg);
          b->setIcon(QIcon(pm));
          b->setIconSize(pm.size());
        } else {
          b->setText(MnemonicText(d.text));
        }
        b->setAutoDefault(!(d.style & CS_NOFOCUS));
        // Qt's own default mark moves with the focus among auto-default
        // buttons; the template's default button is marked for good.
        if (d.style & CS_DEFAULT) b->setDefault(true), b->setProperty(kDefaultButton, true);
        ApplyColors(b, d, false);
        // Goes to the procedure directly and not through Notify, so quiet does not hold it back.
        // The clicks made by SpinField and PressControlWidget take this path too.
        QObject::connect(b, &QPushButton::clicked, [dlg, id] {
          CallProc(dlg, WM_COMMAND, MPFROM2SHORT((USHORT)id, 1), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 1));
        });
        q = b;
        break;
      }
      case Ctl::Radio:
      case Ctl::Toggle: {
        QRadioButton* r = d.kind == Ctl::Toggle ? new ToggleButton(dw) : new QRadioButton(dw);
        if (symbol) {
          QPixmap pm = SymbolPixmap(QByteArray(d.text ? d.text : ""), symbolPx, fg);
          r->setIcon(QIcon(pm));
          r->setIconSize(pm.size());
        } else {
          r->setText(MnemonicText(d.text));
        }
        if (d.kind == Ctl::Toggle) {
          // Radio buttons with the same parent exclude one another by default in Qt, and here they
          // share the dialog as parent. Toggles must stay independent. A toggle also ends the
          // radio group that was open.
          r->setAutoExclusive(false);
          radioGroup = nullptr;
        } else {
          // An explicit group for each run of radio buttons keeps the runs apart; without it,
          // choosing in one would clear the choice in another. ButtonMessage needs the group too,
          // to take a mark away.
          if (!radioGroup) {
            radioGroup = new QButtonGroup(dw);
            radioGroup->setExclusive(true);
          }
          radioGroup->addButton(r);
          c->group = radioGroup;
        }
        ApplyColors(r, d, false);
        // Uses clicked and not toggled, so a mark set by the program sends nothing.
        QObject::connect(r, &QRadioButton::clicked, [dlg, id] { Notify(dlg, id, BN_CLICKED); });
        q = r;
        break;
      }
      case Ctl::Spin: {
        auto* s = new SpinField(dw);
        // A wide range until SPBM_SETLIMITS sets the real one. The signals are connected after
        // this, so the setup is not reported.
        s->setRange(-99999999, 99999999);
        s->setValue(0);
        ApplyColors(s, d, false);
        // textEdited fires for the user's edits and not for setText, so text written by the
        // program does not count as typed. The raw text is kept apart because the spin box's own
        // value cannot hold a number outside the limits.
        QObject::connect(s->editor(), &QLineEdit::textEdited, [dlg, id](const QString& t) {
          Win* ww = FindWin(dlg);
          if (Control* cc = ww ? FindControl(ww, id) : nullptr) cc->hasTyped = true, cc->typed = t;
        });
        s->onStep = [dlg, id] {
          Win* ww = FindWin(dlg);
          if (Control* cc = ww ? FindControl(ww, id) : nullptr) cc->hasTyped = false;
        };
        QObject::connect(s, &QAbstractSpinBox::editingFinished, [dlg, id] {
          Win* ww = FindWin(dlg);
          if (Control* cc = ww ? FindControl(ww, id) : nullptr) CommitTyped(cc);
        });
        QObject::connect(s, &QSpinBox::valueChanged, [dlg, id](int) { Notify(dlg, id, SPBN_CHANGE); });
        q = s;
        break;
      }
      case Ctl::ListBox: {
        auto* l = new ListBox(dw);
        l->setSelectionMode(QAbstractItemView::SingleSelection);
        l->onEnter = [dlg, id] { Notify(dlg, id, LN_ENTER); };
        QObject::connect(l, &QListWidget::itemDoubleClicked, [dlg, id](QListWidgetItem*) { Notify(dlg, id, LN_ENTER); });
        QObject::connect(l, &QListWidget::itemSelectionChanged, [dlg, id, l] {
          // The signal also comes when the selection is emptied; the dialog hears of it only when
          // an item is selected.
          if (!l->selectedItems().isEmpty()) Notify(dlg, id, LN_SELECT);
        });
        ApplyColors(l, d, false);
        q = l;
        break;
      }
      case Ctl::Entry: {
        auto* e = new QPlainTextEdit(dw);
        e->setTabChangesFocus(true);
        e->setReadOnly((d.style & CS_READONLY) != 0);
        e->setPlainText(FromTemplateText(d.text));
        ApplyColors(e, d, false);
        q = e;
        break;
      }
      case Ctl::Bitmap: {
        auto* l = new QLabel(dw);
        QImage img = ResourceImage(LookupBitmap(d.bitmapId));
        if (!img.isNull()) l->setPixmap(QPixmap::fromImage(img));
        l->setAlignment(Qt::AlignCenter);
        ApplyColors(l, d, true);
        q = l;
        break;
      }
    }
    // A Ctl::Frame entry makes no widget. Its record is dropped here, so FindControl finds nothing
    // for it.
    if (!q) continue;
    // Without a font of its own the widget inherits the font of the dialog widget.
    if (d.font) q->setFont(QtFont(fs));
    if (d.tip) {
      // a button showing only a glyph says in words what it is
      q->setToolTip(QString::fromUtf8(d.tip));
      q->setAccessibleName(QString::fromUtf8(d.tip));
    }
    q->setGeometry(ControlRect(d, H));
    // Comes after setGeometry, because PlaceUntitledFrame reads and changes that geometry.
    if (d.kind == Ctl::GroupBox && PlainText(d.text).isEmpty()) PlaceUntitledFrame(static_cast<QGroupBox*>(q));
    if (d.style & CS_NOFOCUS) q->setFocusPolicy((d.style & CS_TABFOCUS) ? Qt::TabFocus : Qt::NoFocus);
    if (d.kind == Ctl::Text || d.kind == Ctl::GroupBox || d.kind == Ctl::Bitmap) q->setFocusPolicy(Qt::NoFocus);
    if (d.style & CS_DISABLED) {
      // disabled text in a mid grey that stays readable on the grey faces
      QPalette pal = q->palette();
      // Changes only the Disabled colours, so the control's own colours return when it is enabled.
      // It must follow ApplyColors, which sets its colours for the disabled state as well.
      for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        pal.setColor(QPalette::Disabled, role, QColor(120, 120, 120));
      q->setPalette(pal);
      q->setEnabled(false);
    }
    c->widget = q;
    // The handle is noted before the record is moved into the map, as c is empty afterwards.
    gControlHandles[c->handle] = {w->hwnd, d.id};
    w->controls[d.id] = std::move(c);
  }
  for (QWidget* f : frames) f->lower();  // frames lie under the controls they surround
}

void ForgetControls(Win* w) {
  // Must run while w->controls still holds the records, since the handles to remove are read from
  // them.
  for (auto& [id, c] : w->controls) gControlHandles.erase(c->handle);
}

Control* FindControl(Win* w, ULONG id) {
  auto it = w->controls.find(id);
  return it == w->controls.end() ? nullptr : it->second.get();
}

// *dlg is written only when the dialog is found; it can be set even though the control itself is
// not found and nullptr is returned.
Control* ControlOfHandle(HWND hwnd, Win** dlg) {
  auto it = gControlHandles.find(hwnd);
  if (it == gControlHandles.end()) return nullptr;
  Win* w = FindWin(it->second.first);
  if (!w) return nullptr;
  *dlg = w;
  return FindControl(w, it->second.second);
}

QWidget* ControlQWidget(Control* c) { return c->widget; }
HWND ControlHandle(Control* c) { return c->handle; }
ULONG ControlId(Control* c) { return c->id; }

// ---- messages ---------------------------------------------------------------------

static MRESULT ButtonMessage(Control* c, ULONG msg, MPARAM mp1) {
  auto* b = qobject_cast<QAbstractButton*>(c->widget);
  if (!b) return 0;
  if (msg == BM_QUERYCHECK) return b->isChecked() ? 1 : 0;
  if (msg == BM_SETCHECK) {
    MRESULT old = b->isChecked() ? 1 : 0;
    bool on = SHORT1FROMMP(mp1) != 0;
    c->quiet = true;
    bool exclusive = c->group && c->group->exclusive();
    // An exclusive group refuses to uncheck its marked button, so exclusiveness is lifted for the
    // change and put back after it. This makes a group with no mark possible.
    if (exclusive && !on) c->group->setExclusive(false);
    // A plain push button is not checkable, and Qt would ignore setChecked on it.
    b->setCheckable(true);
    b->setChecked(on);
    if (exclusive && !on) c->group->setExclusive(true);
    c->quiet = false;
    return old;
  }
  return 0;
}

static MRESULT ListMessage(Control* c, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* l = qobject_cast<QListWidget*>(c->widget);
  if (!l) return 0;
  const MRESULT none = (MRESULT)(intptr_t)LIT_NONE;
  switch (msg) {
    case LM_INSERTITEM: {
      // Read as signed 16 bits. A position that is neither a sort code nor an existing row, such
      // as -1, appends the item.
      LONG at = (SHORT)SHORT1FROMMP(mp1);
      QString text = FromTemplateText(reinterpret_cast<const char*>(mp2));
      int row = l->count();
      if (at == LIT_SORTASCENDING || at == LIT_SORTDESCENDING) {
        row = 0;
        // Walks past items that sort before the new one or equal it, which needs a list already in
        // that order. Adding "b" to a, b, c in ascending order gives row 2. The comparison is by
        // character code, so "Z" comes before "a".
        while (row < l->count() && ((at == LIT_SORTASCENDING) ? l->item(row)->text().compare(text) <= 0
                                                              : l->item(row)->text().compare(text) >= 0))
          ++row;
      } else if (at >= 0 && at < l->count()) {
        row = at;
      }
      c->quiet = true;
      l->insertItem(row, text);
      c->quiet = false;
      return (MRESULT)row;
    }
    case LM_QUERYSELECTION: {
      LONG after = (SHORT)SHORT1FROMMP(mp1);
      // A negative start searches from row 0, while a start of 3 searches from row 4. As the list
      // selects a single item, asking again after the selected row gives LIT_NONE.
      for (int row = after < 0 ? 0 : after + 1; row < l->count(); ++row)
        if (l->item(row)->isSelected()) return (MRESULT)row;
      return none;
    }
    case LM_SELECTITEM: {
      LONG row = (SHORT)SHORT1FROMMP(mp1);
      bool on = mp2 != 0;
      if (row == LIT_NONE) {
        l->clearSelection();
        return TRUE;
      }
      if (row < 0 || row >= l->count()) return FALSE;
      // Not muted by quiet, unlike inserting and deleting: a selection changed by the program also
      // sends LN_SELECT.
      if (on) l->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
      else l->item(row)->setSelected(false);
      return TRUE;
    }
    case LM_QUERYITEMCOUNT:
      return (MRESULT)l->count();
    case LM_DELETEALL:
      c->quiet = true;
      l->clear();
      c->quiet = false;
      return TRUE;
    default:
      return 0;
  }
}

static MRESULT EntryMessage(Control* c, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* e = qobject_cast<QPlainTextEdit*>(c->widget);
  if (!e) return 0;
  switch (msg) {
    case MLM_SETTEXT:
      e->setPlainText(QString::fromUtf8(reinterpret_cast<const char*>(mp1)));
      return TRUE;
    case MLM_QUERYTEXTLENGTH:
      // Counts UTF-8 bytes without the ending zero, so "é" counts as 2 and a buffer for the whole
      // text needs one byte more than this.
      return (MRESULT)(ULONG)e->toPlainText().toUtf8().size();
    case MLM_QUERYTEXT: {
      auto* out = reinterpret_cast<char*>(mp1);
      const ULONG size = (ULONG)mp2;
      if (!out || size == 0) return 0;
      const QByteArray text = e->toPlainText().toUtf8();
      // Keeps room for the ending zero: 8 bytes of text in a buffer of 5 give 4 bytes and the
      // zero, and 4 is returned.
      const ULONG n = std::min<ULONG>((ULONG)text.size(), size - 1);
      std::memcpy(out, text.constData(), n);
      out[n] = '\0';
      return (MRESULT)n;
    }
    default:
      return 0;
  }
}

static MRESULT SpinMessage(Control* c, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* s = dynamic_cast<SpinField*>(c->widget.data());
  if (!s) return 0;
  switch (msg) {
    case SPBM_SETLIMITS: {
      LONG upper = (LONG)(ULONG)mp1, lower = (LONG)(ULONG)mp2;
      c->quiet = true;
      // Limits given in reverse order are put right. setRange may move the current value into the
      // new limits, and quiet keeps that from the dialog.
      s->setRange(std::min(lower, upper), std::max(lower, upper));
      c->quiet = false;
      return TRUE;
    }
    case SPBM_SETCURRENTVALUE: {
      c->quiet = true;
      // Qt brings a value outside the limits to the nearest one. The typing is forgotten
      // afterwards, so the next query returns this value.
      s->setValue((LONG)(ULONG)mp1);
      c->quiet = false;
      c->hasTyped = false;
      return TRUE;
    }
    case SPBM_QUERYVALUE: {
      auto* out = reinterpret_cast<LONG*>(mp1);
      // The update mode may stand in either half of mp2; the first half counts when it is not 0.
      USHORT how = SHORT1FROMMP(mp2) ? SHORT1FROMMP(mp2) : SHORT2FROMMP(mp2);
      LONG typed = 0;
      bool haveTyped = c->hasTyped && TypedValue(c->typed, &typed);
      // With limits 1 to 100 and "250" typed, this returns 250 and TRUE and leaves the field
      // alone. Typing that is no number, such as "-", gives the stored value and FALSE.
      if (how == SPBQ_DONOTUPDATE) {
        // the value as typed, even outside the limits
        if (out) *out = haveTyped ? typed : s->value();
        return (c->hasTyped && !haveTyped) ? FALSE : TRUE;
      }
      bool inLimits = haveTyped && typed >= s->minimum() && typed <= s->maximum();
      // Typing outside the limits, or no number at all, is refused: the caller gets the stored
      // value and FALSE, and the typing stays in the field to be corrected.
      if (how != SPBQ_ALWAYSUPDATE && c->hasTyped && !inLimits) {
        if (out) *out = s->value();
        return FALSE;
      }
      c->quiet = true;
      // Reached with typing inside the limits, with SPBQ_ALWAYSUPDATE, or with nothing typed. A
      // typed 250 becomes 100 under limits 1 to 100, and "007" is rewritten as "7". No SPBN_CHANGE
      // is sent, as the caller gets the value here.
      if (haveTyped) s->setValue(std::clamp<LONG>(typed, s->minimum(), s->maximum()));
      s->editor()->setText(QString::number(s->value()));
      c->quiet = false;
      c->hasTyped = false;
      if (out) *out = s->value();
      return TRUE;
    }
    default:
      return 0;
  }
}

MRESULT ControlMessage(Win*, Control* c, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // The widget pointer turns null when Qt destroys the widget, and a message sent after that gives
  // 0. So do messages to texts, frames and pictures.
  if (!c || !c->widget) return 0;
  switch (c->kind) {
    case Ctl::Button:
    case Ctl::Radio:
    case Ctl::Toggle:
      return ButtonMessage(c, msg, mp1);
    case Ctl::ListBox:
      return ListMessage(c, msg, mp1, mp2);
    case Ctl::Spin:
      return SpinMessage(c, msg, mp1, mp2);
    case Ctl::Entry:
      return EntryMessage(c, msg, mp1, mp2);
    default:
      return 0;
  }
}

// ---- test services ------------------------------------------------------------------

QString ControlTextOf(Control* c) {
  // Button texts keep their "&" marks, and a label that shows a picture gives an empty text. A
  // spin field gives what its editor shows, which may be typing not yet brought into the limits.
  if (!c->widget) return {};
  if (auto* b = qobject_cast<QAbstractButton*>(c->widget)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(c->widget)) return l->text();
  if (auto* g = qobject_cast<QGroupBox*>(c->widget)) return g->title();
  if (auto* s = dynamic_cast<SpinField*>(c->widget.data())) return s->editor()->text();
  if (auto* l = qobject_cast<QListWidget*>(c->widget)) return l->currentItem() ? l->currentItem()->text() : QString();
  if (auto* e = qobject_cast<QPlainTextEdit*>(c->widget)) return e->toPlainText();
  return {};
}

bool PressControlWidget(Control* c) {
  auto* b = qobject_cast<QAbstractButton*>(c->widget);
  // click() does nothing on a disabled button, so the caller is told false instead.
  if (!b || !b->isEnabled()) return false;
  b->click();
  return true;
}

bool TypeIntoControl(Control* c, const QString& text) {
  // A key stroke can make the dialog's procedure close the dialog, so the widget is held by a
  // guarded pointer and tested before the later events.
  QPointer<QWidget> q = c->widget;
  if (!q) return false;
  if (auto* s = dynamic_cast<SpinField*>(q.data())) {
    s->setFocus();
    s->selectAll();
  } else if (auto* e = qobject_cast<QLineEdit*>(q.data())) {
    e->setFocus();
    e->selectAll();
  } else if (auto* m = qobject_cast<QPlainTextEdit*>(q.data())) {
    m->setFocus();
    m->selectAll();
  } else {
    return false;
  }
  // With no characters to type over the selected text, a Delete removes it.
  if (text.isEmpty()) {
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(q, &del);
  }
  for (QChar ch : text) {
    if (!q) return false;
    // Qt's key codes for ASCII letters are those of the capitals: "a" is sent as 0x41 with the
    // text "a". Other characters get key 0, and the text alone carries them.
    int key = ch.unicode() < 0x80 ? ch.toUpper().unicode() : 0;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(q, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
    if (q) QApplication::sendEvent(q, &release);
  }
  // The typing in a spin field is not ended here; that waits for the focus to leave, for Enter or
  // for a query that updates the field.
  return true;
}

bool EnterListItemOf(Control* c, int index) {
  auto* l = dynamic_cast<ListBox*>(c->widget.data());
  if (!l || index < 0 || index >= l->count()) return false;
  // Selecting sends LN_SELECT if the selection changes; the Enter that follows then reports
  // LN_ENTER for this row.
  l->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  QPointer<QWidget> guard(l);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(l, &press);
  return true;
}

}  // namespace wq
