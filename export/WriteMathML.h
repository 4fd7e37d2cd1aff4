// The MathML writer: the formula as presentation MathML, for browsers, office
// suites and other programs that read it.
#pragma once

#include <string>

#include "export/OutFile.h"
#include "formula/Formula.h"

// The whole formula as one UTF-8 `<math display="block">` element (no XML
// declaration): one mrow for a single top-level line, an mtable of left-aligned
// rows for several. Reads the tree only; needs no layout.
std::string FormulaToMathML(const FormelStruct& f);

// The XML declaration and FormulaToMathML of the formula in the window, to
// path through the export output (replaced only when every write succeeded).
ExportStatus WriteMathMLFile(const char* path);
// The MathML export: the Save-As dialog "Save as MathML file.", then
// WriteMathMLFile; a failure in the "Save Error:" box.
void SaveAsMathML();
