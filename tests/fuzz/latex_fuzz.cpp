// Fuzz target: the LaTeX reader on arbitrary bytes, in both modes, inserted
// into a formula whose caret stands in a script line, with the tree checker
// after each read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "macros/LaTeXIn.h"
#include "macros/Macro.h"
#include "tests/fuzz/fuzz_editor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 6000) return -1;
  const std::string tex(reinterpret_cast<const char*>(data), size);
  for (bool lenient : {false, true}) {
    fuzzeditor::Fresh();
    ProcessMarkup("x^2");  // the cursor inside a script line
    LaTeXReport report;
    InsertLaTeX(tex, lenient, &report);
    fuzzeditor::Check(lenient ? "latex, read what you can" : "latex");
  }
  return 0;
}
