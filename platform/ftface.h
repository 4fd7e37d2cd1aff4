// The FreeType faces behind the logical fonts, for painters that draw with a
// library of their own (the cairo painter of export/Cairo.cpp) and for the
// ink box of a display list. Defined in ftfonts.cpp.
//
// The face handed out is a second FT_Face opened on the same font file with
// the same character map selected, so that a library setting its own sizes
// on it never disturbs the sizes the bitmap glyph cache keeps on the first.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

#include "platform/pmtypes.h"

namespace platform {

// The drawing face of logical font lcid of a presentation space, or null.
// It lives as long as the font set (until the program ends). With a code
// point the face lacks (the math face's signs), the face that has it, found
// through fontconfig; GlyphIndex and FaceSource choose the same face.
FT_Face OutlineFace(HPS hps, LONG lcid, unsigned code = 0);
// The glyph index a code addresses in that face (text faces: the Unicode
// code point, none below 0x20; the symbol face: a byte of its own encoding);
// 0 when the font has no glyph for it.
unsigned GlyphIndex(HPS hps, LONG lcid, unsigned code);
// The font file and face number behind logical font lcid, for a painter that
// opens faces of its own (one per thread: a face is used by one thread at a
// time). False when the font has no face.
bool FaceSource(HPS hps, LONG lcid, std::string* file, int* index, unsigned code = 0);
// The outline's box of a byte code drawn in an em box w by h pixels, relative
// to its base-line origin, y upward: false when the code draws nothing.
bool GlyphInkBox(HPS hps, LONG lcid, unsigned code, double w, double h, double* x0, double* y0, double* x1,
                 double* y1);

}  // namespace platform
