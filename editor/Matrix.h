// The matrix builder: a TypeMatrix item with rows x cols empty cells.
#pragma once

#include "formula/Formula.h"  // the shapes a matrix may have

void CreateRowsColumn(unsigned rows, unsigned cols);
