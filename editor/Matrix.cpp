// (placeholder until the matrix builder lands)
#include "Matrix.h"
void CreateRowsColumn(unsigned, unsigned) {}
