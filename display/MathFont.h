// OpenType math fonts for the Math typesetting style: a font with a MATH
// table opened through HarfBuzz (its constants, italic corrections, top-accent
// attachments, math kerning, glyph variants and assemblies, and the ssty
// alternates of script sizes) and FreeType (the faces the painters draw
// with), together with its companion text face for words set upright (text
// and operator names). Read by the Math layout (display/MathLayout.h) and
// drawn by the Math painters (export/MathExport.h).
//
// Every measure is in font units (y upward); the layout scales them by the
// point size over UnitsPerEm. A font is opened once and kept until the
// program ends; it is used by one thread at a time.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

// The math fonts offered, the first the default.
extern const char* const MathFontFamilies[6];

// The ink box and advance of a glyph, font units.
struct GlyphMetrics {
  double advance = 0;
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// One size variant of a stretchy glyph and its advance in the stretch direction.
struct GlyphVariant {
  unsigned glyph;
  double advance;
};

// One part of a glyph assembly (hb_ot_math_glyph_part_t in font units).
struct AssemblyPart {
  unsigned glyph;
  double start, end, full;  // connector lengths and the part's full advance
  bool extender;
};

class MathFont {
 public:
  // The font of a family name (fontconfig's match must be that family and
  // carry a MATH table), opened on first use; null when it cannot be had.
  static MathFont* Get(const std::string& family);
  ~MathFont();

  const std::string& Family() const { return family_; }
  double UnitsPerEm() const { return upem_; }
  // A MATH constant: a length in font units, or the raw value of the percent
  // and count constants.
  double Const(hb_ot_math_constant_t c) const {
    return (unsigned)c < ConstantCount ? consts_[c] : 0;
  }

  // The glyph of a code point in the math face at script level 0, 1 or 2
  // (levels above 0 take the font's ssty alternates); 0 when it has none.
  unsigned Glyph(char32_t cp, int scriptLevel = 0);
  // The glyph of a code point in the companion text face; 0 when it has none.
  unsigned TextGlyph(char32_t cp);
  const GlyphMetrics& Metrics(unsigned glyph, bool text = false);
  // A word in the text face, shaped (its kerning and ligatures applied):
  // glyphs with their advances and offsets, text-face units.
  struct Shaped {
    unsigned glyph;
    double advance, dx, dy;
  };
  const std::vector<Shaped>& ShapeText(const std::u32string& word);
  double TextUnitsPerEm() const { return textUpem_; }

  double Italic(unsigned glyph);
  // The horizontal top-accent attachment; half the advance when the font gives none.
  double TopAccent(unsigned glyph);
  bool IsExtendedShape(unsigned glyph) const;
  // The math kern at a corner of a glyph for a correction height (font units).
  double Kern(unsigned glyph, hb_ot_math_kern_t corner, double height) const;
  // The size variants of a glyph in one direction, the glyph itself first.
  std::vector<GlyphVariant> Variants(unsigned glyph, bool horizontal) const;
  // The assembly of a glyph in one direction, bottom (left) part first; empty when none.
  std::vector<AssemblyPart> Assembly(unsigned glyph, bool horizontal, double* italic) const;
  double MinConnectorOverlap(bool horizontal) const;

  // The faces the painters draw with (one FreeType face each, owned here).
  FT_Face MathFace() const { return ftMath_; }
  FT_Face TextFace() const { return ftText_; }
  // Their font files (a painter on another thread opens faces of its own).
  const std::string& MathFile() const { return mathFile_; }
  const std::string& TextFile() const { return textFile_; }

 private:
  MathFont() = default;
  bool Open(const std::string& family, const std::string& mathFile, const std::string& textFile);

  std::string family_, mathFile_, textFile_;
  double upem_ = 1000, textUpem_ = 1000;
  hb_face_t* hbFace_ = nullptr;
  hb_font_t* hbFont_ = nullptr;
  hb_face_t* hbTextFace_ = nullptr;
  hb_font_t* hbText_ = nullptr;
  FT_Face ftMath_ = nullptr, ftText_ = nullptr;
  // The MATH constants, read once (the last is radicalDegreeBottomRaisePercent).
  static constexpr unsigned ConstantCount = HB_OT_MATH_CONSTANT_RADICAL_DEGREE_BOTTOM_RAISE_PERCENT + 1;
  double consts_[ConstantCount] = {};
  // What a glyph's measures were read for, once each: a glyph's entry in
  // the tables below.
  struct GlyphData {
    GlyphMetrics metrics;
    double italic = 0;
    bool hasMetrics = false, hasItalic = false;
  };
  std::vector<GlyphData> data_, textData_;  // by glyph index
  GlyphData overflow_;                      // a glyph index beyond the face's count
  // Code points to glyphs (+1; 0 not looked up yet): the first planes'
  // signs and the math alphanumerics by table, the rest by map.
  static constexpr char32_t DirectBelow = 0x3000, AlphaFirst = 0x1D400, AlphaEnd = 0x1D800;
  std::vector<unsigned> glyphTable_[3], textGlyphTable_;
  std::unordered_map<unsigned long long, unsigned> glyphs_;  // (level, cp) -> glyph
  std::unordered_map<unsigned, unsigned> textGlyphs_;
  std::map<std::u32string, std::vector<Shaped>> shaped_;  // words shaped so far
  GlyphData& Data(unsigned glyph, bool text);
  unsigned LookUpGlyph(char32_t cp, int scriptLevel);
};
