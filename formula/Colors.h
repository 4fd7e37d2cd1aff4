// Colours as LaTeX's xcolor package writes them: the named colours of its
// base set, and values in the models rgb, RGB, HTML and gray. The LaTeX
// reader turns such a colour (a name, or a model and its value) into an
// item's colour; the LaTeX writer turns an item's colour back into a name or
// an HTML value.
#pragma once

#include <string_view>

// The red, green and blue (0xRRGGBB) of a base colour name ("red", "teal");
// false for a name xcolor's base set does not have.
bool ColorByName(std::string_view name, unsigned* rgb);
// The base colour name of 0xRRGGBB, or null when none has exactly that value.
const char* ColorName(unsigned rgb);
// A colour given in a model ("rgb" "1,0.5,0", "RGB" "255,128,0", "HTML"
// "FF8000", "gray" "0.5"; an empty model: a name) as 0xRRGGBB; false when the
// model or the value cannot be read.
bool ColorFromSpec(std::string_view model, std::string_view value, unsigned* rgb);
