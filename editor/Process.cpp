// (placeholder until the interpreter lands)
#include "Process.h"
const std::array<uint8_t, 24> LowerChars{};
const std::array<uint8_t, 24> UpperChars{};
const std::array<uint8_t, 27> SpecChars{};
const std::array<uint8_t, 21> ArrowChars{};
void ProcessKeyboard(uint8_t, uint8_t, unsigned) {}
void SetSuperScriptSize() {}
void SetSubScriptSize() {}
void SetFraction(uint8_t) {}
void SetRoot() {}
void CreateLineAccent(unsigned) {}
void CreateItemAccent(unsigned) {}
void CreateParentes(int) {}
void CreateSingleParentes(int) {}
void CreateIntegral() {}
void CreateSumma(int) {}
void CreateLim() {}
void RefuseBeep() {}
