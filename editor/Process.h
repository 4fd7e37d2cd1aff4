// The keyboard and command interpreter and the structure builders.
#pragma once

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

// Inserts a character item of that font and code (a FontUnicode code point
// included) before the caret, as a typed character is inserted: a pending
// accent goes onto it, CurrentFont stays, the view is laid out and drawn.
void InsertSign(unsigned font, unsigned value);

// Beep used for every refused edit: 700 Hz, 100 ms.
void RefuseBeep();

// Whether a structure built at the cursor keeps its sub-lines within MaxDepth.
// When not, it beeps, counts the refusal in DepthRefusals and returns false:
// every builder asks first and builds nothing then.
bool SubLinesFit();
extern unsigned long DepthRefusals;
