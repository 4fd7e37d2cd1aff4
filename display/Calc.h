// The layout engine: positions and extents of every line and item, in integer
// device pixels at the working resolution, y upward.
#pragma once

#include "formula/Formula.h"
#include "platform/pmtypes.h"

extern SIZEL FormelSize;

void CalcNewPositions(LineStruct* line);
void CalcFormular();
