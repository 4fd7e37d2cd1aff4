// The LaTeX reader's faces: \mathrm and its kin set the face of what their
// argument holds, \text and its kin switch to text mode (blanks kept, math
// commands refused) for a group in braces; their entries in the command table.
#include "macros/latex/Reader.h"

namespace latex {

// A face or text group: the argument is read in that face, and in text mode
// for the text commands.
bool Reader::Face(const Token& t, unsigned font, bool textMode) {
  PushArg(textMode ? Build::Text : Build::Face, t, nullptr, nullptr, CurrentSize);
  face = font;
  text = textMode;
  if (textMode) {
    // text mode begins at the brace: the blanks before it are no text
    const size_t k = SkipBlanks(s, i);
    if (k < s.size() && s[k] == '{') {
      StepTo(k + 1);
      stack.back().pending = false;
      stack.back().braced = true;
    } else {
      text = false;
      face = stack.back().face;
      Problem(t, "the argument of " + TokenText(t) + " must be a group in braces");
      stack.back().text = false;
      stack.pop_back();
      return false;
    }
  }
  return true;
}

namespace {

// The entry's number: the font, and TextFace for the text commands.
constexpr unsigned TextFace = 0x100;

bool FaceCmd(Reader& r, const Token& t, unsigned arg) { return r.Face(t, arg & 0xFF, (arg & TextFace) != 0); }

constexpr Command Fonts[] = {
    {"mathrm", FaceCmd, FontNormal, InMath},
    {"operatorname", FaceCmd, FontNormal, InMath},
    {"mathup", FaceCmd, FontNormal, InMath},
    {"mathbf", FaceCmd, FontBold, InMath},
    {"mathit", FaceCmd, FontItalic, InMath},
    {"boldsymbol", FaceCmd, FontBoldItalic, InMath},
    {"bm", FaceCmd, FontBoldItalic, InMath},
    {"text", FaceCmd, FontNormal | TextFace, InBoth},
    {"mbox", FaceCmd, FontNormal | TextFace, InBoth},
    {"textrm", FaceCmd, FontNormal | TextFace, InBoth},
    {"textup", FaceCmd, FontNormal | TextFace, InMath},
    {"hbox", FaceCmd, FontNormal | TextFace, InMath},
    {"textbf", FaceCmd, FontBold | TextFace, InBoth},
    {"textit", FaceCmd, FontItalic | TextFace, InBoth},
};

}  // namespace

CommandList FontCommands() { return {Fonts, std::size(Fonts)}; }

}  // namespace latex
