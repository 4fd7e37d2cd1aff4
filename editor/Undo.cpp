// The undo history (editor/Undo.h). A step holds structural copies
// (formula/Copy.h) of just what its action changed, as it was before: either
// a run of items of one line (the items next to the caret that a key, a
// builder or a paste replaces, removes or inserts between) or a run of
// top-level lines (Enter and the removal of empty lines; a macro, a markup
// run or an action that edits in two places: the whole formula). Places are
// paths of indices, which stay valid because every undo and redo restores
// the tree exactly. Undo puts the copies back in place of what is there now
// and keeps that for Redo, so undoing and redoing copy nothing.
//
// The editing primitives announce each change before making it (UndoTouch*),
// so a step copies only the originals it is about to lose; an action that
// moves the caret without editing copies nothing.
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

// ---- places as paths ------------------------------------------------------

// A line as indices from the top: the top-level line, then for each level the
// owner item's index and its slot (1..3 a sub-line, 10 + k cell k).
using Path = std::vector<unsigned>;

unsigned IndexOf(const LineStruct* line, const ItemStruct* item) {
  unsigned n = 0;
  for (const ItemStruct* it = line->FirstItem; it && it != item; it = it->NextItem) ++n;
  return n;
}

Path PathOf(const LineStruct* l) {
  Path up;
  for (;;) {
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
  return Path(up.rbegin(), up.rend());
}

ItemStruct* ItemAt(LineStruct* line, unsigned n) {
  ItemStruct* it = line->FirstItem;
  while (n-- && it->NextItem) it = it->NextItem;
  return it;
}

LineStruct* TopLine(const FormelStruct& f, unsigned n) {
  LineStruct* l = f.FirstLine;
  while (l && n--) l = l->NextLine;
  return l;
}

// The line a path names in formula f, as far as the tree allows.
LineStruct* LineAt(const FormelStruct& f, const Path& path) {
  LineStruct* line = TopLine(f, path.empty() ? 0 : path[0]);
  for (size_t i = 1; line && i + 1 < path.size(); i += 2) {
    ItemStruct* owner = ItemAt(line, path[i]);
    const unsigned slot = path[i + 1];
    LineStruct* next;
    if (slot >= 10) {
      next = owner->Type == TypeMatrix ? owner->ItemPtr1 : nullptr;
      for (unsigned k = slot - 10; next && k--;) next = next->NextLine;
    } else {
      next = slot == 1 ? owner->ItemPtr1 : slot == 2 ? owner->ItemPtr2 : owner->ItemPtr3;
    }
    if (!next) break;
    line = next;
  }
  return line;
}

// The caret with the typing state.
struct Caret {
  Path line;
  unsigned item = 0;
  unsigned font = 0, size = 0;
};

Caret CaretNow() {
  Caret c;
  c.font = CurrentFont;
  c.size = CurrentSize;
  if (!CurrentLine) return c;
  c.line = PathOf(CurrentLine);
  c.item = IndexOf(CurrentLine, CurrentItem);
  return c;
}

void PlaceCaret(const Caret& c) {
  CurrentLine = LineAt(Formular, c.line);
  CurrentItem = ItemAt(CurrentLine, c.item);
  CurrentFont = c.font;
  CurrentSize = c.size;
}

// The caret as the last recorded step left it, with the formula's edit count
// then: typing a run opens a step a key, and counting the caret's place from
// its line's start at each one made the run cost the square of its length.
// It holds while the caret and the edit count are as they were (an undo or
// redo, which exchanges records, and a cleared history forget it).
struct KnownCaret {
  bool valid = false;
  const LineStruct* line = nullptr;
  const ItemStruct* item = nullptr;
  unsigned long edits = 0;
  Caret caret;
} known;

// ---- the two kinds of region ----------------------------------------------

// What a step puts back: `count` copies (a chain of items, or of top-level
// lines in `lines`) in place of the `live` items or lines there now, from
// index `start` of the line at `path` (items) or of the formula (lines).
struct Region {
  bool items = true;
  Path path;  // items: the line
  unsigned start = 0, live = 0;
  ItemStruct* first = nullptr;  // items: the copies, a detached chain
  unsigned count = 0;
  FormelStruct lines{nullptr, 0};  // lines: the copies
  size_t records = 0;
};

void Release(Region& r) {
  for (ItemStruct* it = r.first; it;) {
    ItemStruct* next = it->NextItem;
    ReleaseItem(it);
    it = next;
  }
  r.first = nullptr;
  r.count = 0;
  ReleaseFormel(&r.lines);
}

// The memory a step holds: its copies, and the step itself with its paths.
constexpr size_t StepOverhead = 256;
size_t BytesOf(size_t records) {
  return StepOverhead + records * (sizeof(ItemStruct) > sizeof(LineStruct) ? sizeof(ItemStruct) : sizeof(LineStruct));
}

// Replaces the live part of a region in formula f by its copies; the region
// then holds what was taken out (so applying it again undoes the exchange).
void Exchange(FormelStruct& f, Region& r) {
  if (r.items) {
    LineStruct* line = LineAt(f, r.path);
    ItemStruct* before = r.start ? ItemAt(line, r.start - 1) : nullptr;
    ItemStruct* outFirst = before ? before->NextItem : line->FirstItem;
    ItemStruct* after = outFirst;
    ItemStruct* outLast = nullptr;
    size_t outRecords = 0;
    for (unsigned k = 0; k < r.live; ++k) {
      outRecords += RecordsOf(after);
      outLast = after;
      after = after->NextItem;
    }
    ItemStruct* out = r.live ? outFirst : nullptr;
    if (out) out->PrevItem = nullptr;
    if (outLast) outLast->NextItem = nullptr;
    ItemStruct* inLast = nullptr;
    for (ItemStruct* it = r.first; it; it = it->NextItem) {
      SetHolder(it, line);
      inLast = it;
    }
    ItemStruct* head = r.first ? r.first : after;
    if (before)
      before->NextItem = head;
    else
      line->FirstItem = head;
    head->PrevItem = before;
    if (inLast) {
      inLast->NextItem = after;
      after->PrevItem = inLast;
    }
    line->NrOfItems = line->NrOfItems - r.live + r.count;
    std::swap(r.live, r.count);
    r.first = out;
    r.records = outRecords;
  } else {
    LineStruct* before = r.start ? TopLine(f, r.start - 1) : nullptr;
    LineStruct* outFirst = before ? before->NextLine : f.FirstLine;
    LineStruct* after = outFirst;
    LineStruct* outLast = nullptr;
    size_t outRecords = 0;
    for (unsigned k = 0; k < r.live; ++k) {
      outRecords += 1;
      for (const ItemStruct* it = after->FirstItem; it; it = it->NextItem) outRecords += RecordsOf(it);
      outLast = after;
      after = after->NextLine;
    }
    FormelStruct out{r.live ? outFirst : nullptr, r.live};
    if (out.FirstLine) out.FirstLine->PrevLine = nullptr;
    if (outLast) outLast->NextLine = nullptr;
    LineStruct* inLast = r.lines.FirstLine;
    while (inLast && inLast->NextLine) inLast = inLast->NextLine;
    LineStruct* head = r.lines.FirstLine ? r.lines.FirstLine : after;
    if (before)
      before->NextLine = head;
    else
      f.FirstLine = head;
    if (head) head->PrevLine = before;
    if (inLast) {
      inLast->NextLine = after;
      if (after) after->PrevLine = inLast;
    }
    f.NrOfLines = f.NrOfLines - r.live + r.lines.NrOfLines;
    r.live = r.lines.NrOfLines;
    r.lines = out;
    r.records = outRecords;
  }
}

struct Step {
  Region region;
  Caret caret;  // the caret that goes with the region's copies
  Caret other;  // the caret of the state they replace
  size_t bytes;
  unsigned long id = 0;  // names the formula as the step leaves it (see StateId)
};

std::deque<Step> undoSteps, redoSteps;
size_t historyBytes = 0;

// The formula's states the history can reach are named by the step that
// leads to them (the newest step of the undo list), or by baseId with that
// list empty: 0 at first, a fresh name after the history is cleared, the
// name of the oldest step dropped by the memory bound. savedId names the
// state last saved; ~0 none the history reaches.
unsigned long nextId = 1, baseId = 0, savedId = 0;
unsigned long StateId() { return undoSteps.empty() ? baseId : undoSteps.back().id; }

void Drop(std::deque<Step>& steps) {
  for (Step& s : steps) {
    historyBytes -= s.bytes;
    Release(s.region);
  }
  steps.clear();
}

void Trim() {
  while (historyBytes > HistoryLimitBytes && !undoSteps.empty()) {
    historyBytes -= undoSteps.front().bytes;
    baseId = undoSteps.front().id;
    Release(undoSteps.front().region);
    undoSteps.pop_front();
  }
}

// Undo or Redo: the step's copies go in, what they replace becomes the step
// of the other list.
void Swap(std::deque<Step>& from, std::deque<Step>& to) {
  Step s = std::move(from.back());
  from.pop_back();
  historyBytes -= s.bytes;
  ClearSelection();
  Exchange(Formular, s.region);
  known.valid = false;
  PlaceCaret(s.caret);
  std::swap(s.caret, s.other);
  s.bytes = BytesOf(s.region.records);
  try {
    to.push_back(std::move(s));
    historyBytes += to.back().bytes;
  } catch (const std::bad_alloc&) {
    Release(s.region);  // no room to keep the other side: the history ends here
    ClearHistory();
  }
  Accent = 0;
  // Back at the state last saved (or exported), the formula is unmodified.
  FormulaModified = StateId() != savedId;
  if (FileStateHook) FileStateHook();
  RequestView(ViewLayout | ViewDraw | ViewCaret);
}

// ---- recording ------------------------------------------------------------

// The step being recorded by the outermost EditStep.
struct Pending {
  int depth = 0;
  bool active = false;   // recording (a formula and a caret to start from)
  bool touched = false;  // a region was started
  bool broken = false;   // an edit the region cannot restore: no step, history cleared
  Region region;
  LineStruct* line = nullptr;  // items: the live line while the action runs
  ItemStruct* left = nullptr;  // items: the item in front of the region (null at the start)
  unsigned lineItems = 0;      // its NrOfItems when the region was started
  unsigned topLines = 0;       // NrOfLines when the region was started
  Caret caret;  // taken at the first announcement, from the place below
  bool caretTaken = false;
  LineStruct* caretLine = nullptr;
  ItemStruct* caretItem = nullptr;
  unsigned caretFont = 0, caretSize = 0;
  unsigned long edits = 0;
} pending;

// The caret as the action found it: its records are still there at the first
// announcement, before anything changes.
void TakeCaret() {
  pending.caretTaken = true;
  if (known.valid && known.line == pending.caretLine && known.item == pending.caretItem &&
      known.edits == pending.edits) {
    pending.caret.line = known.caret.line;
    pending.caret.item = known.caret.item;
  } else {
    pending.caret.line = PathOf(pending.caretLine);
    pending.caret.item = IndexOf(pending.caretLine, pending.caretItem);
  }
  pending.caret.font = pending.caretFont;
  pending.caret.size = pending.caretSize;
}

void Break() {
  pending.broken = true;
  Release(pending.region);
}

// Current live length of the region.
unsigned Live() {
  if (pending.region.items)
    return pending.region.count + pending.line->NrOfItems - pending.lineItems;
  return pending.region.lines.NrOfLines + Formular.NrOfLines - pending.topLines;
}

// Copies items [a, b) of the live line (unchanged originals) as a chain.
bool CopyItems(LineStruct* line, unsigned a, unsigned b, ItemStruct** first, ItemStruct** last, size_t* records) {
  *first = *last = nullptr;
  ItemStruct* src = ItemAt(line, a);
  for (unsigned k = a; k < b; ++k, src = src->NextItem) {
    ItemStruct* it = CopyItem(src, line, records);
    if (!it) {
      for (ItemStruct* x = *first; x;) {
        ItemStruct* next = x->NextItem;
        ReleaseItem(x);
        x = next;
      }
      *first = nullptr;
      return false;
    }
    it->PrevItem = *last;
    if (*last)
      (*last)->NextItem = it;
    else
      *first = it;
    *last = it;
  }
  return true;
}

// The whole formula as a region: a copy of it now with the region so far
// undone in the copy, so that it holds the formula as it was before.
void Widen() {
  if (!pending.caretTaken) TakeCaret();
  FormelStruct copy;
  size_t records = 0;
  if (!CopyFormel(Formular, &copy, &records)) return Break();
  if (pending.touched) {
    Region r = pending.region;
    r.live = Live();
    Exchange(copy, r);  // the copy is now the formula as it was
    Release(r);         // what the action made, in the copy
    pending.region = Region{};
    records = 0;
    for (const LineStruct* l = copy.FirstLine; l; l = l->NextLine) {
      records += 1;
      for (const ItemStruct* it = l->FirstItem; it; it = it->NextItem) records += RecordsOf(it);
    }
  }
  pending.region.items = false;
  pending.region.start = 0;
  pending.region.lines = copy;
  pending.region.records = records;
  pending.topLines = Formular.NrOfLines;
  pending.touched = true;
}

bool WholeFormula() {
  return pending.touched && !pending.region.items && pending.region.start == 0 &&
         Live() == Formular.NrOfLines;
}

// Makes the region cover live items [a, b) of `line` (a == b: an insertion
// point), copying the originals it does not hold yet.
// `left` is the item in front of index a (null at the line's start).
void CoverItems(LineStruct* line, unsigned a, unsigned b, ItemStruct* left) {
  if (!pending.active || pending.broken) return;
  if (WholeFormula()) return;
  if (pending.touched && (!pending.region.items || pending.line != line)) {
    Widen();
    return;
  }
  Region& r = pending.region;
  if (!pending.touched) {
    if (!pending.caretTaken) TakeCaret();
    pending.touched = true;
    r.items = true;
    r.path = line == pending.caretLine ? pending.caret.line : PathOf(line);
    r.start = a;
    r.count = 0;
    pending.line = line;
    pending.lineItems = line->NrOfItems;
    pending.left = left;
  }
  if (a < r.start) {  // the originals in front
    ItemStruct *first, *last;
    if (!CopyItems(line, a, r.start, &first, &last, &r.records)) return Break();
    last->NextItem = r.first;
    if (r.first) r.first->PrevItem = last;
    r.first = first;
    r.count += r.start - a;
    r.start = a;
    pending.left = left;
  }
  const unsigned end = r.start + Live();
  if (b > end) {  // the originals behind
    ItemStruct *first, *last;
    if (!CopyItems(line, end, b, &first, &last, &r.records)) return Break();
    ItemStruct* tail = r.first;
    while (tail && tail->NextItem) tail = tail->NextItem;
    if (tail) {
      tail->NextItem = first;
      first->PrevItem = tail;
    } else {
      r.first = first;
    }
    r.count += b - end;
  }
}

// Makes the region cover top-level lines [a, b) (a == b: an insertion point).
void CoverLines(unsigned a, unsigned b) {
  if (!pending.active || pending.broken) return;
  if (WholeFormula()) return;
  if (pending.touched) {
    Region& r = pending.region;
    if (!r.items && a >= r.start && b <= r.start + Live()) return;
    Widen();
    return;
  }
  Region& r = pending.region;
  if (!pending.caretTaken) TakeCaret();
  pending.touched = true;
  r.items = false;
  r.start = a;
  pending.topLines = Formular.NrOfLines;
  if (!CopyLines(TopLine(Formular, a), b - a, &r.lines, &r.records)) Break();
}

}  // namespace

namespace {
// Runs an announcement; running out of memory for the bookkeeping only ends
// the step (the edit itself goes on).
template <typename F>
void Announce(F f) {
  // Only the formula in the window has a history; a scratch tree (the LaTeX
  // reader builds into one) is no edit of it.
  if (!pending.active || pending.broken || Formel != &Formular) return;
  try {
    f();
  } catch (const std::bad_alloc&) {
    Break();
  }
}

unsigned TopIndex(const LineStruct* line) {
  unsigned n = 0;
  for (const LineStruct* t = Formular.FirstLine; t && t != line; t = t->NextLine) ++n;
  return n;
}
}  // namespace

namespace {
// The index of an item of `line`; the caret's own place is known without a walk
// once taken.
unsigned IndexIn(LineStruct* line, ItemStruct* item) {
  if (!pending.caretTaken) TakeCaret();
  if (line == pending.caretLine && item == pending.caretItem) return pending.caret.item;
  return IndexOf(line, item);
}

// The number of items from first to last along their line, both counted.
unsigned Span(const ItemStruct* first, const ItemStruct* last) {
  unsigned n = 1;
  for (const ItemStruct* it = first; it && it != last; it = it->NextItem) ++n;
  return n;
}

// The caret after the action; on the region's own line its path is known.
Caret CaretAfter() {
  if (pending.region.items && CurrentLine == pending.line) {
    Caret c;
    c.line = pending.region.path;
    // Usually in or right after the region: counted from its start.
    const ItemStruct* it = pending.left ? pending.left->NextItem : CurrentLine->FirstItem;
    unsigned k = 0;
    const unsigned live = Live();
    while (it && it != CurrentItem && k <= live) {
      it = it->NextItem;
      ++k;
    }
    c.item = it == CurrentItem ? pending.region.start + k : IndexOf(CurrentLine, CurrentItem);
    c.font = CurrentFont;
    c.size = CurrentSize;
    return c;
  }
  return CaretNow();
}
}  // namespace

// Once the step holds the whole formula, an announcement needs no place: a
// paste whose typing builds a structure and goes on in its line announces
// thousands of items there, and counting each one's place from the line's
// start made the paste cost the square of its length.
void UndoTouchInsert(LineStruct* line, ItemStruct* before) {
  Announce([&] {
    if (WholeFormula()) return;
    const unsigned i = IndexIn(line, before);
    CoverItems(line, i, i, before->PrevItem);
  });
}

void UndoTouchItems(LineStruct* line, ItemStruct* first, ItemStruct* last) {
  Announce([&] {
    if (WholeFormula()) return;
    const unsigned a = IndexIn(line, first);
    CoverItems(line, a, a + Span(first, last), first->PrevItem);
  });
}

void UndoTouchNewLine(LineStruct* after) {
  Announce([&] {
    const unsigned n = TopIndex(after) + 1;
    CoverLines(n, n);
  });
}

void UndoTouchRemoveLine(LineStruct* line) {
  Announce([&] {
    const unsigned n = TopIndex(line);
    CoverLines(n, n + 1);
  });
}

EditStep::EditStep() {
  if (pending.depth++ > 0) return;
  pending.active = false;
  if (!Formular.FirstLine || !CurrentLine) return;
  pending.caretTaken = false;
  pending.caretLine = CurrentLine;
  pending.caretItem = CurrentItem;
  pending.caretFont = CurrentFont;
  pending.caretSize = CurrentSize;
  pending.region = Region{};
  pending.touched = pending.broken = false;
  pending.edits = FormulaEdits;
  pending.active = true;
}

EditStep::~EditStep() {
  if (--pending.depth > 0 || !pending.active) return;
  pending.active = false;
  const bool edited = FormulaEdits != pending.edits;
  if (pending.broken || (edited && !pending.touched)) {
    Release(pending.region);
    if (edited) ClearHistory();  // an edit this step cannot take back
    return;
  }
  if (!edited || !Formular.FirstLine) {
    Release(pending.region);
    return;
  }
  pending.region.live = Live();
  Drop(redoSteps);
  try {
    Step s{pending.region, pending.caret, CaretAfter(), BytesOf(pending.region.records), nextId++};
    known = {true, CurrentLine, CurrentItem, FormulaEdits, s.other};
    undoSteps.push_back(std::move(s));
    historyBytes += undoSteps.back().bytes;
    pending.region = Region{};
    Trim();
  } catch (const std::bad_alloc&) {
    Release(pending.region);
    ClearHistory();
  }
}

void WidenEditStep() {
  Announce([] {
    if (!WholeFormula()) Widen();
  });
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

void UndoMarkSaved() { savedId = StateId(); }

void ClearHistory() {
  known.valid = false;
  Drop(undoSteps);
  Drop(redoSteps);
  historyBytes = 0;
  baseId = nextId++;
}
