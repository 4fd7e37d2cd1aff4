// Fuzz target: the batch converter's key-script reader on arbitrary bytes,
// and every script it accepts replayed through the editor with the tree
// checker after it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/KeyScript.h"
#include "tests/fuzz/fuzz_editor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 3000) return -1;  // long scripts only repeat what short ones reach, slower
  const std::string script(reinterpret_cast<const char*>(data), size);
  std::vector<KeyAction> actions;
  std::string error;
  const bool ok = ReadKeyScript(script, actions, &error);
  if (!ok && error.empty()) std::abort();  // a refusal always says why
  if (!ok) return 0;
  fuzzeditor::Fresh();
  KeyScriptUsesHistory = false;  // the reader's note of <undo> or <redo>, set by an earlier input
  for (const KeyAction& a : actions) a();
  fuzzeditor::Check("a key script");
  return 0;
}
