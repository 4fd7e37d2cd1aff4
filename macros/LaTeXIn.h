// The LaTeX reader: LaTeX math into the formula tree, through the editor's own
// builders, so that what it reads is an ordinary, editable part of the
// formula. The batch converter (--latex, --latex-file), the editor's "LaTeX…"
// dialog and the paste and load paths call it.
#pragma once

#include <string>
#include <vector>

#include "formula/Formula.h"

// What a read found: on failure the first problem with its place (line and
// column from 1, columns counted in characters) and the command or character
// it concerns; in the read-what-you-can mode every problem that was read as
// plain text instead.
struct LaTeXReport {
  bool ok = true;
  unsigned line = 0, column = 0;
  std::string command;  // "\frac", "}", "$" ...; empty when none applies
  std::string message;  // "unknown command \foo"
  std::vector<std::string> skipped;  // "line 1, column 4: unknown command \foo", read what you can
  // "line L, column C: message", or "" when the read succeeded.
  std::string Text() const;
};

// The longest text the reader takes (a longer one is refused with an error).
constexpr size_t LaTeXMaxBytes = 1u << 20;

// Reads LaTeX math and inserts it at the caret (one layout, repaint and caret
// placement at the end); the caret ends right of what was inserted. A "\\" or
// a second display starts a new top-level line, splitting the caret's line.
// On any problem the formula and the cursor stay exactly as they were and
// false is returned, unless readWhatYouCan is set: then what cannot be read is
// inserted as plain text and listed in report->skipped (only running out of
// memory still fails). report may be null.
bool InsertLaTeX(const std::string& text, bool readWhatYouCan, LaTeXReport* report);

// Reads LaTeX math as a whole formula that replaces the one in the window
// (Formular), the caret at the end of its last line; on failure the formula
// is left as it was. The same modes as InsertLaTeX.
bool ReadLaTeXFormula(const std::string& text, bool readWhatYouCan, LaTeXReport* report);

// The user's own macros for every later read: the definitions in text
// (\newcommand, \renewcommand, \providecommand, \def, \let,
// \DeclareMathOperator, \DeclarePairedDelimiter), which may be a document's
// whole preamble: everything else in it (packages, page setup, text-mode and
// @ commands) is passed over, and reading stops at \begin{document}.
// Replaces the macros set before; an empty text clears them. Returns the
// number of macros defined. A text read may define macros of its own too;
// those hold for that text only.
unsigned SetLaTeXMacros(const std::string& text);
