// Fuzz target: the configuration file reader (OpenPreferences) on arbitrary
// file contents, in a private scratch directory named as --config names a
// file. The sanitizers report what the reader does wrong; afterwards the
// values it took must lie in the file layout's own ranges, written out here:
// Resolution and SaveRes 72 to 431, the toggles 0 or 1, a font name ending
// within its 50 bytes with no control byte before the end, and every window
// position either none (width 0) or width and height 1 to 16384 with x and y
// within plus or minus 32767.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/Fonts.h"
#include "display/Globals.h"
#include "shell/Prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool inScratch = false;
  if (!inScratch) {
    // In $TMPDIR (the fuzz script's scratch directory) or /tmp.
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vurk2-prefs-fuzz-XXXXXX";
    if (!mkdtemp(&dir[0]) || chdir(dir.c_str()) != 0) std::abort();
    SetPrefsPath(dir + "/" + PrefsFileName);
    inScratch = true;
  }
  if (size > 4096) return -1;
  FILE* f = std::fopen(PrefsFileName, "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  OpenPreferences();
  auto in = [](long v, long lo, long hi) { return v >= lo && v <= hi; };
  if (!in(Resolution, 72, 431) || !in(SaveRes, 72, 431)) std::abort();
  for (unsigned v : {Mesure, Ruler, Paren, Position})
    if (v > 1) std::abort();
  // The font name is always a terminated string of the buffer, without control bytes.
  bool terminated = false;
  for (char c : FontName) {
    if (c == 0) {
      terminated = true;
      break;
    }
    if ((unsigned char)c < 0x20 || c == 0x7F) std::abort();
  }
  if (!terminated) std::abort();
  for (const SWP* r : {&g1swp, &g2swp, &aswp, &vswp, &sswp, &iswp}) {
    if (r->cx == 0) continue;
    if (!in(r->cx, 1, 16384) || !in(r->cy, 1, 16384) || !in(r->x, -32767, 32767) || !in(r->y, -32767, 32767))
      std::abort();
  }
  return 0;
}
