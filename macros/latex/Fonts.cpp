// The LaTeX reader's faces: \mathrm and its kin set the face of what their
// argument holds, \text and its kin switch to text mode (blanks kept, math
// commands refused) for a group in braces; \color and \textcolor set the
// colour of what they cover; their entries in the command table.
#include "macros/latex/Reader.h"

#include "formula/Colors.h"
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

// The colour after \color or \textcolor: an optional [model], then the name
// or the model's value in braces, as the item colour it gives.
bool Reader::ColorSpec(const Token& t, unsigned* color) {
  std::string model, value;
  size_t k = SkipBlanks(s, i);
  if (k < s.size() && s[k] == '[') {
    const size_t e = s.find(']', k);
    if (e == std::string::npos) return Problem(t, "unclosed [ of " + TokenText(t));
    model = s.substr(k + 1, e - k - 1);
    StepTo(e + 1);
  }
  if (!RawGroup(&value)) return Problem(t, TokenText(t) + " needs a colour in braces");
  unsigned rgb;
  if (!ColorFromSpec(model, value, &rgb)) {
    if (model.empty()) return Problem(t, "unknown colour \"" + value + "\"");
    return Problem(t, "colour \"" + value + "\" cannot be read in the model " + model);
  }
  *color = MakeColor(rgb);
  return true;
}

namespace {

// \color: the colour from here to the end of the group.
bool ColorCmd(Reader& r, const Token& t, unsigned) {
  unsigned color;
  if (!r.ColorSpec(t, &color)) return false;
  CurrentColor = color;
  return true;
}

// \textcolor: the colour of its argument.
bool TextColorCmd(Reader& r, const Token& t, unsigned) {
  unsigned color;
  if (!r.ColorSpec(t, &color)) return false;
  r.PushArg(Build::Face, t, nullptr, nullptr, CurrentSize);
  CurrentColor = color;
  return true;
}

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
    {"color", ColorCmd, 0, InBoth},
    {"textcolor", TextColorCmd, 0, InBoth},
};

}  // namespace

CommandList FontCommands() { return {Fonts, std::size(Fonts)}; }

}  // namespace latex
