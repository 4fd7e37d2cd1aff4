// The matrix builder: a TypeMatrix item with rows x cols empty cells.
#pragma once

constexpr unsigned MatrixMinRows = 2, MatrixMaxRows = 10;
constexpr unsigned MatrixMinCols = 1, MatrixMaxCols = 10;

void CreateRowsColumn(unsigned rows, unsigned cols);
