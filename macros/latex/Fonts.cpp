// The LaTeX reader's faces: \mathrm and its kin set the face of what their
// argument holds, \text and its kin switch to text mode (blanks kept, math
// commands refused) for a group in braces; their entries in the command table.
#include "macros/latex/Reader.h"

#include "formula/Symbols.h"

namespace latex {

char32_t Reader::AlphabetChar(unsigned cp) const {
  if (face <= FaceAlphabet || cp > 0x7F) return 0;
  const char c = static_cast<char>(cp);
  if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return 0;
  return AlphabetCodePoint(static_cast<MathAlphabet>(face - FaceAlphabet), c);
}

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

// The entry's number: the face, and TextFace for the text commands.
constexpr unsigned TextFace = 0x1000;

bool FaceCmd(Reader& r, const Token& t, unsigned arg) {
  if (t.name == "operatorname" && r.i < r.s.size() && r.s[r.i] == '*') r.Step();  // limits placement is not kept
  return r.Face(t, arg & ~TextFace, (arg & TextFace) != 0);
}

// The old switches (\rm, \bf, \cal ...): the face from here to the end of
// the group.
bool SwitchCmd(Reader& r, const Token&, unsigned face) {
  r.face = face;
  return true;
}

constexpr unsigned Alphabet(MathAlphabet a) { return FaceAlphabet + static_cast<unsigned>(a); }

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
    {"mathnormal", FaceCmd, FaceDefault, InMath},
    {"pmb", FaceCmd, FontBoldItalic, InMath},
    {"mathcal", FaceCmd, Alphabet(MathAlphabet::Script), InMath},
    {"mathscr", FaceCmd, Alphabet(MathAlphabet::Script), InMath},
    {"mathbb", FaceCmd, Alphabet(MathAlphabet::DoubleStruck), InMath},
    {"mathfrak", FaceCmd, Alphabet(MathAlphabet::Fraktur), InMath},
    {"mathsf", FaceCmd, Alphabet(MathAlphabet::SansSerif), InMath},
    {"mathtt", FaceCmd, Alphabet(MathAlphabet::Monospace), InMath},
    {"rm", SwitchCmd, FontNormal, InMath},
    {"bf", SwitchCmd, FontBold, InMath},
    {"it", SwitchCmd, FontItalic, InMath},
    {"sf", SwitchCmd, Alphabet(MathAlphabet::SansSerif), InMath},
    {"tt", SwitchCmd, Alphabet(MathAlphabet::Monospace), InMath},
    {"cal", SwitchCmd, Alphabet(MathAlphabet::Script), InMath},
};

}  // namespace

CommandList FontCommands() { return {Fonts, std::size(Fonts)}; }

}  // namespace latex
