// (placeholder until the macros land)
#include "Macro.h"
const char* const Descript[19] = {};
const char* const Macros[19] = {};
unsigned Selected = 0;
void ProcessSelected() {}
void ProcessMarkup(const std::string&) {}
unsigned ProcessLine(unsigned pos) { return pos; }
void ProcessCommand(unsigned) {}
