// The layout engine: positions and extents of every line and item, in integer
// device pixels at a resolution, y upward.
#pragma once

#include "display/Fonts.h"
#include "formula/Formula.h"
#include "platform/pmtypes.h"

// Lays out a formula with the given metrics; every line and item of it gets
// its extents and its offset relative to the line holding it. Returns the
// formula's width and height.
SIZEL LayoutFormel(FormelStruct* formel, const Metrics& metrics);
