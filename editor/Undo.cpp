// The undo history (editor/Undo.h). A step keeps a structural copy of the
// whole formula from before its action (formula/Copy.h) and the caret as a
// path of indices, which stays valid in the copy. Undo swaps the copy in and
// keeps the formula it replaces for Redo, so undoing and redoing copy nothing.
#include "editor/Undo.h"

#include <deque>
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

struct Step {
  FormelStruct formula;  // the other state: before the action for Undo, after it for Redo
  Caret caret;           // the caret that goes with `formula`
  Caret other;           // the caret of the state it replaces
  size_t bytes;
};

std::deque<Step> undoSteps, redoSteps;
size_t historyBytes = 0;

// Recording in progress (outermost EditStep).
int depth = 0;
FormelStruct before{nullptr, 0};
Caret beforeCaret;
size_t beforeBytes = 0;
unsigned long editsBefore = 0;
bool copied = false;

void Drop(std::deque<Step>& steps) {
  for (Step& s : steps) {
    historyBytes -= s.bytes;
    ReleaseFormel(&s.formula);
  }
  steps.clear();
}

size_t BytesOf(size_t records) { return records * (sizeof(ItemStruct) > sizeof(LineStruct) ? sizeof(ItemStruct) : sizeof(LineStruct)); }

void Trim() {
  while (historyBytes > HistoryLimitBytes && !undoSteps.empty()) {
    historyBytes -= undoSteps.front().bytes;
    ReleaseFormel(&undoSteps.front().formula);
    undoSteps.pop_front();
  }
}

size_t Records(const FormelStruct& f) {
  size_t n = 0;
  struct Walk {
    static size_t Line(const LineStruct* l) {
      size_t k = 1;
      for (const ItemStruct* it = l->FirstItem; it; it = it->NextItem) {
        ++k;
        if (it->Type == TypeMatrix) {
          for (const LineStruct* c = it->ItemPtr1; c; c = c->NextLine) k += Line(c);
        } else {
          if (it->ItemPtr1) k += Line(it->ItemPtr1);
          if (it->ItemPtr2) k += Line(it->ItemPtr2);
        }
        if (it->ItemPtr3) k += Line(it->ItemPtr3);
      }
      return k;
    }
  };
  for (const LineStruct* l = f.FirstLine; l; l = l->NextLine) n += Walk::Line(l);
  return n;
}

// Swaps the formula in the window with a step's and moves the step to the
// other list.
void Swap(std::deque<Step>& from, std::deque<Step>& to) {
  Step s = from.back();
  from.pop_back();
  ClearSelection();
  const FormelStruct current = Formular;
  Formular = s.formula;
  PlaceCaret(s.caret);
  Step back{current, s.other, s.caret, BytesOf(Records(current))};
  historyBytes += back.bytes;
  historyBytes -= s.bytes;
  to.push_back(back);
  Accent = 0;
  FormulaModified = true;
  if (FileStateHook) FileStateHook();
  RequestView(ViewLayout | ViewDraw | ViewCaret);
}

}  // namespace

EditStep::EditStep() {
  if (depth++ > 0) return;
  editsBefore = FormulaEdits;
  beforeCaret = CaretNow();
  size_t records = 0;
  copied = Formular.FirstLine && CopyFormel(Formular, &before, &records);
  beforeBytes = BytesOf(records);
}

EditStep::~EditStep() {
  if (--depth > 0) return;
  if (copied && FormulaEdits != editsBefore && Formular.FirstLine) {
    Drop(redoSteps);
    undoSteps.push_back({before, beforeCaret, CaretNow(), beforeBytes});
    historyBytes += beforeBytes;
    Trim();
  } else if (copied) {
    ReleaseFormel(&before);
  }
  before = {nullptr, 0};
  copied = false;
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
