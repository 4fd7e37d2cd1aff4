// The cairo painter and the PNG, SVG and PDF writers on it (see Cairo.h).
//
// The painter draws a display list in list coordinates with cairo's y turned
// down: list point (x, y) is cairo (x, -y), so that on an image as high as the
// bitmap export's the formula lands on the same pixels as the one-bit
// painter's (its y = 0 at the top row, the spare rows below). Characters are
// glyphs of the same FreeType font files at the same em boxes (a stretched
// glyph through a non-uniform font matrix). A thick figure is what the
// bitmap painter's StrokeCount one-pixel strokes, one row apart, cover: each
// segment is filled as the pixel pen swept from its first stroke to its last,
// so a bar of n strokes is n pixels thick on the same rows, a slanting
// stroke as thick as the bitmap's, only smooth; a dot is the bitmap's square.
#include "export/Cairo.h"

#include "export/Deflate.h"
#include "export/Embed.h"
#include "export/FormulaFile.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <cairo.h>
#include FT_OUTLINE_H
#include <zlib.h>

#include <dlfcn.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "display/Ink.h"
#include "display/MathFont.h"
#include "display/MathLayout.h"
#include "display/Write.h"
#include "editor/Commands.h"
#include "export/Embed.h"
#include "export/Savers.h"
#include "export/WriteEPS.h"
#include "export/WriteTeX.h"
#include "platform/fault.h"
#include "platform/ftface.h"
#include "platform/pmwin.h"

namespace {

// cairo is opened on first use: most runs of the batch converter write no
// PNG, SVG or PDF, and loading cairo with the X libraries it brings was the
// largest part of a short run's start. These are the functions used here.
#define VURK2_CAIRO_FUNCTIONS(X) \
  X(cairo_close_path) X(cairo_create) X(cairo_destroy) \
  X(cairo_fill) X(cairo_font_face_destroy) X(cairo_font_face_status) \
  X(cairo_font_options_create) X(cairo_font_options_destroy) X(cairo_font_options_set_antialias) \
  X(cairo_font_options_set_hint_metrics) X(cairo_font_options_set_hint_style) X(cairo_ft_font_face_create_for_ft_face) \
  X(cairo_image_surface_create_for_data) X(cairo_line_to) X(cairo_matrix_init_scale) \
  X(cairo_ps_surface_create_for_stream) X(cairo_ps_surface_set_eps) X(cairo_ps_surface_dsc_comment) \
  X(cairo_ps_surface_dsc_begin_setup) \
  X(cairo_move_to) X(cairo_paint) X(cairo_pdf_surface_create_for_stream) X(cairo_pdf_surface_set_metadata) \
  X(cairo_rectangle) X(cairo_restore) X(cairo_save) \
  X(cairo_scale) X(cairo_set_fill_rule) X(cairo_set_font_face) \
  X(cairo_set_font_matrix) X(cairo_set_font_options) X(cairo_set_source_rgb) \
  X(cairo_show_glyphs) X(cairo_show_page) X(cairo_status) \
  X(cairo_surface_destroy) X(cairo_surface_finish) X(cairo_surface_flush) \
  X(cairo_surface_status) X(cairo_svg_surface_create_for_stream) X(cairo_svg_surface_restrict_to_version) \
  X(cairo_translate)

struct CairoApi {
#define VURK2_CAIRO_FIELD(name) decltype(&::name) name = nullptr;
  VURK2_CAIRO_FUNCTIONS(VURK2_CAIRO_FIELD)
#undef VURK2_CAIRO_FIELD
};

const CairoApi* C = nullptr;  // set by HaveCairo
std::string CairoFailure;     // why it could not be loaded

// Loads cairo once; false (CairoFailure says why) when it is not there.
bool HaveCairo() {
  static bool tried = false;
  if (!tried) {
    tried = true;
    static CairoApi api;
    void* lib = dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* why = dlerror();
      CairoFailure = why ? why : "libcairo.so.2 cannot be loaded";
      return false;
    }
    const char* missing = nullptr;
#define VURK2_CAIRO_LOAD(name)                                              \
  api.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name));        \
  if (!api.name && !missing) missing = #name;
    VURK2_CAIRO_FUNCTIONS(VURK2_CAIRO_LOAD)
#undef VURK2_CAIRO_LOAD
    if (missing) {
      CairoFailure = std::string("libcairo.so.2 has no ") + missing;
      return false;
    }
    C = &api;
  }
  return C != nullptr;
}

// The export's failure when cairo is missing.
ExportStatus NoCairo() { return {false, "The cairo library is missing: " + CairoFailure}; }

// The layout resolution of the vector pages: that of the EPS writer, five
// layout pixels to the point.
constexpr unsigned VectorRes = 360;

// A new cairo face drawing a FreeType face unhinted; null when cairo refuses it.
cairo_font_face_t* NewCairoFace(FT_Face face) {
  cairo_font_face_t* cf = C->cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
  if (C->cairo_font_face_status(cf) == CAIRO_STATUS_SUCCESS) return cf;
  C->cairo_font_face_destroy(cf);
  return nullptr;
}

// One cairo face per FreeType face of the font set, kept as long as the faces.
cairo_font_face_t* CairoFace(FT_Face face) {
  static std::map<FT_Face, cairo_font_face_t*> faces;
  auto it = faces.find(face);
  if (it != faces.end()) return it->second;
  cairo_font_face_t* cf = NewCairoFace(face);
  faces[face] = cf;
  return cf;
}

// A painting of a display list in cairo's terms: glyphs by face and glyph
// index, and filled outlines, in list coordinates with y turned down. It is
// made where the font set lives and can be drawn on any thread, with the font
// set's faces or with a thread's own (see ThreadFace).
struct SceneFace {
  FT_Face ft;        // the font set's drawing face
  std::string file;  // its font file and face number
  int index;
};
struct SceneOp {
  enum Kind : uint8_t { Glyph, MoveTo, LineTo, Close, Rect, Fill, Color } kind;
  unsigned face = 0, gi = 0;   // Glyph: the scene's face number, the glyph index; Color: 0xRRGGBB
  double x = 0, y = 0;         // Glyph: origin; MoveTo, LineTo, Rect: a corner
  double w = 0, h = 0;         // Glyph: em box; Rect: size
};
struct Scene {
  std::vector<SceneFace> faces;
  std::vector<SceneOp> ops;
  bool colored = false;  // it draws in a colour other than black
  unsigned ink = 0;      // the colour of the ops last added (an item's Color)

  // What follows is drawn in an item's colour.
  void Ink(unsigned color) {
    if (color == ink) return;
    ink = color;
    colored = colored || color != 0;
    ops.push_back({SceneOp::Color, 0, ColorRgb(color)});
  }
};

// The convex hull of a few points as one closed sub-path, always in the same
// turning sense, so that a fill of several of them is their union.
void HullPath(Scene& scene, std::vector<std::pair<double, double>> pts) {
  std::sort(pts.begin(), pts.end());
  pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
  if (pts.size() < 3) return;
  auto cross = [](const std::pair<double, double>& o, const std::pair<double, double>& a,
                  const std::pair<double, double>& b) {
    return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
  };
  std::vector<std::pair<double, double>> hull(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  for (size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  scene.ops.push_back({SceneOp::MoveTo, 0, 0, hull[0].first, hull[0].second});
  for (size_t i = 1; i + 1 < k; ++i) scene.ops.push_back({SceneOp::LineTo, 0, 0, hull[i].first, hull[i].second});
  scene.ops.push_back({SceneOp::Close});
}

struct CairoPainter {
  Scene& scene;
  const Metrics& m;

  // The scene's number of a drawing face, added on first use.
  unsigned FaceNumber(FT_Face ft, LONG lcid, unsigned code) {
    for (unsigned i = 0; i < scene.faces.size(); ++i)
      if (scene.faces[i].ft == ft) return i;
    SceneFace f{ft, std::string(), 0};
    platform::FaceSource(hpsMemory, lcid, &f.file, &f.index, code);
    scene.faces.push_back(std::move(f));
    return (unsigned)scene.faces.size() - 1;
  }

  // A byte code (or the math face's code point) of a font at an em box w by h
  // with its base-line origin at list (x, y).
  void Show(unsigned font, int size, unsigned code, double x, double y, double w, double h) {
    const LONG lcid = FontLcid(font, size);
    FT_Face ft = platform::OutlineFace(hpsMemory, lcid, code);
    const unsigned gi = platform::GlyphIndex(hpsMemory, lcid, code);
    if (!ft || !gi || w <= 0 || h <= 0) return;
    scene.ops.push_back({SceneOp::Glyph, FaceNumber(ft, lcid, code), gi, x, -y, w, h});
  }

  // The pixel pen of one stroke at each segment of a path of list points,
  // swept n - 1 rows down (the strokes below it), filled as one shape.
  void Strokes(const POINTL* pts, const bool* move, int count, int n) {
    if (n <= 0 || count <= 0) return;
    auto corners = [&](const POINTL& p, std::vector<std::pair<double, double>>& out) {
      const double cx = p.x + 0.5, cy = -p.y - 0.5;
      out.push_back({cx - 0.5, cy - 0.5});
      out.push_back({cx + 0.5, cy - 0.5});
      out.push_back({cx - 0.5, cy + n - 0.5});
      out.push_back({cx + 0.5, cy + n - 0.5});
    };
    for (int i = 0; i < count; ++i) {
      std::vector<std::pair<double, double>> hull;
      corners(pts[i], hull);
      if (i + 1 < count && !(move && move[i + 1])) corners(pts[i + 1], hull);
      HullPath(scene, hull);
    }
    scene.ops.push_back({SceneOp::Fill});
  }

  // A character in a box of its size's height at its base-line origin.
  void Glyph(const Primitive& p) { Show(p.font, p.size, p.code, p.x, p.y, m.H(p.size), m.H(p.size)); }

  // A bracket or integral sign in a box as wide as its size and as high as the item.
  void Stretched(const Primitive& p) { Show(p.font, p.size, p.code, p.x, StretchedBase(p, 0), m.H(p.size), p.height); }

  // Fraction bar: its StrokeCount rows from x to x2.
  void FractionBar(const Primitive& p) {
    const POINTL ends[2] = {{p.x, BarRow(p, m, 0, 0)}, {p.x2, BarRow(p, m, 0, 0)}};
    Strokes(ends, nullptr, 2, StrokeCount(m, p.size));
  }

  // Radical: its five points, StrokeCount rows thick.
  void Radical(const Primitive& p) {
    POINTL pts[5];
    RadicalPath(p, m, 0, 0, pts);
    Strokes(pts, nullptr, 5, StrokeCount(m, p.size));
  }

  // Line accent: its figure at the line's top, AccentStrokes rows thick.
  void LineAccent(const Primitive& p) {
    POINTL pts[MaxAccentPoints];
    bool move[MaxAccentPoints];
    const int count = AccentPath(p, m, 0, 0, pts, move);
    Strokes(pts, move, count, AccentStrokes(p, m));
  }

  // Dots: squares DotSide wide from row y down, as the bitmap painter's.
  void Dots(const Primitive& p) {
    const int s = DotSide(p, m);
    int left[2];
    const int count = DotLefts(p, m, left);
    const double top = -p.y - 1;
    for (int i = 0; i < count; ++i) scene.ops.push_back({SceneOp::Rect, 0, 0, (double)left[i], top, (double)s, (double)s});
    scene.ops.push_back({SceneOp::Fill});
  }

  // End of a top-level line: nothing to draw.
  void LineEnd(const Primitive&) {}
};

// The scene of a list, made with the font set's faces.
void MakeScene(const DisplayList& list, Scene* scene) {
  CairoPainter p{*scene, list.metrics};
  for (const Primitive& prim : list.prims) {
    scene->Ink(prim.color);
    PaintPrimitive(p, prim);
  }
}

// ---- the Math style ----
//
// A formula of the Math style is set by LayoutMath in points; its picture is
// a scene like the classic layout's, at `scale` pixels (or points) to the
// point, with the page's left edge x0 and top edge ytop (points, y upward).
struct MathPage {
  MathLayout layout;
  double x0 = 0, ytop = 0, w = 0, h = 0;  // points
};

// Sets the window's formula in Math style; its page is the ink and the
// formula's box, to whole pixels at scale (MathPageBox). False when the font
// is missing.
bool MathPageOf(double scale, MathPage* page) {
  if (!LayoutMath(*Formel, CurrentMathSettings, &page->layout)) return false;
  long w, h;
  MathPageBox(page->layout, scale, &page->x0, &page->ytop, &w, &h);
  page->w = w / scale;
  page->h = h / scale;
  return true;
}

// The scene of a Math layout's page at scale, y turned down from the page's
// top (page points x0, ytop). On a picture of pixels (snap) a rule's edges
// lie on pixel edges, the rule at least one pixel thick, as PDF viewers draw
// thin rules. With a clip (scene pixels: left, top, right, bottom) only the
// glyphs and rules whose ink reaches into it.
struct SceneClip {
  double x0, y0, x1, y1;
};
void MakeMathScene(const MathLayout& layout, double x0, double ytop, double scale, Scene* scene, bool snap,
                   const SceneClip* clip = nullptr) {
  MathFont& f = *layout.font;
  unsigned faces[2] = {0, 0};
  const SceneFace ft[2] = {{f.MathFace(), f.MathFile(), 0}, {f.TextFace(), f.TextFile(), 0}};
  for (int k = 0; k < 2; ++k) {
    faces[k] = (unsigned)scene->faces.size();
    scene->faces.push_back(ft[k]);
  }
  // Ink within a pixel of the clip counts (antialiased edges).
  auto outside = [&](double a0, double b0, double a1, double b1) {
    return clip && (a1 < clip->x0 - 1 || a0 > clip->x1 + 1 || b1 < clip->y0 - 1 || b0 > clip->y1 + 1);
  };
  for (const MathGlyph& g : layout.glyphs) {
    const double em = g.size * scale;
    const double gx = (g.x - x0) * scale, gy = (ytop - g.y) * scale;
    if (clip) {
      const GlyphMetrics& m = f.Metrics(g.glyph, g.text);
      const double k = em / (g.text ? f.TextUnitsPerEm() : f.UnitsPerEm());
      if (outside(gx + m.xmin * k, gy - m.ymax * k, gx + m.xmax * k, gy - m.ymin * k)) continue;
    }
    scene->Ink(g.color);
    scene->ops.push_back({SceneOp::Glyph, faces[g.text ? 1 : 0], g.glyph, gx, gy, em, em});
  }
  for (const MathRule& r : layout.rules) {
    double rx0 = (r.x - x0) * scale, rx1 = rx0 + r.w * scale;
    double ry0 = (ytop - r.y - r.h) * scale, ry1 = ry0 + r.h * scale;
    if (snap) {
      rx0 = std::round(rx0), rx1 = std::max(rx0 + 1, std::round(rx1));
      ry0 = std::round(ry0), ry1 = std::max(ry0 + 1, std::round(ry1));
    }
    if (outside(rx0, ry0, rx1, ry1)) continue;
    scene->Ink(r.color);
    scene->ops.push_back({SceneOp::Rect, 0, 0, rx0, ry0, rx1 - rx0, ry1 - ry0});
    scene->ops.push_back({SceneOp::Fill});
  }
}

// The failure of a Math picture whose font cannot be opened.
ExportStatus NoMathFont() {
  return {false, "The math font \"" + CurrentMathSettings.font + "\" cannot be found !!"};
}

// ---- the Math style's SVG, written directly ----
//
// The SVG of a Math page is written here rather than by cairo's SVG surface
// (whose glyph outlines, made anew for every document, were most of a list
// run's time): each glyph's outline once as a <path> in <defs>, each glyph
// drawn a <use> of it, each rule a filled <path>. The outlines are those
// cairo draws: FreeType's unhinted outline at the em box's character size
// (26.6, y turned down, a conic arc as cairo turns it into a cubic), and the
// numbers are written as cairo writes them, so the picture is the same.
// An item's colour is its group's fill.

// A number as cairo's SVG writer prints it: six decimals (six significant
// ones below 0.1), no trailing zeros, no sign on zero.
void SvgNumber(std::string& out, double d) {
  if (d == 0.0) d = 0.0;
  char buf[64];
  int prec = 6;
  if (std::fabs(d) < 0.1) {
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 18);
    const char* p = buf;
    if (*p == '-') p++;
    while (p < r.ptr && *p != '.') p++;
    int zeros = 0;
    for (p++; p < r.ptr && *p == '0'; p++) zeros++;
    prec = std::min(18, zeros + 6);
  }
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, prec);
  const char* end = r.ptr;
  if (std::memchr(buf, '.', (size_t)(end - buf))) {
    while (end[-1] == '0') end--;
    if (end[-1] == '.') end--;
  }
  out.append(buf, (size_t)(end - buf));
}

// A path as cairo keeps it and writes it into an SVG document: points in
// fixed point (1/256); a line that continues the line before in the same
// direction replaces its end point, a line that does not move is left out,
// a contour's closing line is left to its Z, a move is written only when a
// segment follows it, and a path ending on a Z ends with a move back to the
// contour's start.
class CairoPath {
 public:
  void MoveTo(long x, long y) {
    needsMove_ = true;
    has_ = true;
    cx_ = mx_ = x, cy_ = my_ = y;
  }
  void LineTo(long x, long y) {
    if (!has_) return MoveTo(x, y);
    ApplyMove();
    if (ops_.back() != 'M' && x == cx_ && y == cy_) return;
    if (ops_.back() == 'L') {
      const Pt& p = pts_[pts_.size() - 2];
      if (p.x == cx_ && p.y == cy_) {
        DropLine();
      } else {
        const long dx1 = cx_ - p.x, dy1 = cy_ - p.y, dx2 = x - cx_, dy2 = y - cy_;
        if ((long long)dy1 * dx2 == (long long)dy2 * dx1 && (long long)dx1 * dx2 + (long long)dy1 * dy2 >= 0)
          DropLine();
      }
    }
    Add('L', {x, y});
  }
  void CurveTo(long x1, long y1, long x2, long y2, long x3, long y3) {
    if (cx_ == x3 && cy_ == y3 && x1 == x3 && x2 == x3 && y1 == y3 && y2 == y3) return LineTo(x3, y3);
    if (!has_) MoveTo(x1, y1);
    ApplyMove();
    if (ops_.back() == 'L') {
      const Pt& p = pts_[pts_.size() - 2];
      if (p.x == cx_ && p.y == cy_) DropLine();
    }
    Add('C', {x1, y1});
    pts_.push_back({x2, y2});
    pts_.push_back({x3, y3});
    cx_ = x3, cy_ = y3;
  }
  void Current(long* x, long* y) const { *x = cx_, *y = cy_; }
  void Close() {
    if (!has_) return;
    LineTo(mx_, my_);
    if (ops_.back() == 'L') DropLine();
    needsMove_ = true;
    ops_.push_back('Z');
    cx_ = mx_, cy_ = my_;
  }
  // The path data as cairo's SVG surface writes it.
  void Write(std::string& out) const {
    size_t k = 0;
    auto point = [&](const Pt& p) {
      out += ' ';
      SvgNumber(out, p.x / 256.0);
      out += ' ';
      SvgNumber(out, p.y / 256.0);
    };
    for (char op : ops_) {
      out += op;
      if (op == 'C') {
        for (int i = 0; i < 3; i++) point(pts_[k++]);
      } else if (op != 'Z') {
        point(pts_[k++]);
      }
      out += ' ';
    }
    if (needsMove_ && has_) {
      out += 'M';
      point({cx_, cy_});
      out += ' ';
    }
  }

 private:
  struct Pt {
    long x, y;
  };
  void ApplyMove() {
    if (!needsMove_) return;
    needsMove_ = false;
    ops_.push_back('M');
    pts_.push_back({cx_, cy_});
  }
  void Add(char op, Pt p) {
    ops_.push_back(op);
    pts_.push_back(p);
    cx_ = p.x, cy_ = p.y;
  }
  void DropLine() {
    ops_.pop_back();
    pts_.pop_back();
    cx_ = pts_.back().x, cy_ = pts_.back().y;
  }
  std::vector<char> ops_;
  std::vector<Pt> pts_;
  long cx_ = 0, cy_ = 0, mx_ = 0, my_ = 0;
  bool has_ = false, needsMove_ = true;
};

// FreeType's outline walk into a cairo path, y turned down, as cairo's
// FreeType font reads a glyph: a contour's start closes the one before, a
// conic's control points go to two thirds, truncated to fixed point.
struct OutlineWalk {
  CairoPath path;
  static long Fixed(FT_Pos v) { return (long)v * 4; }  // 26.6 to 24.8
  static int Move(const FT_Vector* to, void* self) {
    CairoPath& p = static_cast<OutlineWalk*>(self)->path;
    p.Close();
    p.MoveTo(Fixed(to->x), -Fixed(to->y));
    return 0;
  }
  static int Line(const FT_Vector* to, void* self) {
    static_cast<OutlineWalk*>(self)->path.LineTo(Fixed(to->x), -Fixed(to->y));
    return 0;
  }
  static int Conic(const FT_Vector* c, const FT_Vector* to, void* self) {
    OutlineWalk& w = *static_cast<OutlineWalk*>(self);
    long x0, y0;
    w.path.Current(&x0, &y0);
    const long qx = Fixed(c->x), qy = -Fixed(c->y), x3 = Fixed(to->x), y3 = -Fixed(to->y);
    w.path.CurveTo((long)(x0 + 2.0 / 3.0 * (qx - x0)), (long)(y0 + 2.0 / 3.0 * (qy - y0)),
                   (long)(x3 + 2.0 / 3.0 * (qx - x3)), (long)(y3 + 2.0 / 3.0 * (qy - y3)), x3, y3);
    return 0;
  }
  static int Cubic(const FT_Vector* a, const FT_Vector* b, const FT_Vector* to, void* self) {
    static_cast<OutlineWalk*>(self)->path.CurveTo(Fixed(a->x), -Fixed(a->y), Fixed(b->x), -Fixed(b->y),
                                                  Fixed(to->x), -Fixed(to->y));
    return 0;
  }
};

// The outline faces of this thread (a face is used by one thread at a time,
// and the font set's faces keep the sizes cairo set on them), by font file
// and face number.
FT_Face SvgFace(const std::string& file, int index) {
  thread_local FT_Library lib = nullptr;
  thread_local std::map<std::pair<std::string, int>, FT_Face> faces;
  auto it = faces.find({file, index});
  if (it != faces.end()) return it->second;
  FT_Face face = nullptr;
  if (!lib && FT_Init_FreeType(&lib)) lib = nullptr;
  if (lib && FT_New_Face(lib, file.c_str(), index, &face)) face = nullptr;
  faces[{file, index}] = face;
  return face;
}

// The path data of a glyph at an em box of `em` points, as cairo's scaled
// font makes it: the character size and the remaining shape cairo derives
// from the font matrix; kept per face, glyph and em box. Empty when the
// glyph draws nothing or cannot be loaded.
struct GlyphKey {
  FT_Face face;  // the font set's face it is drawn with (it names the file)
  unsigned glyph;
  double em;
  bool operator==(const GlyphKey& o) const { return face == o.face && glyph == o.glyph && em == o.em; }
};
struct GlyphKeyHash {
  size_t operator()(const GlyphKey& k) const {
    return std::hash<const void*>()(k.face) ^ (std::hash<unsigned>()(k.glyph) * 0x9E3779B97F4A7C15ull) ^
           (std::hash<double>()(k.em) << 1);
  }
};
const std::string& GlyphPathData(const SceneFace& sf, unsigned glyph, double em) {
  thread_local std::unordered_map<GlyphKey, std::string, GlyphKeyHash> paths;
  const GlyphKey key{sf.ft, glyph, em};
  auto it = paths.find(key);
  if (it != paths.end()) return it->second;
  std::string& d = paths[key];
  FT_Face face = SvgFace(sf.file, sf.index);
  if (!face) return d;
  // The scale factors of the font matrix (em, 0, 0, em), at least 1, and
  // what is left of the matrix once they are taken out, in 16.16.
  const double det = em * em;
  double xs = std::hypot(em, 0.0), ys = xs != 0 ? std::fabs(det) / xs : 0.0;
  xs = std::max(xs, 1.0), ys = std::max(ys, 1.0);
  FT_Matrix shape = {(FT_Fixed)(em * (1.0 / xs) * 65536.0), 0, 0, (FT_Fixed)(em * (1.0 / ys) * 65536.0)};
  FT_Set_Transform(face, &shape, nullptr);
  if (FT_Set_Char_Size(face, (FT_F26Dot6)(xs * 64.0 + .5), (FT_F26Dot6)(ys * 64.0 + .5), 0, 0) ||
      FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ||
      face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    return d;
  FT_Outline_Funcs funcs = {OutlineWalk::Move, OutlineWalk::Line, OutlineWalk::Conic, OutlineWalk::Cubic, 0, 0};
  OutlineWalk w;
  if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &w)) return d;
  w.path.Close();
  w.path.Write(d);
  return d;
}

// A Math page's scene as an SVG document of w by h points, `head` (its
// title and metadata) first inside the root element.
void SceneSvg(const Scene& scene, double w, double h, const std::string& head, std::string* out) {
  std::string& o = *out;
  o.clear();
  o.reserve(head.size() + 4096);
  o += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
       "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"";
  SvgNumber(o, w);
  o += "pt\" height=\"";
  SvgNumber(o, h);
  o += "pt\" viewBox=\"0 0 ";
  SvgNumber(o, w);
  o += ' ';
  SvgNumber(o, h);
  o += "\" version=\"1.1\">";
  o += head;
  o += "\n<defs>\n";
  // Each glyph's outline once, numbered in the order of first use; the
  // glyph's number in the scene order (-1: it draws nothing).
  thread_local std::vector<std::pair<GlyphKey, const std::string*>> defined;
  thread_local std::vector<long> use;
  defined.clear();
  use.clear();
  for (const SceneOp& op : scene.ops) {
    if (op.kind != SceneOp::Glyph) continue;
    const SceneFace& sf = scene.faces[op.face];
    const GlyphKey key{sf.ft, op.gi, op.w};
    long id = -1;
    for (size_t k = 0; k < defined.size() && id < 0; k++)
      if (defined[k].first == key) id = (long)k;
    if (id < 0) {
      const std::string& d = GlyphPathData(sf, op.gi, op.w);
      if (!d.empty()) {
        id = (long)defined.size();
        defined.push_back({key, &d});
        o += "<path id=\"g";
        o += std::to_string(id);
        o += "\" d=\"";
        o += d;
        o += "\"/>\n";
      }
    }
    use.push_back(id);
  }
  o += "</defs>\n<g fill=\"rgb(0%,0%,0%)\">\n";
  size_t n = 0;
  unsigned ink = 0;  // 0xRRGGBB of the open group
  for (const SceneOp& op : scene.ops) {
    if (op.kind == SceneOp::Color && op.gi != ink) {
      // What follows in a group of its colour, as cairo gives it (percent).
      ink = op.gi;
      o += "</g>\n<g fill=\"rgb(";
      for (int shift = 16; shift >= 0; shift -= 8) {
        SvgNumber(o, ((ink >> shift) & 0xFF) / 255.0 * 100.0);
        o += shift ? "%," : "%";
      }
      o += ")\">\n";
    } else if (op.kind == SceneOp::Glyph) {
      const long id = use[n++];
      if (id < 0) continue;
      o += "<use xlink:href=\"#g";
      o += std::to_string(id);
      o += "\" x=\"";
      SvgNumber(o, op.x);
      o += "\" y=\"";
      SvgNumber(o, op.y);
      o += "\"/>\n";
    } else if (op.kind == SceneOp::Rect) {
      // cairo's rectangle: the corner in fixed point, the sides added to it.
      const long x0 = std::lrint(op.x * 256), y0 = std::lrint(op.y * 256);
      const long x1 = x0 + std::lrint(op.w * 256), y1 = y0 + std::lrint(op.h * 256);
      CairoPath rect;
      rect.MoveTo(x0, y0);
      rect.LineTo(x1, y0);
      rect.LineTo(x1, y1);
      rect.LineTo(x0, y1);
      rect.Close();
      o += "<path d=\"";
      rect.Write(o);
      o += "\"/>\n";
    }
  }
  o += "</g>\n</svg>\n";
}

// The SVG document of the window's formula in Math style.
ExportStatus MathSvgBytes(const std::string& head, std::string* out) {
  thread_local MathPage page;
  if (!MathPageOf(1, &page)) return NoMathFont();
  Scene scene;
  MakeMathScene(page.layout, page.x0, page.ytop, 1, &scene, false);
  SceneSvg(scene, std::max(1.0, page.w), std::max(1.0, page.h), head, out);
  return {};
}

// Draws a scene in black, each scene face drawn with face(number). With
// batch, the glyphs that follow one another in one face and em box are drawn
// in one call (a PNG picture: cairo's glyph drawing takes a lock shared by
// all threads at every call); where two of them touch the same pixel, their
// coverage is then added before the ink goes on, as for the glyphs of one
// text, instead of one glyph being drawn over the other.
template <typename FaceOf>
void DrawScene(cairo_t* cr, const Scene& scene, FaceOf face, bool batch) {
  C->cairo_save(cr);
  C->cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_font_options_t* opt = C->cairo_font_options_create();
  C->cairo_font_options_set_hint_style(opt, CAIRO_HINT_STYLE_NONE);
  C->cairo_font_options_set_hint_metrics(opt, CAIRO_HINT_METRICS_OFF);
  C->cairo_font_options_set_antialias(opt, CAIRO_ANTIALIAS_GRAY);
  C->cairo_set_font_options(cr, opt);
  C->cairo_font_options_destroy(opt);
  C->cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  // cairo looks its scaled font up again after each change of face or em
  // box, so both are set only when they change.
  cairo_font_face_t* current = nullptr;
  double emW = 0, emH = 0;
  std::vector<cairo_glyph_t> run;  // glyphs of one face and em box, drawn in one call
  auto flush = [&] {
    if (!run.empty()) C->cairo_show_glyphs(cr, run.data(), (int)run.size());
    run.clear();
  };
  for (const SceneOp& op : scene.ops) {
    if (op.kind != SceneOp::Glyph) flush();
    switch (op.kind) {
      case SceneOp::Glyph: {
        cairo_font_face_t* cf = face(op.face);
        if (!cf) break;
        if (cf != current || op.w != emW || op.h != emH) flush();
        if (cf != current) {
          C->cairo_set_font_face(cr, cf);
          current = cf;
        }
        if (op.w != emW || op.h != emH) {
          cairo_matrix_t fm;
          C->cairo_matrix_init_scale(&fm, op.w, op.h);
          C->cairo_set_font_matrix(cr, &fm);
          emW = op.w;
          emH = op.h;
        }
        run.push_back({op.gi, op.x, op.y});
        if (!batch) flush();
        break;
      }
      case SceneOp::MoveTo: C->cairo_move_to(cr, op.x, op.y); break;
      case SceneOp::LineTo: C->cairo_line_to(cr, op.x, op.y); break;
      case SceneOp::Close: C->cairo_close_path(cr); break;
      case SceneOp::Rect: C->cairo_rectangle(cr, op.x, op.y, op.w, op.h); break;
      case SceneOp::Fill: C->cairo_fill(cr); break;
      case SceneOp::Color:
        C->cairo_set_source_rgb(cr, (op.gi >> 16) / 255.0, ((op.gi >> 8) & 0xFF) / 255.0, (op.gi & 0xFF) / 255.0);
        break;
    }
  }
  flush();
  C->cairo_restore(cr);
}

// Draws a scene with the font set's faces (on the thread that owns them).
void DrawSceneHere(cairo_t* cr, const Scene& scene, bool batch = false) {
  DrawScene(cr, scene, [&](unsigned k) { return CairoFace(scene.faces[k].ft); }, batch);
}

// Every primitive of a list in black, in list coordinates (cairo y = -y).
void PaintCairo(cairo_t* cr, const DisplayList& list) {
  Scene scene;
  MakeScene(list, &scene);
  DrawSceneHere(cr, scene);
}

// ---- faces of the writer threads ----
//
// A FreeType face is used by one thread at a time, and the font set's faces
// belong to the drawing thread. A writer thread that draws a scene opens the
// font files again, on a library of the writers, whose face creation is
// serialised by a lock. Each thread leases a set of faces for its life; a set
// given back is leased again by the next thread, so the faces are opened once
// per writer, not per run. They are kept until the program ends.
struct FaceSet {
  std::map<std::pair<std::string, int>, cairo_font_face_t*> faces;
  bool leased = false;
};
struct FacePool {
  std::mutex lock;
  FT_Library lib = nullptr;
  std::vector<FaceSet*> sets;
};
FacePool& Pool() {
  static FacePool* pool = new FacePool;  // never destroyed: threads may use it until the end
  return *pool;
}
struct FaceLease {
  FaceSet* set = nullptr;
  ~FaceLease() {
    if (!set) return;
    std::lock_guard<std::mutex> hold(Pool().lock);
    set->leased = false;
  }
};
thread_local FaceLease ThisThreadFaces;

// This thread's cairo face of a font file's face, opened on first use; null
// when it cannot be opened.
cairo_font_face_t* ThreadFace(const std::string& file, int index) {
  FacePool& pool = Pool();
  FaceLease& lease = ThisThreadFaces;
  if (!lease.set) {
    std::lock_guard<std::mutex> hold(pool.lock);
    for (FaceSet* s : pool.sets)
      if (!s->leased) {
        lease.set = s;
        break;
      }
    if (!lease.set) {
      pool.sets.push_back(new FaceSet);
      lease.set = pool.sets.back();
    }
    lease.set->leased = true;
  }
  auto key = std::make_pair(file, index);
  auto it = lease.set->faces.find(key);
  if (it != lease.set->faces.end()) return it->second;
  cairo_font_face_t* cf = nullptr;
  FT_Face ft = nullptr;
  {
    std::lock_guard<std::mutex> hold(pool.lock);
    if (!pool.lib && FT_Init_FreeType(&pool.lib)) pool.lib = nullptr;
    if (pool.lib && !file.empty() && FT_New_Face(pool.lib, file.c_str(), index, &ft)) ft = nullptr;
  }
  if (ft) cf = NewCairoFace(ft);
  lease.set->faces[key] = cf;
  return cf;
}

// Draws a PNG's scene with this thread's own faces.
void DrawSceneOnThread(cairo_t* cr, const Scene& scene) {
  DrawScene(cr, scene, [&](unsigned k) { return ThreadFace(scene.faces[k].file, scene.faces[k].index); }, true);
}

// ---- PNG ----

// A big-endian 32-bit number, as PNG writes its numbers.
std::string Be32(uint32_t v) { return {(char)(v >> 24), (char)(v >> 16), (char)(v >> 8), (char)v}; }

// One PNG chunk: length, type, data and the CRC of type and data.
void PutChunk(std::string* out, const char* type, const std::string& data) {
  out->append(Be32((uint32_t)data.size()));
  out->append(type, 4);
  out->append(data);
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(type), 4);
  crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data.data()), data.size());
  out->append(Be32((uint32_t)crc));
}

// Filtered rows (each a filter byte 0 and its pixels) of grey (white) or grey
// and alpha (transparent) as a PNG file, with its resolution in pixels per
// metre and `formula` (the carried formula, export/Embed.h) in an iTXt chunk.
bool EncodePng(const unsigned char* rows, int w, int h, bool alpha, bool color, unsigned dpi,
               const std::string& formula, std::string* out) {
  try {
    out->assign("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr = Be32((uint32_t)w) + Be32((uint32_t)h);
    // 8 bits; grey (0), grey and alpha (4), RGB (2) or RGBA (6); deflate, no interlace
    ihdr += {8, (char)(color ? (alpha ? 6 : 2) : (alpha ? 4 : 0)), 0, 0, 0};
    PutChunk(out, "IHDR", ihdr);
    const uint32_t ppm = (uint32_t)std::lround(dpi / 0.0254);
    PutChunk(out, "pHYs", Be32(ppm) + Be32(ppm) + std::string(1, 1));  // per metre
    // keyword, no compression, no language tag, no translated keyword, text
    PutChunk(out, "iTXt", std::string(EmbedKeyword) + std::string(5, '\0') + formula);
    std::string stream;
    const size_t rowBytes = 1 + (size_t)w * ((color ? 3 : 1) + (alpha ? 1 : 0));
    if (!ZlibPictureStream(rows, rowBytes * (size_t)h, rowBytes, &stream)) return false;
    PutChunk(out, "IDAT", stream);
    PutChunk(out, "IEND", std::string());
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The image side of a PNG: the bitmap export's, times the scale.
long Scaled(long px, double scale) { return (long)std::ceil(px * scale - 1e-9); }

// ---- vector pages ----

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  try {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
  return CAIRO_STATUS_SUCCESS;
}

// The page of a vector output in list pixels: the frame of the smooth
// pictures (SmoothFrame), so that a PNG has its size at any resolution.
struct Page {
  double x0, ytop, w, h;  // left edge, top edge (list y, upward), size
};
Page PageOf(const DisplayList& list) {
  const RECTL r = SmoothFrame(list);
  return {(double)r.xLeft, (double)r.yTop, (double)(r.xRight - r.xLeft), (double)(r.yTop - r.yBottom)};
}

// One page w by h points on a vector surface made by make, drawn by draw(cr),
// its bytes in *out.
using MakeSurface = cairo_surface_t* (*)(cairo_write_func_t, void*, double, double);
template <typename Draw>
ExportStatus PageBytes(MakeSurface make, std::string* out, double w, double h, Draw draw) {
  out->clear();
  cairo_surface_t* surface = make(AppendBytes, out, std::max(1.0, w), std::max(1.0, h));
  cairo_t* cr = C->cairo_create(surface);
  draw(cr);
  C->cairo_show_page(cr);
  const bool ok = C->cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  C->cairo_destroy(cr);
  C->cairo_surface_finish(surface);
  const bool finished = C->cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  C->cairo_surface_destroy(surface);
  if (!ok || !finished) return {false, NoMemoryText};
  return {};
}

// A Math formula on a vector surface, one unit a point.
ExportStatus MathVectorBytes(MakeSurface make, std::string* out) {
  MathPage page;
  if (!MathPageOf(1, &page)) return NoMathFont();
  Scene scene;
  MakeMathScene(page.layout, page.x0, page.ytop, 1, &scene, false);
  return PageBytes(make, out, page.w, page.h, [&](cairo_t* cr) { DrawSceneHere(cr, scene); });
}

// An Encapsulated PostScript page: cairo's PostScript surface in EPS mode,
// the fonts embedded, the carried formula's comment lines in the setup.
cairo_surface_t* MakeEps(cairo_write_func_t write, void* closure, double w, double h) {
  cairo_surface_t* s = C->cairo_ps_surface_create_for_stream(write, closure, w, h);
  C->cairo_ps_surface_set_eps(s, 1);
  C->cairo_ps_surface_dsc_begin_setup(s);
  for (const std::string& line : EmbeddedFormulaLines(*Formel)) C->cairo_ps_surface_dsc_comment(s, line.c_str());
  return s;
}

// Draws a list on a vector surface made by make for the page's size in points.
ExportStatus VectorBytes(MakeSurface make, std::string* out) {
  if (!HaveCairo()) return NoCairo();
  if (Formel->Style == StyleMath) return MathVectorBytes(make, out);
  LaidOutCopy copy(MetricsAt(VectorRes));
  if (!copy.ok) return {false, NoMemoryText};
  const DisplayList& list = copy.list;
  const double unit = 1.0 / (list.metrics.dpimult ? list.metrics.dpimult : 1);  // points per layout pixel
  const Page page = PageOf(list);
  return PageBytes(make, out, page.w * unit, page.h * unit, [&](cairo_t* cr) {
    C->cairo_scale(cr, unit, unit);
    C->cairo_translate(cr, -page.x0, page.ytop);
    PaintCairo(cr, list);
  });
}

cairo_surface_t* MakeSvg(cairo_write_func_t write, void* closure, double w, double h) {
  cairo_surface_t* s = C->cairo_svg_surface_create_for_stream(write, closure, w, h);
  C->cairo_svg_surface_restrict_to_version(s, CAIRO_SVG_VERSION_1_1);
  return s;
}
cairo_surface_t* MakePdf(cairo_write_func_t write, void* closure, double w, double h) {
  cairo_surface_t* s = C->cairo_pdf_surface_create_for_stream(write, closure, w, h);
  // The formula itself, for Load, in the document's keywords (export/Embed.h).
  const std::string keywords = std::string(EmbedKeyword) + ":" + EmbeddedFormulaPayload(*Formel);
  C->cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_KEYWORDS, keywords.c_str());
  return s;
}

// UTF-8 text (the LaTeX writer's) as XML character data: the markup
// characters as entities, control characters left out.
std::string XmlText(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c >= 0x20 || c == '\n') out += (char)c;
  }
  return out;
}

// Writes bytes made by make to path through the export file.
ExportStatus WriteBytes(const char* path, const ExportStatus& made, const std::string& bytes) {
  if (!made.ok) return made;
  ExportFile out;
  if (!out.Open(path)) return {false, "Unable to open file !!"};
  out.Put(bytes);
  if (!out.Close()) return {false, WriteErrorText};
  return {};
}

}  // namespace

bool PaintViewImage(const View& view, double scale, double dx, double dy, unsigned char* argb, int w, int h,
                    int stride) {
  if (!HaveCairo()) return false;
  Scene scene;
  if (view.style == StyleMath) {
    if (!view.math.font) return false;
    // The page's scene in picture pixels from its top left corner, where
    // the list of the Classic style has its origin.
    MakeMathScene(view.math, view.pageX0, view.pageTop, view.scale, &scene, false);
  } else {
    MakeScene(view.list, &scene);
  }
  cairo_surface_t* surface = C->cairo_image_surface_create_for_data(argb, CAIRO_FORMAT_ARGB32, w, h, stride);
  cairo_t* cr = C->cairo_create(surface);
  C->cairo_set_source_rgb(cr, 1, 1, 1);
  C->cairo_paint(cr);
  C->cairo_scale(cr, scale, scale);
  C->cairo_translate(cr, dx, dy);
  DrawSceneHere(cr, scene);
  C->cairo_destroy(cr);
  C->cairo_surface_flush(surface);
  C->cairo_surface_destroy(surface);
  return true;
}

namespace {
// A PNG to be drawn: the scene of the formula's layout and all else the
// picture needs, so that a writer thread may draw and encode it while the
// next formula is laid out.
struct PngJob {
  Scene scene;
  int w = 0, h = 0;
  double scale = 1;    // picture pixels to a layout pixel
  double dx = 0, dy = 0;  // layout pixels from the scene's origin to the picture's top left corner
  bool white = false;  // on white (grey only), else black on transparent
  unsigned dpi = 0;
  std::string formula;  // carried for Load
};

// Lays the formula out for a PNG at dpi, black on transparent or on white.
ExportStatus PlanPng(unsigned dpi, bool white, PngJob* job) {
  if (!HaveCairo()) return NoCairo();
  dpi = std::clamp(dpi, MinPngRes, MaxPngRes);
  if (Formel->Style == StyleMath) {
    const double scale = dpi / 72.0;
    MathPage page;
    if (!MathPageOf(scale, &page)) return NoMathFont();
    const double w = std::round(page.w * scale), h = std::round(page.h * scale);
    if (w > 32767 || h > 32767 || w * h > (double)(1ull << 28))
      return {false, "The formula is too large for a PNG file at this resolution !!"};
    job->w = (int)std::max(1.0, w);
    job->h = (int)std::max(1.0, h);
    job->scale = 1;
    job->white = white;
    job->dpi = dpi;
    MakeMathScene(page.layout, page.x0, page.ytop, scale, &job->scene, true);
    job->formula = EmbeddedFormulaPayload(*Formel);
    return {};
  }
  // The layout of the picture's own pixels at the resolution's exact scale,
  // so that the picture has the size of the SVG and PDF pages; beyond the
  // largest scale a layout takes, that of a whole part of the resolution
  // drawn a whole number of times as large, so that its pixel rows stay
  // whole rows (a blank row beside a fraction bar stays blank).
  const double ppp = dpi / 72.0;
  const double scale = std::ceil(ppp / MaxExactScale() - 1e-9);
  LaidOutCopy copy(ExactMetricsAt(ppp / scale));
  if (!copy.ok) return {false, NoMemoryText};
  const RECTL frame = SmoothFrame(copy.list);
  const SIZEL image = FrameSize(frame);
  const long w = Scaled(image.cx, scale), h = Scaled(image.cy, scale);
  // PNG readers take sides to 32767 pixels; the picture is held in memory at 4 bytes a pixel.
  if (w > 32767 || h > 32767 || (unsigned long long)w * h > (1ull << 28))
    return {false, "The formula is too large for a PNG file at this resolution !!"};
  job->w = (int)std::max(1L, w);
  job->h = (int)std::max(1L, h);
  job->scale = scale;
  job->dx = -frame.xLeft;
  job->dy = frame.yTop;
  job->white = white;
  job->dpi = dpi;
  MakeScene(copy.list, &job->scene);
  job->formula = EmbeddedFormulaPayload(*Formel);
  return {};
}

// Black ink as PNG rows: on white the grey (red, green and blue of cairo's
// premultiplied ARGB are equal), on transparent grey 0 and the ink's share as
// the alpha. Blocks of 16 pixels, which the compiler turns into vector code.
constexpr int RowBlock = 16;
void GreyRow(const uint32_t* __restrict src, unsigned char* __restrict dst, int w) {
  int x = 0;
  for (; x + RowBlock <= w; x += RowBlock)
    for (int k = 0; k < RowBlock; ++k) dst[x + k] = (unsigned char)(src[x + k] & 0xFF);
  for (; x < w; ++x) dst[x] = (unsigned char)(src[x] & 0xFF);
}
void GreyAlphaRow(const uint32_t* __restrict src, unsigned char* __restrict dst, int w) {
  int x = 0;
  for (; x + RowBlock <= w; x += RowBlock)
    for (int k = 0; k < RowBlock; ++k) {
      dst[2 * (x + k)] = 0;
      dst[2 * (x + k) + 1] = (unsigned char)(src[x + k] >> 24);
    }
  for (; x < w; ++x) {
    dst[2 * x] = 0;
    dst[2 * x + 1] = (unsigned char)(src[x] >> 24);
  }
}

// A picture with colour as RGB rows (on white) or RGBA rows, cairo's
// premultiplied components divided by the alpha.
void ColorRow(const uint32_t* src, unsigned char* dst, int w, bool alpha) {
  for (int x = 0; x < w; ++x) {
    const uint32_t p = src[x];
    const unsigned a = p >> 24;
    unsigned c[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
    if (alpha && a != 0 && a != 255)
      for (unsigned& v : c) v = (v * 255 + a / 2) / a;
    for (int k = 0; k < 3; ++k) *dst++ = (unsigned char)c[k];
    if (alpha) *dst++ = (unsigned char)a;
  }
}

// A writer thread draws pictures up to this many pixels in memory it keeps
// (a list's pictures are small); larger ones, and the pictures drawn here,
// get memory of their own.
constexpr size_t KeptPicturePixels = 1u << 20;

// Draws a job and encodes it as a PNG file's bytes, the scene's faces those of
// the font set (here) or of this thread; false when memory ran out.
bool DrawAndEncode(const PngJob& job, bool here, std::string* out) {
  try {
    const size_t pixels = (size_t)job.w * job.h;
    thread_local std::vector<uint32_t> kept;
    std::vector<uint32_t> own;
    std::vector<uint32_t>& argb = !here && pixels <= KeptPicturePixels ? kept : own;
    // All transparent at first.
    if (argb.size() < pixels) argb.resize(pixels);
    std::memset(argb.data(), 0, pixels * sizeof(uint32_t));
    cairo_surface_t* surface = C->cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(argb.data()),
                                                                       CAIRO_FORMAT_ARGB32, job.w, job.h, job.w * 4);
    if (C->cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      C->cairo_surface_destroy(surface);
      return false;
    }
    cairo_t* cr = C->cairo_create(surface);
    if (job.white) {
      C->cairo_set_source_rgb(cr, 1, 1, 1);
      C->cairo_paint(cr);
    }
    C->cairo_scale(cr, job.scale, job.scale);
    C->cairo_translate(cr, job.dx, job.dy);
    if (here) DrawSceneHere(cr, job.scene, true);
    else DrawSceneOnThread(cr, job.scene);
    const bool drawn = C->cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    C->cairo_destroy(cr);
    C->cairo_surface_finish(surface);
    C->cairo_surface_destroy(surface);
    if (!drawn) return false;

    const bool color = job.scene.colored;
    const size_t channels = (color ? 3 : 1) + (job.white ? 0 : 1);
    const size_t rowBytes = 1 + (size_t)job.w * channels;  // the filter byte (none), the pixels
    std::unique_ptr<unsigned char[]> rows(new unsigned char[rowBytes * job.h]);  // every byte is set below
    for (int y = 0; y < job.h; ++y) {
      const uint32_t* src = argb.data() + (size_t)y * job.w;
      unsigned char* row = rows.get() + (size_t)y * rowBytes;
      row[0] = 0;
      if (color) ColorRow(src, row + 1, job.w, !job.white);
      else if (job.white) GreyRow(src, row + 1, job.w);
      else GreyAlphaRow(src, row + 1, job.w);
    }
    if (&argb == &own) std::vector<uint32_t>().swap(own);
    return EncodePng(rows.get(), job.w, job.h, !job.white, color, job.dpi, job.formula, out);
  } catch (const std::bad_alloc&) {
    return false;
  }
}
}  // namespace

ExportStatus PngBytes(unsigned dpi, bool white, std::string* out) {
  try {
    PngJob job;
    const ExportStatus planned = PlanPng(dpi, white, &job);
    if (!planned.ok) return planned;
    if (!DrawAndEncode(job, true, out)) return {false, NoMemoryText};
    return {};
  } catch (const std::bad_alloc&) {
    return {false, NoMemoryText};
  }
}

ExportStatus WritePNGFile(const char* path, unsigned dpi, bool white) {
  try {
    const std::string refusal = StoreRefusal(path);
    if (!refusal.empty()) return {false, refusal};
    auto job = std::make_shared<PngJob>();
    const ExportStatus planned = PlanPng(dpi, white, job.get());
    if (!planned.ok) return planned;
    // Under write-behind a writer thread draws, encodes and writes it, with
    // faces of its own. What it holds meanwhile: the scene, and a large
    // picture while it is drawn (a small one is drawn in the thread's kept memory).
    const size_t pixels = (size_t)job->w * job->h;
    const size_t expected = job->scene.ops.size() * sizeof(SceneOp) + job->formula.size() +
                            (pixels > KeptPicturePixels ? pixels * 4 : 0);
    if (QueueMadeOutput(path, expected, [job](std::string* out) { return DrawAndEncode(*job, false, out); }))
      return {};
    std::string bytes;
    const bool made = DrawAndEncode(*job, true, &bytes);
    return WriteBytes(path, made ? ExportStatus{} : ExportStatus{false, NoMemoryText}, bytes);
  } catch (const std::bad_alloc&) {
    return {false, NoMemoryText};
  }
}

ExportStatus SvgBytes(std::string* out) {
  try {
    // The title goes first inside the root element, the formula itself, for
    // Load, in the metadata after it (export/Embed.h).
    std::string title = XmlText(TexFragmentText());
    while (!title.empty() && (title.back() == '\n' || title.back() == ' ')) title.pop_back();
    const std::string head = "\n<title>" + title + "</title>" +
                             "\n<metadata><vurk2:formula xmlns:vurk2=\"urn:x-vurk2:formula\" version=\"1\" "
                             "encoding=\"base64\">" + EmbeddedFormulaPayload(*Formel) + "</vurk2:formula></metadata>";
    if (Formel->Style == StyleMath) return MathSvgBytes(head, out);
    ExportStatus st = VectorBytes(MakeSvg, out);
    if (!st.ok) return st;
    const size_t root = out->find("<svg");
    const size_t end = root == std::string::npos ? root : out->find('>', root);
    if (end != std::string::npos) out->insert(end + 1, head);
    return {};
  } catch (const std::bad_alloc&) {
    return {false, NoMemoryText};
  }
}

ExportStatus PdfBytes(std::string* out) {
  try {
    return VectorBytes(MakePdf, out);
  } catch (const std::bad_alloc&) {
    return {false, NoMemoryText};
  }
}

ExportStatus WriteMathEPSFile(const char* path) {
  std::string bytes;
  ExportStatus made;
  try {
    made = HaveCairo() ? MathVectorBytes(MakeEps, &bytes) : NoCairo();
  } catch (const std::bad_alloc&) {
    made = {false, NoMemoryText};
  }
  return WriteBytes(path, made, bytes);
}

namespace {
// The one-bit picture of part of a Math page w by h pixels at scale (part:
// columns and rows, y up from the page's bottom): the scene's coverage of at
// least one half is ink. The part is drawn as the whole page is, moved by
// whole pixels, so its pixels are the page's.
bool MathPageBits(const MathLayout& layout, double scale, double x0, double top, long w, long h, const RECTL& part,
                  std::vector<unsigned char>* bits) {
  if (!HaveCairo() || !layout.font) return false;
  try {
    const long pw = part.xRight - part.xLeft, ph = part.yTop - part.yBottom;
    if (pw <= 0 || ph <= 0 || part.xLeft < 0 || part.yBottom < 0 || part.xRight > w || part.yTop > h) return false;
    const double left = part.xLeft, above = h - part.yTop;  // the part's top left corner in the page
    const SceneClip clip = {left, above, left + pw, above + ph};
    Scene scene;
    MakeMathScene(layout, x0, top, scale, &scene, true, &clip);
    const int stride = (int)((pw + 3) / 4 * 4);
    thread_local std::vector<unsigned char> grey;
    grey.assign((size_t)stride * ph, 0);
    cairo_surface_t* surface =
        C->cairo_image_surface_create_for_data(grey.data(), CAIRO_FORMAT_A8, (int)pw, (int)ph, stride);
    cairo_t* cr = C->cairo_create(surface);
    C->cairo_translate(cr, -left, -above);
    DrawSceneHere(cr, scene);
    const bool ok = C->cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    C->cairo_destroy(cr);
    C->cairo_surface_finish(surface);
    C->cairo_surface_destroy(surface);
    if (!ok) return false;
    // One bit a pixel, ink 1, the first bit the leftmost; rows bottom first,
    // each padded to 4 bytes.
    const size_t line = (size_t)(pw + 31) / 32 * 4;
    bits->assign(line * ph, 0);
    for (long y = 0; y < ph; ++y) {
      const unsigned char* src = grey.data() + (size_t)y * stride;
      unsigned char* dst = bits->data() + (size_t)(ph - 1 - y) * line;
      long x = 0;
      for (; x + 8 <= pw; x += 8) {  // eight pixels a byte
        unsigned byte = 0;
        for (int k = 0; k < 8; ++k) byte = byte << 1 | (src[x + k] >> 7);
        dst[x >> 3] = (unsigned char)byte;
      }
      for (; x < pw; ++x)
        if (src[x] >= 128) dst[x >> 3] |= (unsigned char)(0x80 >> (x & 7));
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}
}  // namespace

void InstallMathPagePainter() { MathPagePainter = MathPageBits; }

ExportStatus MathBitmapBits(unsigned dpi, long* w, long* h, std::vector<unsigned char>* bits) {
  if (!HaveCairo()) return NoCairo();
  try {
    const double scale = dpi / 72.0;
    MathPage page;
    if (!MathPageOf(scale, &page)) return NoMathFont();
    *w = std::max(1L, std::lround(page.w * scale));
    *h = std::max(1L, std::lround(page.h * scale));
    if (*w > 65535 || *h > 65535 || (double)*w * *h > (double)(1ull << 30))
      return {false, "The formula is too large for a bitmap file (more than 65535 pixels) !!"};
    if (!MathPageBits(page.layout, scale, page.x0, page.ytop, *w, *h, RECTL{0, 0, (LONG)*w, (LONG)*h}, bits))
      return {false, NoMemoryText};
    return {};
  } catch (const std::bad_alloc&) {
    return {false, NoMemoryText};
  }
}

ExportStatus WriteSVGFile(const char* path) {
  const std::string refusal = StoreRefusal(path);
  if (!refusal.empty()) return {false, refusal};
  std::string bytes;
  const ExportStatus made = SvgBytes(&bytes);
  return WriteBytes(path, made, bytes);
}

ExportStatus WritePDFFile(const char* path) {
  const std::string refusal = StoreRefusal(path);
  if (!refusal.empty()) return {false, refusal};
  std::string bytes;
  const ExportStatus made = PdfBytes(&bytes);
  return WriteBytes(path, made, bytes);
}

void SaveAsPNG() {
  SaveAsWith("Save as a PNG file.", "PNG picture (*.png)",
             [](const char* path) { return WritePNGFile(path, SaveRes, false); });
}
void SaveAsSVG() { SaveAsWith("Save as an SVG file.", "SVG picture (*.svg)", WriteSVGFile); }
void SaveAsPDF() { SaveAsWith("Save as a PDF file.", "PDF document (*.pdf)", WritePDFFile); }

std::string TexFragmentText() {
  MemoryStream out;
  LineStruct* line = Formel ? Formel->FirstLine : nullptr;
  for (unsigned j = 0; Formel && j < Formel->NrOfLines && line; j++, line = line->NextLine) {
    out.Put("\\[ ");
    WriteTexLine(out, line);
    out.Put(" \\]\n");
  }
  return out.Text();
}
