// The OpenType math fonts (see MathFont.h): found through fontconfig, read
// through HarfBuzz from the font file, drawn through FreeType faces opened on
// the same files.
#include "display/MathFont.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>
#include <mutex>

// Turns a family name into an opened pair of faces, math and text, and answers glyph and measure
// queries from them. MathFont::Get finds the two files with MatchFile, lets Open load them and
// keeps the outcome in a map for the whole process. The queries then go through HarfBuzz, and
// those for glyphs, metrics, italic corrections and shaped words store their answers in the font
// object. The lock in Get guards only the map, not these stores, which even plain lookups change.
const char* const MathFontFamilies[6] = {"Latin Modern Math",     "TeX Gyre Termes Math", "TeX Gyre Pagella Math",
                                         "TeX Gyre Bonum Math",   "TeX Gyre Schola Math", "TeX Gyre DejaVu Math"};

namespace {

// The companion text family of a math family: the text design it was made
// for (a family fontconfig does not have falls back to its match).
std::string TextFamilyOf(const std::string& math) {
  // These two families have a companion whose name is not simply the math name without its ending.
  if (math == "Latin Modern Math") return "Latin Modern Roman";
  if (math == "TeX Gyre DejaVu Math") return "DejaVu Serif";
  const std::string suffix = " Math";
  // The strict size test keeps a bare " Math" from becoming an empty name. "TeX Gyre Termes Math"
  // has 20 characters and loses 5, giving "TeX Gyre Termes".
  if (math.size() > suffix.size() && math.compare(math.size() - suffix.size(), suffix.size(), suffix) == 0)
    return math.substr(0, math.size() - suffix.size());
  return math;
}

// The file fontconfig matches for a family; with exact, only when the match
// is that family itself.
std::string MatchFile(const std::string& family, bool exact) {
  if (!FcInit()) return {};
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(""));
  if (!pat) return {};
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, FC_SLANT_ROMAN);
  // Both substitutions must run before FcFontMatch, which expects a pattern completed by the
  // configuration and the defaults.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  if (!match) return {};
  std::string file;
  FcChar8* f = nullptr;
  FcChar8* fam = nullptr;
  bool same = true;
  if (exact) {
    // Fontconfig answers with the nearest font even when the family is not installed, so the name
    // has to be compared. A font can list several family names, hence the loop until an index has
    // no entry.
    same = false;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &fam) == FcResultMatch; i++)
      if (FcStrCmpIgnoreCase(fam, reinterpret_cast<const FcChar8*>(family.c_str())) == 0) same = true;
  }
  // The string belongs to the match pattern, so it is copied before the pattern is destroyed.
  if (same && FcPatternGetString(match, FC_FILE, 0, &f) == FcResultMatch) file = reinterpret_cast<const char*>(f);
  FcPatternDestroy(match);
  return file;
}

FT_Library Library() {
  // Initialised once, on first use, even with several threads; a failure stays null and makes Open
  // return false.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l)) l = nullptr;
    return l;
  }();
  return lib;
}

hb_face_t* FaceOfFile(const std::string& file) {
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.c_str());
  if (!blob) return nullptr;
  hb_face_t* face = hb_face_create(blob, 0);
  // The face holds its own reference to the blob, so this one can be dropped.
  hb_blob_destroy(blob);
  return face;
}

}  // namespace

// Tries this thread's last font without locking, then the shared map, then opens the files. The
// map owns the result, so callers must not delete it.
MathFont* MathFont::Get(const std::string& family) {
  // The font asked for last on this thread (a list run asks for the same
  // one for every formula); fonts are kept until the program ends.
  thread_local std::string lastFamily;
  thread_local MathFont* last = nullptr;
  if (last && family == lastFamily) return last;
  static std::mutex lock;
  static std::map<std::string, std::unique_ptr<MathFont>> fonts;
  // Held while the font is opened too, so two threads asking for the same new family do not both
  // open it.
  std::lock_guard<std::mutex> hold(lock);
  auto it = fonts.find(family);
  if (it != fonts.end()) {
    if (it->second) lastFamily = family, last = it->second.get();
    return it->second.get();
  }
  std::unique_ptr<MathFont> font(new MathFont);
  const std::string mathFile = MatchFile(family, true);
  // The companion may be a near match; if no file is found at all, the math file also serves as
  // the text face.
  const std::string textFile = mathFile.empty() ? std::string() : MatchFile(TextFamilyOf(family), false);
  if (mathFile.empty() || !font->Open(family, mathFile, textFile.empty() ? mathFile : textFile)) font.reset();
  MathFont* result = font.get();
  // A failure is stored as null, so a missing family is not searched for again.
  fonts[family] = std::move(font);
  if (result) lastFamily = family, last = result;
  return result;
}

// May stop halfway and return false; Get then discards the object, so a partly filled font does
// not reach callers.
bool MathFont::Open(const std::string& family, const std::string& mathFile, const std::string& textFile) {
  family_ = family;
  mathFile_ = mathFile;
  textFile_ = textFile;
  hbFace_ = FaceOfFile(mathFile);
  if (!hbFace_ || !hb_ot_math_has_data(hbFace_)) return false;
  hbTextFace_ = FaceOfFile(textFile);
  if (!hbTextFace_) return false;
  upem_ = hb_face_get_upem(hbFace_);
  textUpem_ = hb_face_get_upem(hbTextFace_);
  // A new HarfBuzz font is scaled to the face's units per em, which is why later measures come out
  // in font units.
  hbFont_ = hb_font_create(hbFace_);
  hbText_ = hb_font_create(hbTextFace_);
  if (!Library() || FT_New_Face(Library(), mathFile.c_str(), 0, &ftMath_) ||
      FT_New_Face(Library(), textFile.c_str(), 0, &ftText_))
    return false;
  for (unsigned c = 0; c < ConstantCount; c++) consts_[c] = hb_ot_math_get_constant(hbFont_, (hb_ot_math_constant_t)c);
  data_.resize(hb_face_get_glyph_count(hbFace_));
  textData_.resize(hb_face_get_glyph_count(hbTextFace_));
  // 0x3000 + 0x400 gives 13312 slots in each table.
  const size_t direct = DirectBelow + (AlphaEnd - AlphaFirst);
  for (auto& t : glyphTable_) t.assign(direct, 0);
  textGlyphTable_.assign(direct, 0);
  return true;
}

namespace {

// A code point's place in the direct tables, or -1.
long DirectIndex(char32_t cp, char32_t below, char32_t first, char32_t end) {
  if (cp < below) return (long)cp;
  // The second range follows directly on the first: U+1D434 lands at 0x3000 + 0x34 = 12340, while
  // U+4E00 fits neither range and gives -1.
  if (cp >= first && cp < end) return (long)(below + (cp - first));
  return -1;
}

}  // namespace

MathFont::GlyphData& MathFont::Data(unsigned glyph, bool text) {
  std::vector<GlyphData>& v = text ? textData_ : data_;
  if (glyph < v.size()) return v[glyph];
  // Reset at each use, so its flags are clear and the measures are read afresh. A reference to it
  // holds only until the next index out of range.
  overflow_ = GlyphData();
  return overflow_;
}

MathFont::~MathFont() {
  // The null checks matter for a font whose Open failed early.
  if (hbFont_) hb_font_destroy(hbFont_);
  if (hbText_) hb_font_destroy(hbText_);
  if (hbFace_) hb_face_destroy(hbFace_);
  if (hbTextFace_) hb_face_destroy(hbTextFace_);
  // The FreeType faces stay: cairo faces made on them may outlive this.
}

unsigned MathFont::Glyph(char32_t cp, int scriptLevel) {
  if (scriptLevel < 0) scriptLevel = 0;
  if (scriptLevel > 2) scriptLevel = 2;
  const long k = DirectIndex(cp, DirectBelow, AlphaFirst, AlphaEnd);
  if (k >= 0) {
    unsigned& slot = glyphTable_[scriptLevel][(size_t)k];
    // Stored as glyph + 1, so a code point without a glyph is kept as 1 and not looked up again.
    if (!slot) slot = LookUpGlyph(cp, scriptLevel) + 1;
    return slot - 1;
  }
  // The level sits above the 32 bits of the code point: level 2 with U+4E00 gives 0x200004E00.
  const unsigned long long key = (unsigned long long)scriptLevel << 32 | cp;
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  return glyphs_[key] = LookUpGlyph(cp, scriptLevel);
}

unsigned MathFont::LookUpGlyph(char32_t cp, int scriptLevel) {
  hb_codepoint_t g = 0;
  if (!hb_font_get_nominal_glyph(hbFont_, cp, &g)) g = 0;
  if (g && scriptLevel > 0) {
    // The script-size alternate: the glyph shaped with ssty at the level.
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_codepoints(buf, reinterpret_cast<const hb_codepoint_t*>(&cp), 1, 0, 1);
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    hb_buffer_set_script(buf, HB_SCRIPT_MATH);
    // The feature's value selects which alternate is taken, and the range 0 to the maximum covers
    // the whole buffer.
    const hb_feature_t ssty = {HB_TAG('s', 's', 't', 'y'), (unsigned)scriptLevel, 0, (unsigned)-1};
    hb_shape(hbFont_, buf, &ssty, 1);
    unsigned n = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    // Any other outcome keeps the nominal glyph found above.
    if (n == 1 && info[0].codepoint) g = info[0].codepoint;
    hb_buffer_destroy(buf);
  }
  return g;
}

// Caches like Glyph, with the same +1 slots and a map for the rest, but without script levels.
unsigned MathFont::TextGlyph(char32_t cp) {
  auto look = [&] {
    hb_codepoint_t g = 0;
    if (!hb_font_get_nominal_glyph(hbText_, cp, &g)) g = 0;
    return (unsigned)g;
  };
  const long k = DirectIndex(cp, DirectBelow, AlphaFirst, AlphaEnd);
  if (k >= 0) {
    unsigned& slot = textGlyphTable_[(size_t)k];
    if (!slot) slot = look() + 1;
    return slot - 1;
  }
  auto it = textGlyphs_.find(cp);
  if (it != textGlyphs_.end()) return it->second;
  return textGlyphs_[cp] = look();
}

const GlyphMetrics& MathFont::Metrics(unsigned glyph, bool text) {
  GlyphData& d = Data(glyph, text);
  if (d.hasMetrics) return d.metrics;
  hb_font_t* font = text ? hbText_ : hbFont_;
  GlyphMetrics& m = d.metrics;
  m.advance = hb_font_get_glyph_h_advance(font, glyph);
  hb_glyph_extents_t e;
  if (hb_font_get_glyph_extents(font, glyph, &e)) {
    m.xmin = e.x_bearing;
    m.xmax = e.x_bearing + e.width;
    m.ymax = e.y_bearing;
    // HarfBuzz gives the height as negative, downward from the top: a top of 700 and a height of
    // -900 give ymin -200. Without extents the box stays zero and only the advance is set.
    m.ymin = e.y_bearing + e.height;
  }
  d.hasMetrics = true;
  return m;
}

const std::vector<MathFont::Shaped>& MathFont::ShapeText(const std::u32string& word) {
  auto known = shaped_.find(word);
  if (known != shaped_.end()) return known->second;
  // References into a std::map survive later insertions, so words returned earlier stay valid.
  std::vector<Shaped>& out = shaped_[word];
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_codepoints(buf, reinterpret_cast<const hb_codepoint_t*>(word.data()), (int)word.size(), 0,
                           (int)word.size());
  // Sets direction, script and language from the text, which hb_shape needs.
  hb_buffer_guess_segment_properties(buf);
  hb_shape(hbText_, buf, nullptr, 0);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  // After shaping, codepoint holds a glyph index, and ligatures can make n smaller than the word's
  // length.
  for (unsigned i = 0; i < n; i++)
    out.push_back({info[i].codepoint, (double)pos[i].x_advance, (double)pos[i].x_offset, (double)pos[i].y_offset});
  hb_buffer_destroy(buf);
  return out;
}

double MathFont::Italic(unsigned glyph) {
  GlyphData& d = Data(glyph, false);
  if (!d.hasItalic) {
    d.italic = hb_ot_math_get_glyph_italics_correction(hbFont_, glyph);
    d.hasItalic = true;
  }
  return d.italic;
}

double MathFont::TopAccent(unsigned glyph) {
  const hb_position_t a = hb_ot_math_get_glyph_top_accent_attachment(hbFont_, glyph);
  // HarfBuzz answers half the advance when the glyph has no entry.
  return a;
}

bool MathFont::IsExtendedShape(unsigned glyph) const { return hb_ot_math_is_glyph_extended_shape(hbFace_, glyph); }

double MathFont::Kern(unsigned glyph, hb_ot_math_kern_t corner, double height) const {
  // The cast drops any fraction of the height.
  return hb_ot_math_get_glyph_kerning(hbFont_, glyph, corner, (hb_position_t)height);
}

std::vector<GlyphVariant> MathFont::Variants(unsigned glyph, bool horizontal) const {
  hb_ot_math_glyph_variant_t buf[32];
  unsigned n = 32;
  // Here n goes in as the room in buf and comes back as the number written, so at most 32 variants
  // are returned. Bottom-to-top selects the vertical ones.
  hb_ot_math_get_glyph_variants(hbFont_, glyph, horizontal ? HB_DIRECTION_LTR : HB_DIRECTION_BTT, 0, &n, buf);
  std::vector<GlyphVariant> out;
  for (unsigned i = 0; i < n; i++) out.push_back({buf[i].glyph, (double)buf[i].advance});
  return out;
}

std::vector<AssemblyPart> MathFont::Assembly(unsigned glyph, bool horizontal, double* italic) const {
  hb_ot_math_glyph_part_t buf[16];
  unsigned n = 16;
  hb_position_t ic = 0;
  hb_ot_math_get_glyph_assembly(hbFont_, glyph, horizontal ? HB_DIRECTION_LTR : HB_DIRECTION_BTT, 0, &n, buf, &ic);
  if (italic) *italic = ic;
  std::vector<AssemblyPart> out;
  // The extender flag marks parts that may be repeated or left out to reach a length.
  for (unsigned i = 0; i < n; i++)
    out.push_back({buf[i].glyph, (double)buf[i].start_connector_length, (double)buf[i].end_connector_length,
                   (double)buf[i].full_advance, (buf[i].flags & HB_OT_MATH_GLYPH_PART_FLAG_EXTENDER) != 0});
  return out;
}

double MathFont::MinConnectorOverlap(bool horizontal) const {
  return hb_ot_math_get_min_connector_overlap(hbFont_, horizontal ? HB_DIRECTION_LTR : HB_DIRECTION_BTT);
}
