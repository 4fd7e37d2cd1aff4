// Caret placement and the mouse hit test.
#pragma once

#include "display/View.h"
#include "editor/structs.h"

// The equation window's view, which the editor owns and drives.
extern View EqView;
// Lays the window's formula out for the view (LayoutView).
void CalcFormular();

// The view of the formula: its layout, its image in the equation window and
// the caret. An edit asks for the work it needs; the work is done at once, or,
// while a ViewBatch is open (a macro, a markup run, a whole batch replay) or
// the desktop program defers it to the end of each event-loop turn, once when
// the batch ends or FlushView runs. The caret then scrolls into view in one
// step and the image is drawn once; without a window no image is drawn.
enum ViewWork : unsigned { ViewLayout = 1, ViewDraw = 2, ViewCaret = 4 };
void RequestView(unsigned work);
void FlushView();
bool ViewPending();
// The desktop program: every request waits for FlushView (its idle hook).
void DeferViewAlways(bool on);
// Drops the caret placement still pending: for a run without a window after
// its last edit, where nobody sees the caret (the batch converter's replay).
void DropCaretWork();
struct ViewBatch {
  ViewBatch();
  ~ViewBatch();
  ViewBatch(const ViewBatch&) = delete;
  ViewBatch& operator=(const ViewBatch&) = delete;
};

// The user moved the view away from the caret (wheel, scroll bars, keys): it
// stays where it is, the caret placement no longer scrolls it, until the caret
// moves or the formula is edited.
void FreeView();
// Whether the view is still where the user moved it.
bool ViewFree();
// The view follows the caret again (a formula released or replaced).
void FollowCaret();
// Hides the caret and draws the laid-out formula into the equation window.
void RedrawView();
// Lays the formula out, scrolls the view to the caret and shows the caret.
void PlaceCursor();
void FindCursorPos(unsigned xpos, unsigned ypos);
// The top-level line holding a line (itself for a top-level line).
LineStruct* TopLevelLine(LineStruct* line);
