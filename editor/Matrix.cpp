// The matrix builder: a TypeMatrix item with rows x cols empty cells at the
// cursor. The "Choose Size" dialog of the window shell calls it with the two
// spin values; the batch converter with its arguments.
//
// The cells are allocated and chained one by one while still detached from
// the tree; the matrix item is filled in and the chain hung under it only when
// every cell exists. A build that runs out of memory part-way releases the
// cells made so far, so that the layout, the renderer and the cursor never meet
// a half-built matrix; the fresh item stays as a character with Value 0.
#include "editor/Matrix.h"
#include "editor/Commands.h"

#include "display/Calc.h"
#include "display/Fonts.h"
#include "display/Globals.h"
#include "display/Write.h"
#include "editor/Process.h"

namespace {

void ReleaseCells(LineStruct* first) {
  while (first) {
    LineStruct* next = first->NextLine;
    ReleaseLine(first);
    first = next;
  }
}

}  // namespace

// Cells in column order: cell k holds row k mod rows of column k div rows.
void CreateRowsColumn(unsigned rows, unsigned cols) {
  // The shapes the tree holds (MatrixMinRows .. MatrixMaxCols): refuse anything else.
  if (rows < MatrixMinRows || rows > MatrixMaxRows || cols < MatrixMinCols || cols > MatrixMaxCols ||
      rows * cols < 2) {
    RefuseBeep();
    return;
  }
  if (CurrentItem->Type == TypeMatrix) {
    RefuseBeep();
    return;
  }
  if (!SubLinesFit()) return;
  ItemStruct* before = CurrentItem;
  AllocNewItem();
  if (CurrentItem == before) return;
  ItemStruct* matrix = CurrentItem;

  LineStruct* first = nullptr;
  LineStruct* last = nullptr;
  for (unsigned k = 0; k < rows * cols; ++k) {
    LineStruct* cell = NewLine();
    ItemStruct* end = cell ? NewItem() : nullptr;
    if (!end) {
      ReleaseLine(cell);
      ReleaseCells(first);
      return;
    }
    end->Type = TypeChar;
    end->Font = matrix->Font;
    end->Size = 0;
    end->Height = Heights[0];
    cell->FirstItem = end;
    cell->NrOfItems = 1;
    cell->ParentMLine = CurrentLine;
    cell->ParentMItem = matrix;
    if (last) {
      cell->PrevLine = last;
      cell->ParentItem = last->FirstItem;
      last->NextLine = cell;
    } else {
      cell->PrevLine = CurrentLine;
      cell->ParentItem = matrix;
      first = cell;
    }
    last = cell;
  }

  matrix->Type = TypeMatrix;
  matrix->Size = 0;
  matrix->ItemPtr1 = first;
  matrix->ItemPtr2 = last;
  matrix->Value = rows;
  matrix->Parentes = cols;

  CurrentLine = first;
  CurrentItem = first->FirstItem;
  RequestView(ViewLayout | ViewDraw);
}
