// The LaTeX reader's entry points: turns LaTeX math into formula items at the
// caret. Called by the batch converter, the editor's LaTeX dialog and the
// paste and load paths through InsertLaTeX and ReadLaTeXFormula.
//
// The text is read into a scratch formula of one line that stands in for the
// caret's line (same size and font, a sub-line when the caret is in one), with
// Formel pointing at it, so the builders of the keyboard interpreter make every
// structure exactly as typing would, and nothing the user has is touched until
// the whole text has been read. Only then are the scratch items moved in front
// of the caret; on an error the scratch formula is released and nothing
// changed. The builders' layout passes are deferred to one pass at the end.
// The reading itself is macros/latex/.
#include "macros/LaTeXIn.h"

#include <cstdio>
#include <new>
#include <stdexcept>

#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Write.h"
#include "editor/Process.h"
#include "editor/Undo.h"
#include "editor/structs.h"
#include "editor/Commands.h"
#include "macros/latex/Reader.h"

std::string LaTeXReport::Text() const {
  if (ok) return "";
  char buf[64];
  std::snprintf(buf, sizeof buf, "line %u, column %u: ", line, column);
  return buf + message;
}

namespace {

using latex::Pos;
using latex::Reader;

// ---- the scratch formula and the splice ------------------------------------------

// The editing state the reader borrows and gives back.
struct Saved {
  FormelStruct* formel;
  LineStruct* line;
  ItemStruct* item;
  unsigned font, size, accent, color;
  bool defer;
};

Saved SaveState() {
  return {Formel, CurrentLine, CurrentItem, CurrentFont, CurrentSize, Accent, CurrentColor, DeferLayout};
}

void RestoreState(const Saved& s) {
  Formel = s.formel;
  CurrentLine = s.line;
  CurrentItem = s.item;
  CurrentFont = s.font;
  CurrentSize = s.size;
  Accent = s.accent;
  CurrentColor = s.color;
  DeferLayout = s.defer;
}

// The sub-lines of an item now hang in `line`.
void Rehang(ItemStruct* it, LineStruct* line) {
  if (it->Type == TypeMatrix) {
    if (it->ItemPtr1) it->ItemPtr1->PrevLine = line;
    for (LineStruct* cell = it->ItemPtr1; cell; cell = cell->NextLine) cell->ParentMLine = line;
  } else {
    if (it->ItemPtr1) it->ItemPtr1->PrevLine = line;
    if (it->ItemPtr2) it->ItemPtr2->PrevLine = line;
  }
  if (it->ItemPtr3) it->ItemPtr3->PrevLine = line;
}

// Moves the items first..last (a run of `from`, not its end item) in front of
// `before` in line `to`.
void MoveItems(LineStruct* from, ItemStruct* first, ItemStruct* last, unsigned n, LineStruct* to, ItemStruct* before) {
  if (!first) return;
  // unlink from `from`
  if (first->PrevItem)
    first->PrevItem->NextItem = last->NextItem;
  else
    from->FirstItem = last->NextItem;
  last->NextItem->PrevItem = first->PrevItem;
  from->NrOfItems -= n;
  // link into `to`
  first->PrevItem = before->PrevItem;
  if (before->PrevItem)
    before->PrevItem->NextItem = first;
  else
    to->FirstItem = first;
  last->NextItem = before;
  before->PrevItem = last;
  to->NrOfItems += n;
  for (ItemStruct* it = first;; it = it->NextItem) {
    Rehang(it, to);
    if (it == last) break;
  }
}

ItemStruct* EndItem(LineStruct* line) {
  ItemStruct* it = line->FirstItem;
  while (it->NextItem) it = it->NextItem;
  return it;
}

// Reads `text` into a scratch formula whose first line stands for `caretLine`
// (null: a top-level line of size 0). On success *scratch holds the lines.
bool Read(const std::string& text, bool lenient, LaTeXReport* report, LineStruct* caretLine, FormelStruct* scratch,
          ItemStruct* dummyParent) {
  if (text.size() > LaTeXMaxBytes) {
    // the place where the limit is crossed
    Pos p;
    for (size_t k = 0; k < LaTeXMaxBytes; ++k) {
      const unsigned char c = static_cast<unsigned char>(text[k]);
      if (c == '\n') {
        p.line++;
        p.column = 1;
      } else if ((c & 0xC0) != 0x80) {
        p.column++;
      }
    }
    if (report) {
      report->ok = false;
      report->line = p.line;
      report->column = p.column;
      report->message = "the text is longer than " + std::to_string(LaTeXMaxBytes) + " bytes";
    }
    return false;
  }
  ItemStruct* end = NewItem();
  LineStruct* line = end ? NewLine() : nullptr;
  if (!line) {
    ReleaseItem(end);
    if (report) {
      report->ok = false;
      report->line = report->column = 1;
      report->message = "not enough memory";
    }
    return false;
  }
  end->Type = TypeNone;
  end->Font = CurrentFont;
  end->Size = static_cast<int>(CurrentSize);
  end->Height = Heights[CurrentSize < 4 ? CurrentSize : 0];
  line->FirstItem = end;
  line->NrOfItems = 1;
  line->ParentItem = caretLine && caretLine->ParentItem ? dummyParent : nullptr;
  *scratch = {line, 1};
  Formel = scratch;
  CurrentLine = line;
  CurrentItem = end;
  DeferLayout = true;

  // The user's macros expanded first, where the text defines or uses one.
  std::string expanded;
  latex::SourceMap map;
  const bool expand = latex::NeedsExpansion(text);
  if (expand) {
    bool expandedOk = false;
    try {
      expandedOk = latex::Expand(text, lenient, &expanded, &map, report);
    } catch (const std::bad_alloc&) {
      if (report) {
        report->ok = false;
        report->line = report->column = 1;
        report->message = "not enough memory";
      }
    }
    if (!expandedOk) {
      line->ParentItem = nullptr;
      ReleaseFormel(scratch);
      return false;
    }
  }

  // Then plain TeX's infix fractions, where the text has one.
  const std::string& afterMacros = expand ? expanded : text;
  std::string rewritten;
  latex::SourceMap infixMap;
  const bool infix = latex::HasInfix(afterMacros);
  if (infix) {
    try {
      latex::RewriteInfix(afterMacros, &rewritten, &infixMap);
    } catch (const std::bad_alloc&) {
      if (report) {
        report->ok = false;
        report->line = report->column = 1;
        report->message = "not enough memory";
      }
      line->ParentItem = nullptr;
      ReleaseFormel(scratch);
      return false;
    }
  }

  bool ok = false;
  CurrentColor = 0;  // what \color and \textcolor do not cover takes the default ink
  Reader r(infix ? rewritten : afterMacros, lenient, report);
  if (expand || infix) r.written = &text;
  if (expand) r.map = &map;
  if (infix) r.infixMap = &infixMap;
  r.baseDepth = caretLine ? LineDepth(caretLine) : 0;
  // Records come from the allocator without exceptions; the reader's own
  // tables (its stack, names, the pre-pass) may throw, and the read then
  // fails where it stood.
  const char* failure = nullptr;
  try {
    ok = r.Run();
  } catch (const std::bad_alloc&) {
    failure = "not enough memory";
  } catch (const std::exception&) {
    failure = "the text could not be read";
  }
  if (failure && report) {
    Pos p = r.at;
    p.offset = r.i;
    p = r.Written(p);
    report->ok = false;
    report->line = p.line;
    report->column = p.column;
    report->command.clear();
    report->message = failure;
  }
  if (failure) ok = false;
  line->ParentItem = nullptr;
  if (!ok) ReleaseFormel(scratch);
  return ok;
}

void PrepareFonts() {
  if (FirstTime) {
    FirstTime = 0;
    GetVurkFonts();
  }
}

}  // namespace

bool InsertLaTeX(const std::string& text, bool readWhatYouCan, LaTeXReport* report) {
  if (report) *report = LaTeXReport{};
  if (!CurrentLine || !CurrentItem || !Formel) {
    if (report) {
      report->ok = false;
      report->message = "no formula to insert into";
    }
    return false;
  }
  PrepareFonts();
  WidenEditStep();  // the reading builds a scratch tree and may add lines: one undo step of the whole formula
  const Saved saved = SaveState();
  FormelStruct scratch{nullptr, 0};
  ItemStruct dummy{};
  const bool ok = Read(text, readWhatYouCan, report, saved.line, &scratch, &dummy);
  RestoreState(saved);
  if (!ok) return false;

  // The first scratch line goes in front of the caret.
  LineStruct* real = saved.line;
  LineStruct* first = scratch.FirstLine;
  ItemStruct* firstEnd = EndItem(first);
  if (first->FirstItem != firstEnd)
    MoveItems(first, first->FirstItem, firstEnd->PrevItem, first->NrOfItems - 1, real, saved.item);
  if (scratch.NrOfLines > 1) {
    // Further lines follow the caret's line, the last one taking what stood
    // right of the caret.
    LineStruct* next = first->NextLine;
    LineStruct* last = next;
    unsigned added = 0;
    for (LineStruct* l = next; l; l = l->NextLine) {
      last = l;
      ++added;
    }
    ItemStruct* realEnd = EndItem(real);
    ItemStruct* lastEnd = EndItem(last);
    ItemStruct* caret = lastEnd;
    if (saved.item != realEnd) {
      unsigned n = 0;
      for (ItemStruct* it = saved.item; it != realEnd; it = it->NextItem) ++n;
      caret = saved.item;
      MoveItems(real, saved.item, realEnd->PrevItem, n, last, lastEnd);
    }
    next->PrevLine = real;
    last->NextLine = real->NextLine;
    if (real->NextLine) real->NextLine->PrevLine = last;
    real->NextLine = next;
    Formel->NrOfLines += added;
    CurrentLine = last;
    CurrentItem = caret;
  }
  first->NextLine = nullptr;
  ReleaseLine(first);
  CalcFormular();
  RedrawView();
  PlaceCursor();
  return true;
}

bool ReadLaTeXFormula(const std::string& text, bool readWhatYouCan, LaTeXReport* report) {
  if (report) *report = LaTeXReport{};
  PrepareFonts();
  Saved saved = SaveState();
  CurrentFont = FontNormal;
  CurrentSize = SizeLarge;
  FormelStruct scratch{nullptr, 0};
  ItemStruct dummy{};
  const bool ok = Read(text, readWhatYouCan, report, nullptr, &scratch, &dummy);
  RestoreState(saved);
  if (!ok) return false;
  ReleaseFormel(&Formular);
  Formular = scratch;
  Formel = &Formular;
  LineStruct* last = Formular.FirstLine;
  while (last->NextLine) last = last->NextLine;
  CurrentLine = last;
  CurrentItem = EndItem(last);
  CurrentFont = FontNormal;
  CurrentSize = SizeLarge;
  Accent = 0;
  CalcFormular();
  RedrawView();
  PlaceCursor();
  return true;
}

unsigned SetLaTeXMacros(const std::string& text) {
  latex::GlobalMacros().clear();
  try {
    return latex::ReadDefinitions(text, &latex::GlobalMacros());
  } catch (const std::bad_alloc&) {
    latex::GlobalMacros().clear();
    return 0;
  }
}
