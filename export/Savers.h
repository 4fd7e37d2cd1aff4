// The bitmap export and the export command that picks a writer by Format.
#pragma once

void SaveAsBitmap();
void SaveAs();  // Format 0 bitmap, 1 EPS, 2 LaTeX, anything else nothing
