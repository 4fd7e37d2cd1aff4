// The built-in macros and the markup interpreter that replays them.
#pragma once

#include <string>

extern const char* const Descript[19];
extern const char* const Macros[19];
extern unsigned Selected;
// The message box text when markup nests deeper than MaxDepth (title "Macro Error:").
extern const char* const MarkupTooDeepText;

void ProcessSelected();
// Replays arbitrary markup the way a chosen macro is replayed.
void ProcessMarkup(const std::string& markup);
unsigned ProcessLine(unsigned pos);
void ProcessCommand(unsigned pos);
