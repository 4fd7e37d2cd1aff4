// The MathML writer: the formula as presentation MathML, for browsers, office
// suites and other programs that read it.
#pragma once

#include <string>

#include "formula/Formula.h"

// The whole formula as one UTF-8 `<math display="block">` element (no XML
// declaration): one mrow for a single top-level line, an mtable of left-aligned
// rows for several. Reads the tree only; needs no layout.
std::string FormulaToMathML(const FormelStruct& f);

// The MathML export: the Save-As dialog "Save as MathML file.", then the XML
// declaration and FormulaToMathML of the formula in the window, written
// through the export output file (replaced only when every write succeeded).
void SaveAsMathML();
