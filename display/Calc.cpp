// (placeholder until the layout engine lands)
#include "Calc.h"
SIZEL FormelSize = {0, 0};
void CalcNewPositions(LineStruct*) {}
void CalcFormular() {}
