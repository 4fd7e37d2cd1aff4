// The keyboard and command interpreter and the structure builders.
#pragma once

#include <array>
#include <cstdint>

#include "editor/structs.h"

void ProcessKeyboard(uint8_t key1, uint8_t key2, unsigned type);

// While set, the builders, typed characters, Enter and the matrix builder
// change the tree and the cursor only and leave layout, repaint and caret
// placement to their caller (the LaTeX reader builds a whole formula and lays
// it out once).
extern bool DeferLayout;

void SetSuperScriptSize();
void SetSubScriptSize();
void SetFraction(uint8_t type);
void SetRoot();
void CreateLineAccent(unsigned acc);
void CreateItemAccent(unsigned acc);
void CreateParentes(int par);
void CreateSingleParentes(int par);
void CreateIntegral();
void CreateSumma(int type);
void CreateLim();

// Palette symbol tables: index -> Symbol-encoding byte.
extern const std::array<uint8_t, 24> LowerChars;
extern const std::array<uint8_t, 24> UpperChars;
extern const std::array<uint8_t, 27> SpecChars;
extern const std::array<uint8_t, 21> ArrowChars;

// Beep used for every refused edit: 700 Hz, 100 ms.
void RefuseBeep();

// Whether a structure built at the cursor keeps its sub-lines within MaxDepth.
// When not, it beeps, counts the refusal in DepthRefusals and returns false:
// every builder asks first and builds nothing then.
bool SubLinesFit();
extern unsigned long DepthRefusals;
