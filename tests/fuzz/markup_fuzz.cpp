// Fuzz target: the markup interpreter on arbitrary bytes, replayed into a
// formula that already holds a structure, with the tree checker after it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "macros/Macro.h"
#include "tests/fuzz/fuzz_editor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 6000) return -1;
  const std::string markup(reinterpret_cast<const char*>(data), size);
  fuzzeditor::Fresh();
  ProcessMarkup("x^2");  // the cursor inside a script line
  ProcessMarkup(markup);
  fuzzeditor::Check("markup");
  return 0;
}
