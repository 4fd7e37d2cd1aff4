// Logical fonts of the drawing layer on fontconfig and FreeType: face-name
// resolution, the font enumeration, logical-font creation by local identifier,
// character boxes, width tables and character strings.
//
// Called by the font set (display/Fonts.cpp), the renderer (display/Write.cpp)
// and the window half. Face names follow the desktop's convention:
//  - "FAMILY", "FAMILY Bold", "FAMILY Italic", "FAMILY Bold Italic" name the
//    family in that style. A face counts as installed when fontconfig matches
//    the family itself or a metric-compatible alias of it (a strong binding in
//    the substituted pattern, e.g. Liberation Serif for Times New Roman) *and*
//    the matched font has the requested weight and slant and is scalable;
//    anything else is a fallback.
//  - "Symbol Set" is served by URW Standard Symbols PS, its Type 1 file, with
//    the font's own (Adobe Symbol) encoding selected, so a Symbol-encoding
//    byte addresses its glyph directly (0x61 alpha, 0xF2 integral ...).
// Text faces map a byte to the Unicode code point of the same value (ISO
// Latin-1), and take any code point through GpiCodePointsAt and the width
// query (the math face of the sixth font code). A code the font has no glyph
// for has advance 0 and draws nothing.
//
// Speed: one FT_Size per (face, box width, box height) and one rasterised
// one-bit glyph per (face, box width, box height, code) are kept, so drawing
// a character is a table lookup and a few byte operations. Face names are
// resolved through the font cache (fontcache.cpp) when it is valid, so that a
// warm start does not start fontconfig; fontconfig's answer for a name not in
// the cache is added to it. The configuration is fontconfig's current one,
// which the desktop program shares with Qt (Qt loads it first); only a test's
// own configuration file is loaded separately, and is never cached.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include "platform/fault.h"
#include "platform/ftface.h"
#include "platform/gpi_internal.h"

namespace gpi {
void DrawMono(Bitmap& bm, int x, int yTop, int w, int h, int pitch, const uint8_t* buf);
}

namespace {

using gpi::Bitmap;
using gpi::PresSpace;

constexpr const char* kSymbolFace = "Symbol Set";
constexpr const char* kSymbolFamily = "Standard Symbols PS";
constexpr const char* kDefaultFamily = "serif";
constexpr int kMaxBox = 8192;              // largest character box side in pixels
constexpr size_t kMaxGlyphs = 200000;      // glyph cache limit (then it starts afresh)
constexpr size_t kMaxGlyphBytes = 64u << 20;  // bitmap bytes the cache holds, likewise
constexpr size_t kMaxGlyphTables = 4096;   // (face, box) tables of 2 KB each, likewise
constexpr size_t kMaxSizesPerFace = 512;   // FT_Size limit per face (then it starts afresh)

struct Glyph {
  int left = 0, top = 0, width = 0, rows = 0, pitch = 0;
  int advance = 0;
  std::vector<uint8_t> bits;
};

struct Face {
  std::string file;
  int index = 0;
  bool symbol = false;  // bytes are the font's own encoding, not Latin-1
  FT_Face ft = nullptr;
  FT_Face outline = nullptr;  // the second face of platform::OutlineFace, opened on first use
  std::map<std::pair<int, int>, FT_Size> sizes;
  // Outline boxes in font units by code, as platform::GlyphInkBox found them
  // (ok false: the code has no outline); the layout asks for them at every pass.
  struct Ink {
    bool ok;
    FT_BBox box;
  };
  std::unordered_map<unsigned, Ink> inks;
};

// A resolved face name: which loaded face serves it, and whether exactly.
struct Resolved {
  int face = -1;
  bool exact = false;
};

struct FontState {
  FT_Library lib = nullptr;
  FcConfig* config = nullptr;  // a reference held (current) or owned (test file)
  bool cacheRead = false;
  std::vector<gpi::CachedFace> cached;  // the font cache's faces, oldest first
  std::string configFile;
  std::string missingFace;
  std::vector<Face> faces;
  std::map<std::string, Resolved> resolved;
  std::vector<std::string> matchNames;  // full face name of each match number - 1
  // Rasterised glyphs: one table of 256 codes per (face, box width, box
  // height), made on first use. The last few tables used are found again by
  // a short scan (a formula mixes a few fonts and sizes).
  using GlyphTable = std::array<std::unique_ptr<Glyph>, 256>;
  std::unordered_map<uint64_t, GlyphTable> glyphs;
  std::unordered_map<uint64_t, std::unique_ptr<Glyph>> bigGlyphs;  // codes above 255
  std::unordered_map<unsigned, int> fallbacks;  // FaceForCode's face of a code point (-1 none)
  size_t glyphCount = 0;
  size_t glyphBytes = 0;        // bitmap bytes of the cached glyphs
  unsigned long rasterised = 0; // glyphs made since start (a test counter)
  struct Recent {
    uint64_t key = ~0ull;
    GlyphTable* table = nullptr;
  };
  std::array<Recent, 8> recent;
  unsigned nextRecent = 0;  // the entry replaced next

  ~FontState() {
    for (Face& f : faces) {
      if (f.ft) FT_Done_Face(f.ft);  // also releases its sizes
      if (f.outline) FT_Done_Face(f.outline);
    }
    if (lib) FT_Done_FreeType(lib);
    if (config) FcConfigDestroy(config);
  }
};
FontState& S() {
  static FontState s;
  return s;
}

FcConfig* Config() {
  FontState& s = S();
  if (!s.config) {
    if (s.configFile.empty()) {
      s.config = FcConfigReference(nullptr);  // the current configuration, loaded if nobody has yet
    } else {
      s.config = FcConfigCreate();
      if (s.config && (!FcConfigParseAndLoad(s.config, (const FcChar8*)s.configFile.c_str(), FcTrue) ||
                       !FcConfigBuildFonts(s.config))) {
        FcConfigDestroy(s.config);
        s.config = FcConfigCreate();
      }
    }
  }
  return s.config;
}

// Family names compare as fontconfig compares them: case and blanks ignored.
bool SameFamily(const char* a, const char* b) {
  for (;;) {
    while (*a == ' ') ++a;
    while (*b == ' ') ++b;
    if (!*a || !*b) return !*a && !*b;
    if (std::tolower((unsigned char)*a) != std::tolower((unsigned char)*b)) return false;
    ++a, ++b;
  }
}

// Splits "FAMILY Bold Italic" into the family and its style.
void ParseFaceName(const std::string& name, std::string* family, bool* bold, bool* italic) {
  static const struct { const char* suffix; bool bold, italic; } styles[] = {
      {" Bold Italic", true, true}, {" Bold", true, false}, {" Italic", false, true}};
  *family = name;
  *bold = *italic = false;
  for (const auto& st : styles) {
    size_t n = std::strlen(st.suffix);
    if (name.size() > n && name.compare(name.size() - n, n, st.suffix) == 0) {
      *family = name.substr(0, name.size() - n);
      *bold = st.bold;
      *italic = st.italic;
      return;
    }
  }
}

// Loads (once) the face of a font file; returns its index or -1.
int LoadFace(const std::string& file, int index, bool symbol) {
  FontState& s = S();
  for (size_t i = 0; i < s.faces.size(); ++i)
    if (s.faces[i].file == file && s.faces[i].index == index && s.faces[i].symbol == symbol) return (int)i;
  if (!s.lib && FT_Init_FreeType(&s.lib)) return -1;
  FT_Face ft = nullptr;
  if (FT_New_Face(s.lib, file.c_str(), index, &ft)) return -1;
  if (symbol) {
    if (FT_Select_Charmap(ft, FT_ENCODING_ADOBE_CUSTOM) && FT_Select_Charmap(ft, FT_ENCODING_MS_SYMBOL) &&
        ft->num_charmaps > 0)
      FT_Set_Charmap(ft, ft->charmaps[0]);
  } else {
    FT_Select_Charmap(ft, FT_ENCODING_UNICODE);
  }
  Face f;
  f.file = file;
  f.index = index;
  f.symbol = symbol;
  f.ft = ft;
  s.faces.push_back(std::move(f));
  return (int)s.faces.size() - 1;
}

// The font file fontconfig chooses for a pattern, with the facts needed to
// judge the match. Returns false when nothing at all matched.
struct MatchInfo {
  std::string file, family;
  int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  bool scalable = false, type1 = false;
  std::vector<std::string> strongFamilies;  // requested family and its strong aliases
};
bool MatchPattern(FcPattern* pat, MatchInfo* out) {
  FcConfig* cfg = Config();
  FcConfigSubstitute(cfg, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcValue v;
  FcValueBinding b;
  for (int i = 0; FcPatternGetWithBinding(pat, FC_FAMILY, i, &v, &b) == FcResultMatch; ++i) {
    if (b == FcValueBindingWeak) break;
    if (v.type == FcTypeString) out->strongFamilies.emplace_back((const char*)v.u.s);
  }
  FcResult res;
  FcPattern* m = FcFontMatch(cfg, pat, &res);
  if (!m) return false;
  FcChar8* str = nullptr;
  if (FcPatternGetString(m, FC_FILE, 0, &str) == FcResultMatch) out->file = (const char*)str;
  if (FcPatternGetString(m, FC_FAMILY, 0, &str) == FcResultMatch) out->family = (const char*)str;
  if (FcPatternGetString(m, FC_FONTFORMAT, 0, &str) == FcResultMatch)
    out->type1 = std::strcmp((const char*)str, "Type 1") == 0;
  FcPatternGetInteger(m, FC_INDEX, 0, &out->index);
  FcPatternGetInteger(m, FC_WEIGHT, 0, &out->weight);
  FcPatternGetInteger(m, FC_SLANT, 0, &out->slant);
  FcBool sc = FcFalse;
  FcPatternGetBool(m, FC_SCALABLE, 0, &sc);
  out->scalable = sc;
  FcPatternDestroy(m);
  return !out->file.empty();
}

// Finds the font for a text family in a style, judging the match as above.
Resolved ResolveText(const std::string& family, bool bold, bool italic, bool forceFallback) {
  FcPattern* pat = FcPatternCreate();
  if (!pat) return {};
  FcPatternAddString(pat, FC_FAMILY, (const FcChar8*)(family.empty() ? kDefaultFamily : family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  MatchInfo mi;
  bool ok = MatchPattern(pat, &mi);
  FcPatternDestroy(pat);
  if (!ok) return {};
  Resolved r;
  r.face = LoadFace(mi.file, mi.index, false);
  bool familyOk = false;
  for (const std::string& f : mi.strongFamilies) familyOk = familyOk || SameFamily(f.c_str(), mi.family.c_str());
  bool styleOk = (mi.weight >= FC_WEIGHT_DEMIBOLD) == bold && (mi.slant != FC_SLANT_ROMAN) == italic;
  r.exact = !forceFallback && !family.empty() && r.face >= 0 && familyOk && styleOk && mi.scalable;
  return r;
}

// The symbol face: the Type 1 file of Standard Symbols PS in its own encoding.
Resolved ResolveSymbol(bool forceFallback) {
  FcPattern* pat = FcPatternCreate();
  if (!pat) return {};
  FcPatternAddString(pat, FC_FAMILY, (const FcChar8*)kSymbolFamily);
  FcPatternAddString(pat, FC_FONTFORMAT, (const FcChar8*)"Type 1");
  MatchInfo mi;
  bool ok = MatchPattern(pat, &mi);
  FcPatternDestroy(pat);
  bool exact = ok && !forceFallback && mi.type1 && SameFamily(mi.family.c_str(), kSymbolFamily);
  if (!exact) {
    Resolved r = ResolveText("", false, false, true);
    return r;
  }
  Resolved r;
  r.face = LoadFace(mi.file, mi.index, true);
  r.exact = r.face >= 0;
  return r;
}

constexpr size_t kMaxCachedFaces = 64;  // the oldest faces leave the cache first

// Every path the font cache is stamped with: the configuration's files and
// directories, its font directories and its cache directories.
std::vector<std::string> ConfigPaths(FcConfig* cfg) {
  std::vector<std::string> out;
  for (FcStrList* list : {FcConfigGetConfigFiles(cfg), FcConfigGetConfigDirs(cfg), FcConfigGetFontDirs(cfg),
                          FcConfigGetCacheDirs(cfg)}) {
    if (!list) continue;
    while (FcChar8* p = FcStrListNext(list)) out.emplace_back((const char*)p);
    FcStrListDone(list);
  }
  return out;
}

// The cached answer for a face name, when the cache is valid and holds it.
bool FromCache(const std::string& faceName, Resolved* r) {
  FontState& s = S();
  if (!s.cacheRead) {
    s.cacheRead = true;
    gpi::ReadFontCache((unsigned)FcGetVersion(), &s.cached);
  }
  for (const gpi::CachedFace& e : s.cached) {
    if (e.name != faceName) continue;
    r->face = e.file.empty() ? -1 : LoadFace(e.file, e.index, e.symbol);
    r->exact = e.exact && r->face >= 0;
    return true;
  }
  return false;
}

// Adds fontconfig's answer for a face name to the cache and writes it.
void ToCache(const std::string& faceName, const Resolved& r) {
  FontState& s = S();
  gpi::CachedFace e;
  e.name = faceName;
  if (r.face >= 0) {
    const Face& f = s.faces[(size_t)r.face];
    e.file = f.file;
    e.index = f.index;
    e.symbol = f.symbol;
  }
  e.exact = r.exact;
  s.cached.erase(std::remove_if(s.cached.begin(), s.cached.end(),
                                [&](const gpi::CachedFace& c) { return c.name == faceName; }),
                 s.cached.end());
  s.cached.push_back(std::move(e));
  if (s.cached.size() > kMaxCachedFaces) s.cached.erase(s.cached.begin());
  gpi::WriteFontCache((unsigned)FcGetVersion(), ConfigPaths(Config()), s.cached);
}

// A face name's font: remembered for the process, then from the font cache,
// then through fontconfig (see the file comment). A face reported missing by
// the test hook always goes through fontconfig.
Resolved Resolve(const std::string& faceName) {
  FontState& s = S();
  bool missing = !s.missingFace.empty() && s.missingFace == faceName;
  std::string key = (missing ? "\x01" : "") + faceName;
  auto it = s.resolved.find(key);
  if (it != s.resolved.end()) return it->second;
  Resolved r;
  const bool cacheable = !missing && s.configFile.empty();
  if (cacheable && FromCache(faceName, &r)) {
    s.resolved[key] = r;
    return r;
  }
  if (faceName == kSymbolFace) {
    r = ResolveSymbol(missing);
  } else {
    std::string family;
    bool bold, italic;
    ParseFaceName(faceName, &family, &bold, &italic);
    r = ResolveText(family, bold, italic, missing);
  }
  if (cacheable) ToCache(faceName, r);
  s.resolved[key] = r;
  return r;
}

// Drops all sizes and glyphs (cache limits reached or configuration changed).
void ClearGlyphCache() {
  FontState& s = S();
  s.glyphs.clear();
  s.bigGlyphs.clear();
  s.glyphCount = 0;
  s.glyphBytes = 0;
  s.recent.fill({});
  for (Face& f : s.faces) {
    for (auto& kv : f.sizes) FT_Done_Size(kv.second);
    f.sizes.clear();
  }
}

FT_Size SizeFor(Face& f, int w, int h) {
  auto key = std::make_pair(w, h);
  auto it = f.sizes.find(key);
  if (it != f.sizes.end()) return it->second;
  if (f.sizes.size() >= kMaxSizesPerFace) ClearGlyphCache();
  FT_Size size = nullptr;
  if (FT_New_Size(f.ft, &size)) return nullptr;
  FT_Activate_Size(size);
  if (FT_Set_Pixel_Sizes(f.ft, (FT_UInt)w, (FT_UInt)h)) {
    FT_Done_Size(size);
    return nullptr;
  }
  f.sizes[key] = size;
  return size;
}

int BoxPixels(FIXED fx) {
  long px = ((long)fx + 0x8000) >> 16;
  return (int)std::clamp<long>(px, 1, kMaxBox);
}

// The glyph table of a (face, box) key, made empty when new.
FontState::GlyphTable& TableFor(FontState& s, uint64_t key) {
  for (const FontState::Recent& r : s.recent)
    if (r.key == key) return *r.table;
  if (s.glyphs.size() >= kMaxGlyphTables && !s.glyphs.count(key)) ClearGlyphCache();
  FontState::Recent& r = s.recent[s.nextRecent++ % s.recent.size()];
  r.key = key;
  r.table = &s.glyphs[key];
  return *r.table;
}

// Rasterises code in face f at a box of w by h pixels into g (an empty glyph
// of advance 0 when the face has none). A text face's code is a Unicode code
// point; the symbol face's a byte of its own encoding.
void Rasterise(Face& f, int w, int h, unsigned code, Glyph& g) {
  FT_UInt gi = (f.symbol || code >= 0x20) ? FT_Get_Char_Index(f.ft, code) : 0;
  FT_Size size = gi ? SizeFor(f, w, h) : nullptr;
  if (!size) return;
  FT_Activate_Size(size);
  if (FT_Load_Glyph(f.ft, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) return;
  FT_GlyphSlot slot = f.ft->glyph;
  g.advance = (int)((slot->advance.x + 32) >> 6);
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_MONO || bm.rows == 0 || bm.width == 0) return;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = (int)bm.width;
  g.rows = (int)bm.rows;
  g.pitch = (g.width + 7) / 8;
  g.bits.resize((size_t)g.pitch * g.rows);
  for (int r = 0; r < g.rows; ++r) {
    const uint8_t* src =
        bm.pitch >= 0 ? bm.buffer + (size_t)r * bm.pitch : bm.buffer + (size_t)(g.rows - 1 - r) * (-bm.pitch);
    std::memcpy(g.bits.data() + (size_t)r * g.pitch, src, g.pitch);
  }
}

// The glyph of a code in a face at a box, rasterised once: a bracket or
// integral stretched to a tall box is one more (face, width, height) table, so
// a redraw finds it again. Codes above 255 (code points of a text face) are
// kept one by one beside the tables. The cache is bounded in glyphs, tables,
// sizes and bitmap bytes, and starts afresh past any bound. Null for a code
// the face cannot serve, and with *oom set when the glyph's memory could not
// be had (nothing is cached then, so a later call tries again).
const Glyph* GlyphFor(int faceIndex, int w, int h, unsigned code, bool* oom = nullptr) {
  FontState& s = S();
  if (faceIndex < 0 || faceIndex >= (int)s.faces.size() || code > 0x10FFFF) return nullptr;
  Face& f = s.faces[faceIndex];
  if (code > 255 && f.symbol) return nullptr;
  const uint64_t key = ((uint64_t)faceIndex << 32) | ((uint64_t)w << 16) | (uint64_t)h;
  const uint64_t bigKey = ((uint64_t)faceIndex << 50) | ((uint64_t)code << 28) | ((uint64_t)w << 14) | (uint64_t)h;
  try {
    if (code <= 255) {
      if (const Glyph* cached = TableFor(s, key)[code].get()) return cached;
    } else {
      auto it = s.bigGlyphs.find(bigKey);
      if (it != s.bigGlyphs.end()) return it->second.get();
    }
    if (s.glyphCount >= kMaxGlyphs || s.glyphBytes >= kMaxGlyphBytes) ClearGlyphCache();
    if (fault::GlyphFails()) throw std::bad_alloc();
    auto made = std::make_unique<Glyph>();
    Rasterise(f, w, h, code, *made);
    ++s.glyphCount;
    ++s.rasterised;
    s.glyphBytes += made->bits.size();
    // Looked up again: making the size may have cleared the cache.
    if (code > 255) return (s.bigGlyphs[bigKey] = std::move(made)).get();
    return (TableFor(s, key)[code] = std::move(made)).get();
  } catch (const std::bad_alloc&) {
    if (oom) *oom = true;
    return nullptr;
  }
}

// A face for a code point that face `face` lacks: the font fontconfig finds
// for the code point (a serif face preferred), found once per code point;
// `face` itself when none has it. Bytes and the symbol face keep their face.
int FaceForCode(int face, unsigned code) {
  FontState& s = S();
  if (code <= 255 || face < 0 || face >= (int)s.faces.size() || s.faces[face].symbol) return face;
  if (FT_Get_Char_Index(s.faces[face].ft, code)) return face;
  auto it = s.fallbacks.find(code);
  if (it != s.fallbacks.end()) return it->second < 0 ? face : it->second;
  int found = -1;
  FcPattern* pat = FcPatternCreate();
  FcCharSet* cs = FcCharSetCreate();
  if (pat && cs && FcCharSetAddChar(cs, code)) {
    FcPatternAddString(pat, FC_FAMILY, (const FcChar8*)kDefaultFamily);
    FcPatternAddCharSet(pat, FC_CHARSET, cs);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    MatchInfo mi;
    if (MatchPattern(pat, &mi)) {
      const int f = LoadFace(mi.file, mi.index, false);
      if (f >= 0 && FT_Get_Char_Index(s.faces[f].ft, code)) found = f;
    }
  }
  if (cs) FcCharSetDestroy(cs);
  if (pat) FcPatternDestroy(pat);
  s.fallbacks[code] = found;
  return found < 0 ? face : found;
}

// The face serving the selected font of a presentation space.
int CurrentFace(const PresSpace& ps) {
  if (ps.charSet != 0 && ps.charFont) return ps.charFont->face;
  auto it = ps.fonts.find(ps.charSet);
  if (it != ps.fonts.end()) return it->second.face;
  return Resolve("").face;  // the default font
}

// The match number the enumeration gives a face name: it carries the full
// name past the 32-byte face-name fields of the records.
LONG MatchNumber(const std::string& faceName) {
  std::vector<std::string>& names = S().matchNames;
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == faceName) return (LONG)i + 1;
  names.push_back(faceName);
  return (LONG)names.size();
}

// The face name of an attribute record: the full name behind its match number
// when the record's (possibly cut) name begins it, else the record's name.
std::string FaceNameOf(const FATTRS& fat) {
  char name[FACESIZE + 1] = {};
  std::memcpy(name, fat.szFacename, FACESIZE);
  const std::vector<std::string>& names = S().matchNames;
  if (fat.lMatch > 0 && (size_t)fat.lMatch <= names.size() && name[0]) {
    const std::string& full = names[(size_t)fat.lMatch - 1];
    if (full.compare(0, std::strlen(name), name) == 0) return full;
  }
  return name;
}

void CopyName(char* dst, const std::string& src) {
  std::memset(dst, 0, FACESIZE);
  std::strncpy(dst, src.c_str(), FACESIZE - 1);
}

}  // namespace

namespace gpi {
void ReleaseFonts(PresSpace& ps) {
  ps.fonts.clear();
  ps.charSet = 0;
  ps.charFont = nullptr;
}
}  // namespace gpi

using gpi::FindPS;

// The face counts once when it is installed (see the file comment), else 0.
// The records are FONTMETRICS; lMetricsLength bytes of each are written. The
// match number identifies the full face name for GpiCreateLogFont, so names
// longer than the record's field still select the right face.
LONG GpiQueryFonts(HPS hps, ULONG, PCSZ pszFacename, LONG* plReqFonts, LONG lMetricsLength,
                   FONTMETRICS* afmMetrics) {
  if (!FindPS(hps) || !pszFacename || !plReqFonts) return 0;
  Resolved r = Resolve(pszFacename);
  LONG count = r.exact ? 1 : 0;
  if (*plReqFonts <= 0) return count;
  LONG n = std::min(*plReqFonts, count);
  for (LONG i = 0; i < n && afmMetrics; ++i) {
    FONTMETRICS fm{};
    std::string family;
    bool bold, italic;
    if (std::strcmp(pszFacename, kSymbolFace) == 0) family = kSymbolFace, bold = italic = false;
    else ParseFaceName(pszFacename, &family, &bold, &italic);
    CopyName(fm.szFamilyname, family);
    CopyName(fm.szFacename, pszFacename);
    fm.lMatch = MatchNumber(pszFacename);
    fm.fsDefn = 0x0001;  // outline
    fm.usWeightClass = bold ? 7 : 5;
    fm.usWidthClass = 5;
    size_t len = std::min<size_t>(lMetricsLength > 0 ? (size_t)lMetricsLength : 0, sizeof(FONTMETRICS));
    std::memcpy(&afmMetrics[i], &fm, len);
  }
  *plReqFonts = n;
  return count - n;
}

LONG GpiCreateLogFont(HPS hps, PCSZ, LONG lLcid, const FATTRS* pfat) {
  PresSpace* ps = FindPS(hps);
  if (!ps || !pfat || lLcid < 1 || lLcid > 254) return GPI_ERROR;
  Resolved r = Resolve(FaceNameOf(*pfat));
  if (r.face < 0) return GPI_ERROR;
  ps->fonts[lLcid] = gpi::LogFont{r.face, r.exact};
  return r.exact ? FONT_MATCH : FONT_DEFAULT;
}

BOOL GpiSetCharSet(HPS hps, LONG lLcid) {
  PresSpace* ps = FindPS(hps);
  if (!ps) return FALSE;
  const gpi::LogFont* font = nullptr;
  if (lLcid != 0) {
    auto it = ps->fonts.find(lLcid);
    if (it == ps->fonts.end()) return FALSE;
    font = &it->second;
  }
  ps->charSet = lLcid;
  ps->charFont = font;
  return TRUE;
}

BOOL GpiSetCharBox(HPS hps, const SIZEF* psizfxBox) {
  PresSpace* ps = FindPS(hps);
  if (!ps || !psizfxBox) return FALSE;
  ps->boxW = psizfxBox->cx;
  ps->boxH = psizfxBox->cy;
  return TRUE;
}

BOOL GpiDeleteSetId(HPS hps, LONG lLcid) {
  PresSpace* ps = FindPS(hps);
  if (!ps) return FALSE;
  if (lLcid == LCID_ALL) {
    gpi::ReleaseFonts(*ps);
    return TRUE;
  }
  if (ps->charSet == lLcid) {
    ps->charSet = 0;
    ps->charFont = nullptr;
  }
  if (!ps->fonts.erase(lLcid)) return FALSE;
  return TRUE;
}

// Pixel rows: the base line runs along the bottom edge of row y, so ink above
// the base line starts at row y and descenders reach below it. The current
// position moves to the end of the string.
template <class Code>
LONG ShowCodes(HPS hps, const POINTL* pptlPoint, LONG lCount, const Code* codes) {
  PresSpace* ps = FindPS(hps);
  if (!ps || !pptlPoint || lCount < 0 || (lCount && !codes)) return 0;
  Bitmap* bm = gpi::TargetOf(ps);
  int face = CurrentFace(*ps), w = BoxPixels(ps->boxW), h = BoxPixels(ps->boxH);
  long x = pptlPoint->x, y = pptlPoint->y;
  bool oom = false;
  for (LONG i = 0; i < lCount; ++i) {
    const Glyph* g = GlyphFor(FaceForCode(face, (unsigned)codes[i]), w, h, (unsigned)codes[i], &oom);
    if (!g) continue;
    if (bm && g->rows)
      gpi::DrawMono(*bm, (int)(x + g->left), (int)(y + g->top - 1), g->width, g->rows, g->pitch, g->bits.data());
    x += g->advance;
  }
  ps->pos = POINTL{(LONG)x, (LONG)y};
  gpi::Changed(ps);
  return oom ? GPI_ERROR : 1;  // a glyph without memory is missing from the picture
}

LONG GpiCharStringAt(HPS hps, const POINTL* pptlPoint, LONG lCount, const char* pchString) {
  return ShowCodes(hps, pptlPoint, lCount, reinterpret_cast<const unsigned char*>(pchString));
}

LONG GpiCodePointsAt(HPS hps, const POINTL* pptlPoint, LONG lCount, const ULONG* codes) {
  return ShowCodes(hps, pptlPoint, lCount, codes);
}

BOOL GpiQueryWidthTable(HPS hps, LONG lFirstChar, LONG lCount, LONG* alData) {
  PresSpace* ps = FindPS(hps);
  if (!ps || !alData || lFirstChar < 0 || lCount < 0) return FALSE;
  int face = CurrentFace(*ps), w = BoxPixels(ps->boxW), h = BoxPixels(ps->boxH);
  if (face < 0) return FALSE;
  bool oom = false;
  for (LONG i = 0; i < lCount; ++i) {
    const unsigned code = (unsigned)(lFirstChar + i);
    const Glyph* g = GlyphFor(FaceForCode(face, code), w, h, code, &oom);
    alData[i] = g ? g->advance : 0;
  }
  return oom ? FALSE : TRUE;
}

BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, FONTMETRICS* pfmMetrics) {
  PresSpace* ps = FindPS(hps);
  if (!ps || !pfmMetrics) return FALSE;
  int face = CurrentFace(*ps);
  if (face < 0) return FALSE;
  Face& f = S().faces[face];
  int w = BoxPixels(ps->boxW), h = BoxPixels(ps->boxH);
  FONTMETRICS fm{};
  std::string family = f.ft->family_name ? f.ft->family_name : "";
  std::string style = f.ft->style_name ? f.ft->style_name : "";
  CopyName(fm.szFamilyname, family);
  CopyName(fm.szFacename, style.empty() || style == "Regular" ? family : family + " " + style);
  auto it = ps->fonts.find(ps->charSet);
  fm.lMatch = (it != ps->fonts.end() && it->second.exact) ? face + 1 : 0;
  fm.lEmHeight = h;
  if (FT_Size size = SizeFor(f, w, h)) {
    fm.lMaxAscender = (LONG)(size->metrics.ascender >> 6);
    fm.lMaxDescender = (LONG)(-size->metrics.descender >> 6);
  }
  const Glyph* x = GlyphFor(face, w, h, 'x');
  fm.lAveCharWidth = x ? x->advance : w / 2;
  fm.fsDefn = 0x0001;
  fm.usWeightClass = (f.ft->style_flags & FT_STYLE_FLAG_BOLD) ? 7 : 5;
  fm.usWidthClass = 5;
  fm.sNominalPointSize = (SHORT)(h * 10);
  size_t len = std::min<size_t>(lMetricsLength > 0 ? (size_t)lMetricsLength : 0, sizeof(FONTMETRICS));
  std::memcpy(pfmMetrics, &fm, len);
  return TRUE;
}

namespace platform {

// Later font look-ups use this configuration file (nullptr: the system's).
// Logical fonts already created keep the faces they have.
void SetFontConfigFile(const char* path) {
  FontState& s = S();
  if (s.config) FcConfigDestroy(s.config);
  s.config = nullptr;
  s.configFile = path ? path : "";
  s.resolved.clear();
  s.fallbacks.clear();
  s.cacheRead = false;  // the font cache is read again on the next look-up
  s.cached.clear();
}

void SetMissingFace(const char* face) { S().missingFace = face ? face : ""; }

unsigned long GlyphsRasterised() { return S().rasterised; }

void DropGlyphCache() { ClearGlyphCache(); }
// The face of a logical font: the one its presentation space created (for a
// code point it lacks, the face FaceForCode finds), or null.
static Face* FaceOfFont(HPS hps, LONG lcid, unsigned code = 0) {
  const PresSpace* ps = FindPS(hps);
  if (!ps) return nullptr;
  auto it = ps->fonts.find(lcid);
  if (it == ps->fonts.end() || it->second.face < 0 || it->second.face >= (int)S().faces.size()) return nullptr;
  return &S().faces[FaceForCode(it->second.face, code)];
}

FT_Face OutlineFace(HPS hps, LONG lcid, unsigned code) {
  Face* f = FaceOfFont(hps, lcid, code);
  if (!f) return nullptr;
  if (!f->outline) {
    FT_Face ft = nullptr;
    if (FT_New_Face(S().lib, f->file.c_str(), f->index, &ft)) return nullptr;
    if (f->ft->charmap) FT_Select_Charmap(ft, f->ft->charmap->encoding);
    f->outline = ft;
  }
  return f->outline;
}

unsigned GlyphIndex(HPS hps, LONG lcid, unsigned code) {
  Face* f = FaceOfFont(hps, lcid, code);
  FT_Face ft = OutlineFace(hps, lcid, code);
  if (!f || !ft || (f->symbol ? code > 255 : code < 0x20 || code > 0x10FFFF)) return 0;
  return FT_Get_Char_Index(ft, code);
}

bool FaceSource(HPS hps, LONG lcid, std::string* file, int* index, unsigned code) {
  const Face* f = FaceOfFont(hps, lcid, code);
  if (!f) return false;
  *file = f->file;
  *index = f->index;
  return true;
}

bool GlyphInkBox(HPS hps, LONG lcid, unsigned code, double w, double h, double* x0, double* y0, double* x1,
                 double* y1) {
  Face* f = FaceOfFont(hps, lcid, code);
  if (!f) return false;
  FT_Face ft = f->outline ? f->outline : OutlineFace(hps, lcid, code);
  if (!ft || !ft->units_per_EM) return false;
  auto it = f->inks.find(code);
  if (it == f->inks.end()) {
    // Font units need no size set on the face (the drawing library owns its size).
    Face::Ink ink{false, {}};
    const unsigned gi = GlyphIndex(hps, lcid, code);
    if (gi && !FT_Load_Glyph(ft, gi, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) &&
        ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE && ft->glyph->outline.n_points != 0) {
      FT_Outline_Get_BBox(&ft->glyph->outline, &ink.box);
      ink.ok = true;
    }
    it = f->inks.emplace(code, ink).first;
  }
  if (!it->second.ok) return false;
  const FT_BBox& box = it->second.box;
  const double sx = w / ft->units_per_EM, sy = h / ft->units_per_EM;
  *x0 = box.xMin * sx;
  *x1 = box.xMax * sx;
  *y0 = box.yMin * sy;
  *y1 = box.yMax * sy;
  return true;
}

}  // namespace platform
