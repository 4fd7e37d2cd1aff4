// The formula carried inside an export, so that Load can reopen it, and the
// reader that finds it again in any of the files we write. The EPS and LaTeX
// writers call EmbeddedFormulaLines; the painter writers (SVG, PNG, PDF) call
// EmbeddedFormulaPayload; Load calls ExtractEmbeddedFormula.
//
// The payload is the compact .vurk JSON (formula/File.h) in base64 (RFC 4648,
// padded, no line breaks): plain ASCII without any character that needs
// escaping in PostScript, TeX, XML or a PDF string. Where it goes:
//
// - EPS and LaTeX: comment lines after the header comments (EPS: right after
//   "%%EndComments"; LaTeX: after the five "%" header lines). The lines are
//     %Vurk2-Formula-Begin 1
//     %<base64, 72 characters a line, the last one shorter>
//     %Vurk2-Formula-End
//   A single "%" makes them ordinary comments for PostScript, the DSC readers
//   and TeX alike.
// - SVG: inside the root <svg> element
//     <metadata><vurk2:formula xmlns:vurk2="urn:x-vurk2:formula" version="1"
//       encoding="base64">PAYLOAD</vurk2:formula></metadata>
//   (blanks and line breaks inside the element are allowed). cairo's SVG
//   surface writes no metadata of its own: export/Cairo.cpp inserts the
//   element into the root element, after its <title>.
// - PNG: an iTXt chunk before IDAT with keyword "vurk2-formula", compression
//   flag 0, compression method 0, empty language tag and translated keyword,
//   and the PAYLOAD as its text (export/Cairo.cpp writes the chunk itself).
// - PDF: cairo 1.16 sets only the standard document information entries, so
//   the formula goes into /Keywords (CAIRO_PDF_METADATA_KEYWORDS) as the word
//     vurk2-formula:PAYLOAD
//   A writer that can set entries of its own writes /Vurk2Formula (PAYLOAD)
//   in the information dictionary instead. The reader finds either anywhere
//   in the raw bytes of a file that is not one of the above, so the
//   information dictionary must not be compressed into an object stream
//   (cairo 1.16 never does).
#pragma once

#include <string>
#include <vector>

#include "formula/Formula.h"

constexpr const char* EmbedBeginLine = "%Vurk2-Formula-Begin 1";
constexpr const char* EmbedEndLine = "%Vurk2-Formula-End";
constexpr const char* EmbedKeyword = "vurk2-formula";  // PNG keyword; "vurk2-formula:" in a PDF

// The base64 payload of the whole formula.
std::string EmbeddedFormulaPayload(const FormelStruct& formel);
// The comment lines (without line ends) for EPS and LaTeX.
std::vector<std::string> EmbeddedFormulaLines(const FormelStruct& formel);

enum class Embedded {
  Found,    // *json holds the formula's text
  None,     // the file carries no formula
  Damaged,  // a formula is there but cannot be read: *error says why
};
// Looks for a carried formula in a file's bytes (EPS, LaTeX, SVG, PNG, PDF).
Embedded ExtractEmbeddedFormula(const std::string& fileText, std::string* json, std::string* error);
