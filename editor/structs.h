// The editing state over the formula tree: the cursor (CurrentLine,
// CurrentItem; the caret stands at the left edge of CurrentItem), the font,
// size and accent the next typed item takes, and the two primitive operations
// every editor starts from.
#pragma once

#include "formula/Formula.h"

extern LineStruct* CurrentLine;
extern ItemStruct* CurrentItem;
extern unsigned CurrentFont;
// The next typed letter of the normal face is marked upright (ItemStruct's
// Upright): on after the Normal Font button, off after the other faces'.
extern unsigned CurrentUpright;
extern unsigned CurrentSize;
// The colour every new item takes (an item's Color; 0 the default ink). The
// LaTeX reader sets it for what \color and \textcolor cover.
extern unsigned CurrentColor;
extern unsigned Accent;
extern unsigned FirstTime;

// The typesetting style every new formula takes (the preference for new
// formulas; classic unless the shell says otherwise).
extern unsigned NewFormulaStyle;

// A font button (Normal, Bold, Italic, Bold Italic, Greek): the face of the
// next typed characters; Normal marks the letters upright.
void SelectFont(unsigned font);

// Builds the empty formula, in NewFormulaStyle; 1 on success, 0 when memory ran out.
int InitVurk();
// Inserts a new TypeChar item before CurrentItem and makes it CurrentItem.
void AllocNewItem();
// Releases the whole formula and leaves Formular empty, the cursor nowhere
// (tests and shutdown).
void ReleaseFormula();
// Everything the editor needs without a window: memory resources, a
// 640 x 480 drawing rectangle, the empty formula and the display scale.
// Returns 0 when the formula could not be created.
int StartHeadless();
