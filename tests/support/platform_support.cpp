// Helpers for the drawing-layer and font tests (see platform_support.h).
#include "tests/support/platform_support.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "display/Fonts.h"
#include "display/Globals.h"
#include "platform/pmwin.h"
#include "tests/support/env.h"

namespace platformtest {

// The two hooks are cleared before any font work, so a configuration left by an earlier test no
// longer applies. hpsMemory is created only when it is zero, so repeated calls keep the one
// already there.
void ResetPlatform() {
  platform::SetFontConfigFile(nullptr);
  platform::SetMissingFace(nullptr);
  headless::Reset();
  if (!hpsMemory) CreateMemoryResources();
  FontName[0] = 0;
  Resolution = 100;
  CalcNewResolution();
}

// Loads a configuration of its own and leaves fontconfig's current one untouched. Fontconfig picks
// the closest font, so a pattern for a font that is not installed still yields the file of some
// other font; "" comes back only when loading, parsing or matching fails.
std::string SystemFontFile(const std::string& pattern) {
  FcConfig* cfg = FcInitLoadConfigAndFonts();
  FcPattern* pat = FcNameParse((const FcChar8*)pattern.c_str());
  std::string file;
  if (cfg && pat) {
    // FcFontMatch expects both substitutions to have been applied to the pattern first.
    FcConfigSubstitute(cfg, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    if (FcPattern* m = FcFontMatch(cfg, pat, &res)) {
      FcChar8* s = nullptr;
      // The string belongs to the matched pattern, so it is copied before that pattern is
      // destroyed.
      if (FcPatternGetString(m, FC_FILE, 0, &s) == FcResultMatch) file = (const char*)s;
      FcPatternDestroy(m);
    }
  }
  if (pat) FcPatternDestroy(pat);
  if (cfg) FcConfigDestroy(cfg);
  return file;
}

std::string MakeFontConfig(const std::string& name, const std::string& family, bool allStyles,
                           bool withSymbol) {
  namespace fs = std::filesystem;
  // The path is written into the configuration itself, so it is made absolute and stays right when
  // a test changes its current directory.
  std::string dir = fs::absolute(testenv::ScratchDir(name)).string();
  fs::create_directories(dir + "/fonts");
  std::error_code ec;
  std::vector<std::string> styles = {"Regular"};
  if (allStyles) styles = {"Regular", "Bold", "Italic", "Bold Italic"};
  for (const std::string& style : styles) {
    std::string serif = SystemFontFile("Liberation Serif:style=" + style);
    // With ec passed, a link that cannot be made raises no exception, for instance when two styles
    // resolve to the same file and the name is already taken.
    fs::create_symlink(serif, dir + "/fonts/" + fs::path(serif).filename().string(), ec);
  }
  // The math face of the signs beyond the five faces is always there.
  std::string math = SystemFontFile("TeX Gyre Termes Math");
  fs::create_symlink(math, dir + "/fonts/" + fs::path(math).filename().string(), ec);
  if (withSymbol) {
    std::string sym = SystemFontFile("Standard Symbols PS:fontformat=Type 1");
    fs::create_symlink(sym, dir + "/fonts/" + fs::path(sym).filename().string(), ec);
  }
  std::string conf = dir + "/fonts.conf";
  std::ofstream out(conf);
  // The scan rule changes the family name while the font files are read, so a request for the
  // given family finds the Liberation Serif files. The cache lies in the scratch directory too,
  // which keeps these renamed entries apart from the system's font cache.
  out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
      << "  <dir>" << dir << "/fonts</dir>\n"
      << "  <cachedir>" << dir << "/cache</cachedir>\n"
      << "  <match target=\"scan\">\n"
      << "    <test name=\"family\"><string>Liberation Serif</string></test>\n"
      << "    <edit name=\"family\" mode=\"assign_replace\"><string>" << family << "</string></edit>\n"
      << "  </match>\n</fontconfig>\n";
  return conf;
}

bool WritePBM(HBITMAP hbm, const std::string& path) {
  platform::BitmapView v;
  if (!platform::ViewBitmap(hbm, &v)) return false;
  // The darker of the two palette entries counts as black, by the sum of its components: white
  // gives 765 and black 0. Equal sums choose entry 0.
  int black = (v.colors[1].bRed + v.colors[1].bGreen + v.colors[1].bBlue) <
                      (v.colors[0].bRed + v.colors[0].bGreen + v.colors[0].bBlue)
                  ? 1
                  : 0;
  std::ofstream out(path);
  if (!out) return false;
  out << "P1\n" << v.width << " " << v.height << "\n";
  // Row 0 of the bitmap is the bottom one, while PBM starts at the top, hence the loop downwards.
  for (int y = v.height - 1; y >= 0; --y) {
    for (int x = 0; x < v.width; ++x) {
      // Eight pixels share a byte, the leftmost in the highest bit: x = 10 is in byte 1, shifted
      // right by 7 - 2 = 5.
      int bit = (v.bits[(size_t)y * v.stride + x / 8] >> (7 - (x & 7))) & 1;
      out << (bit == black ? '1' : '0') << (x + 1 < v.width ? " " : "");
    }
    out << "\n";
  }
  out.close();
  // Closing flushes the buffer, so a failed write may show only here.
  if (!out) return false;
  std::string png = path.substr(0, path.rfind('.')) + ".png";
  std::string cmd = "command -v convert >/dev/null 2>&1 && convert '" + path + "' '" + png + "' 2>/dev/null";
  // The PNG is an extra for viewing; its outcome does not change the result.
  int rc = std::system(cmd.c_str());
  (void)rc;
  return true;
}

Ink InkOf(HBITMAP hbm) {
  platform::BitmapView v;
  Ink ink;
  if (!platform::ViewBitmap(hbm, &v)) return ink;
  int black = (v.colors[1].bRed + v.colors[1].bGreen + v.colors[1].bBlue) <
                      (v.colors[0].bRed + v.colors[0].bGreen + v.colors[0].bBlue)
                  ? 1
                  : 0;
  for (int y = 0; y < v.height; ++y)
    for (int x = 0; x < v.width; ++x) {
      if (platform::PixelAt(hbm, x, y) != black) continue;
      // The first black pixel sets the box outright, since the starting minimum of 0 would
      // otherwise never rise. Without black pixels the box keeps its defaults and has width and
      // height 0.
      if (ink.count++ == 0) {
        ink.xMin = ink.xMax = x;
        ink.yMin = ink.yMax = y;
      }
      ink.xMin = std::min(ink.xMin, x), ink.xMax = std::max(ink.xMax, x);
      ink.yMin = std::min(ink.yMin, y), ink.yMax = std::max(ink.yMax, y);
    }
  return ink;
}
}  // namespace platformtest
