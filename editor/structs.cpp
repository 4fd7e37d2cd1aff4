// (placeholder until the formula model lands)
#include "structs.h"
FormelStruct Formular = {nullptr, 0};
FormelStruct* Formel = &Formular;
LineStruct* CurrentLine = nullptr;
ItemStruct* CurrentItem = nullptr;
unsigned CurrentFont = 0, CurrentSize = 0, Accent = 0, FirstTime = 1;
int InitVurk() { return 0; }
void AllocNewItem() {}
ItemStruct* NewItem() { return nullptr; }
LineStruct* NewLine() { return nullptr; }
ItemStruct* NewItemQuiet() { return nullptr; }
LineStruct* NewLineQuiet() { return nullptr; }
void ItemAllocError() {}
void LineAllocError() {}
void ReleaseItem(ItemStruct*) {}
void ReleaseLine(LineStruct*) {}
void ReleaseFormula() {}
