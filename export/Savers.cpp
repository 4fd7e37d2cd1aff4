// (placeholder until the bitmap export lands)
#include "Savers.h"
void SaveAsBitmap() {}
void SaveAs() {}
