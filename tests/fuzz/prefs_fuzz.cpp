// Fuzz target: the configuration file reader (OpenPreferences) on arbitrary
// file contents, in a private scratch directory. The sanitizers report what
// the reader does wrong; afterwards the values it took must be ones the
// program can run with.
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
    inScratch = true;
  }
  if (size > 4096) return -1;
  FILE* f = std::fopen(PrefsFileName, "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  OpenPreferences();
  // The font name is always a terminated string of the buffer.
  bool terminated = false;
  for (char c : FontName) terminated = terminated || c == 0;
  if (!terminated) std::abort();
  return 0;
}
