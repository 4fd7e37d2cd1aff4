// The undo history (editor/Undo.h). A step keeps a structural copy
// (formula/Copy.h) of the top-level lines its action could change, as they
// were before, and the caret as a path of indices, which stays valid in the
// copy. Undo puts the copied lines back in place of the ones there now and
// keeps those for Redo, so undoing and redoing copy nothing.
#include "editor/Undo.h"

#include <deque>
#include <new>
#include <vector>

#include "editor/Commands.h"
#include "editor/FileOps.h"
#include "editor/Host.h"
#include "editor/Select.h"
#include "formula/Copy.h"

size_t HistoryLimitBytes = size_t(64) << 20;

namespace {

// The caret as indices from the top: the top-level line, then for each level
// the owner item's index and its slot (1..3 a sub-line, 10 + k cell k), and
// the caret item's index in its line; with the typing state.
struct Caret {
  std::vector<unsigned> path;
  unsigned item = 0;
  unsigned font = 0, size = 0;
};

unsigned IndexOf(const LineStruct* line, const ItemStruct* item) {
  unsigned n = 0;
  for (const ItemStruct* it = line->FirstItem; it && it != item; it = it->NextItem) ++n;
  return n;
}

Caret CaretNow() {
  Caret c;
  c.font = CurrentFont;
  c.size = CurrentSize;
  if (!CurrentLine) return c;
  c.item = IndexOf(CurrentLine, CurrentItem);
  std::vector<unsigned> up;
  for (const LineStruct* l = CurrentLine;;) {
    if (l->ParentMItem) {
      const ItemStruct* m = l->ParentMItem;
      unsigned k = 0;
      for (const LineStruct* cell = m->ItemPtr1; cell && cell != l; cell = cell->NextLine) ++k;
      up.push_back(10 + k);
      up.push_back(IndexOf(l->ParentMLine, m));
      l = l->ParentMLine;
    } else if (l->ParentItem) {
      const ItemStruct* p = l->ParentItem;
      up.push_back(l == p->ItemPtr1 ? 1 : l == p->ItemPtr2 ? 2 : 3);
      up.push_back(IndexOf(l->PrevLine, p));
      l = l->PrevLine;
    } else {
      unsigned n = 0;
      for (const LineStruct* t = Formular.FirstLine; t && t != l; t = t->NextLine) ++n;
      up.push_back(n);
      break;
    }
  }
  c.path.assign(up.rbegin(), up.rend());
  return c;
}

ItemStruct* ItemAt(LineStruct* line, unsigned n) {
  ItemStruct* it = line->FirstItem;
  while (n-- && it->NextItem) it = it->NextItem;
  return it;
}

// Puts the caret where the path says, as far as the tree allows.
void PlaceCaret(const Caret& c) {
  LineStruct* line = Formular.FirstLine;
  for (unsigned n = c.path.empty() ? 0 : c.path[0]; n-- && line->NextLine;) line = line->NextLine;
  for (size_t i = 1; i + 1 < c.path.size(); i += 2) {
    ItemStruct* owner = ItemAt(line, c.path[i]);
    const unsigned slot = c.path[i + 1];
    LineStruct* next = nullptr;
    if (slot >= 10) {
      next = owner->Type == TypeMatrix ? owner->ItemPtr1 : nullptr;
      for (unsigned k = slot - 10; next && k--;) next = next->NextLine;
    } else {
      next = slot == 1 ? owner->ItemPtr1 : slot == 2 ? owner->ItemPtr2 : owner->ItemPtr3;
    }
    if (!next) break;
    line = next;
  }
  CurrentLine = line;
  CurrentItem = ItemAt(line, c.item);
  CurrentFont = c.font;
  CurrentSize = c.size;
}

// A step: `count` top-level lines from index `first` on, as they were on the
// other side of the step (before the action for Undo, after it for Redo),
// which replace the `live` lines there now.
struct Step {
  unsigned first;
  FormelStruct lines;  // detached chain of `count` = lines.NrOfLines lines
  unsigned live;
  Caret caret;  // the caret that goes with `lines`
  Caret other;  // the caret of the state they replace
  size_t bytes;
};

std::deque<Step> undoSteps, redoSteps;
size_t historyBytes = 0;

size_t BytesOf(size_t records) {
  return records * (sizeof(ItemStruct) > sizeof(LineStruct) ? sizeof(ItemStruct) : sizeof(LineStruct));
}

void Release(Step& s) {
  historyBytes -= s.bytes;
  ReleaseFormel(&s.lines);
}

void Drop(std::deque<Step>& steps) {
  for (Step& s : steps) Release(s);
  steps.clear();
}

void Trim() {
  while (historyBytes > HistoryLimitBytes && !undoSteps.empty()) {
    Release(undoSteps.front());
    undoSteps.pop_front();
  }
}

LineStruct* TopLine(unsigned n) {
  LineStruct* l = Formular.FirstLine;
  while (l && n--) l = l->NextLine;
  return l;
}

size_t RecordsOfLine(const LineStruct* l) {
  size_t k = 1;
  for (const ItemStruct* it = l->FirstItem; it; it = it->NextItem) {
    ++k;
    if (it->Type == TypeMatrix) {
      for (const LineStruct* c = it->ItemPtr1; c; c = c->NextLine) k += RecordsOfLine(c);
    } else {
      if (it->ItemPtr1) k += RecordsOfLine(it->ItemPtr1);
      if (it->ItemPtr2) k += RecordsOfLine(it->ItemPtr2);
    }
    if (it->ItemPtr3) k += RecordsOfLine(it->ItemPtr3);
  }
  return k;
}

// Takes `count` top-level lines from index `first` out of the formula and
// puts the chain `in` there instead; returns the lines taken out.
FormelStruct Exchange(unsigned first, unsigned count, FormelStruct in) {
  LineStruct* before = first ? TopLine(first - 1) : nullptr;
  LineStruct* outFirst = before ? before->NextLine : Formular.FirstLine;
  LineStruct* outLast = nullptr;
  LineStruct* after = outFirst;
  for (unsigned k = 0; k < count; ++k) {
    outLast = after;
    after = after->NextLine;
  }
  FormelStruct out{count ? outFirst : nullptr, count};
  if (outFirst && count) outFirst->PrevLine = nullptr;
  if (outLast) outLast->NextLine = nullptr;
  LineStruct* inLast = in.FirstLine;
  while (inLast && inLast->NextLine) inLast = inLast->NextLine;
  LineStruct* head = in.FirstLine ? in.FirstLine : after;
  if (before)
    before->NextLine = head;
  else
    Formular.FirstLine = head;
  if (head) head->PrevLine = before;
  if (inLast) {
    inLast->NextLine = after;
    if (after) after->PrevLine = inLast;
  }
  Formular.NrOfLines = Formular.NrOfLines - count + in.NrOfLines;
  return out;
}

// Undo or Redo: the step's lines go in, the lines they replace become the
// step of the other list.
void Swap(std::deque<Step>& from, std::deque<Step>& to) {
  Step s = std::move(from.back());
  from.pop_back();
  historyBytes -= s.bytes;
  ClearSelection();
  FormelStruct out = Exchange(s.first, s.live, s.lines);
  PlaceCaret(s.caret);
  size_t records = 0;
  for (const LineStruct* l = out.FirstLine; l; l = l->NextLine) records += RecordsOfLine(l);
  try {
    to.push_back({s.first, out, s.lines.NrOfLines, std::move(s.other), std::move(s.caret), BytesOf(records)});
    historyBytes += to.back().bytes;
  } catch (const std::bad_alloc&) {
    ReleaseFormel(&out);  // no room to keep the other side: the history ends here
    ClearHistory();
  }
  Accent = 0;
  FormulaModified = true;
  if (FileStateHook) FileStateHook();
  RequestView(ViewLayout | ViewDraw | ViewCaret);
}

// The step being recorded (outermost EditStep): lines first .. first + count - 1
// copied, with the lines just outside them to check that nothing beyond
// changed.
struct Pending {
  int depth = 0;
  bool copied = false;
  unsigned first = 0, total = 0;
  FormelStruct lines{nullptr, 0};
  LineStruct* before = nullptr;
  LineStruct* after = nullptr;
  Caret caret;
  size_t records = 0;
  unsigned long edits = 0;
  bool outside = false;  // an edit on a line the copy does not hold
} pending;

// Copies lines [first, last] of the formula into the pending step.
bool CopyWindow(unsigned first, unsigned last) {
  ReleaseFormel(&pending.lines);
  pending.first = first;
  pending.before = first ? TopLine(first - 1) : nullptr;
  pending.after = TopLine(last + 1);
  return CopyLines(TopLine(first), last - first + 1, &pending.lines, &pending.records);
}

}  // namespace

// The caret's top-level line and its neighbours: every single action edits
// within them (Enter adds a line after the caret's, Backspace and Delete
// remove the one before or after).
EditStep::EditStep() {
  if (pending.depth++ > 0 || !Formular.FirstLine || !CurrentLine) return;
  pending.edits = FormulaEdits;
  pending.outside = false;
  try {
    pending.caret = CaretNow();
  } catch (const std::bad_alloc&) {
    return;  // no memory for the caret path: no step
  }
  pending.total = Formular.NrOfLines;
  const unsigned c = pending.caret.path.empty() ? 0 : pending.caret.path[0];
  pending.copied = CopyWindow(c ? c - 1 : 0, c + 1 < pending.total ? c + 1 : pending.total - 1);
}

EditStep::~EditStep() {
  if (--pending.depth > 0) return;
  if (pending.copied && FormulaEdits != pending.edits && Formular.FirstLine) {
    const unsigned count = pending.lines.NrOfLines;
    const long live = long(count) + long(Formular.NrOfLines) - long(pending.total);
    const bool sameAround = !pending.outside && live >= 0 && (pending.first == 0 ? true : TopLine(pending.first - 1) == pending.before) &&
                            TopLine(pending.first + unsigned(live)) == pending.after;
    if (sameAround) {
      Drop(redoSteps);
      try {
        undoSteps.push_back({pending.first, pending.lines, unsigned(live), pending.caret, CaretNow(), BytesOf(pending.records)});
        historyBytes += undoSteps.back().bytes;
        pending.lines = {nullptr, 0};
        Trim();
      } catch (const std::bad_alloc&) {
        ClearHistory();  // the copy is released below
      }
    } else {
      ClearHistory();  // the action reached beyond the copied lines: no step can restore it
    }
  }
  ReleaseFormel(&pending.lines);
  pending.copied = false;
}

// The caret's top-level line (where every edit happens) must lie among the
// lines the step will put back; a line no longer in the formula is being
// removed next to them, which the check of the neighbours covers.
void NoteEditForUndo() {
  if (pending.depth == 0 || !pending.copied || pending.outside || !CurrentLine) return;
  if (pending.lines.NrOfLines == pending.total) return;  // the whole formula is copied
  const LineStruct* top = CurrentLine;
  while (top->ParentMItem || top->ParentItem) top = top->ParentMItem ? top->ParentMLine : top->PrevLine;
  unsigned index = 0;
  const LineStruct* l = Formular.FirstLine;
  for (; l && l != top; l = l->NextLine) ++index;
  if (!l) return;
  const long live = long(pending.lines.NrOfLines) + long(Formular.NrOfLines) - long(pending.total);
  if (index < pending.first || long(index) >= long(pending.first) + live) pending.outside = true;
}

void WidenEditStep() {
  if (pending.depth == 0 || !pending.copied || FormulaEdits != pending.edits) return;
  pending.copied = CopyWindow(0, Formular.NrOfLines - 1);
}

bool Undo() {
  if (undoSteps.empty()) {
    host::Beep();
    return false;
  }
  Swap(undoSteps, redoSteps);
  return true;
}

bool Redo() {
  if (redoSteps.empty()) {
    host::Beep();
    return false;
  }
  Swap(redoSteps, undoSteps);
  return true;
}

bool CanUndo() { return !undoSteps.empty(); }
bool CanRedo() { return !redoSteps.empty(); }
size_t UndoDepth() { return undoSteps.size(); }

void ClearHistory() {
  Drop(undoSteps);
  Drop(redoSteps);
  historyBytes = 0;
}
