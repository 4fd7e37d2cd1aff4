// The symbol table and its look-ups (see Symbols.h). The rows are grouped by
// kind; the look-ups go through indexes sorted once on first use.
#include "formula/Symbols.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "formula/Formula.h"

namespace {

using C = AtomClass;

// A sign of the symbol face: its byte, code point, commands, class, palette, name.
#define S(code, cp, latex, pkg, cls, pal, name) {cp, FontGreek, code, latex, pkg, C::cls, pal, name, nullptr}
// The same with the text written for it instead of its first command.
#define SW(code, cp, latex, cls, pal, name, written) {cp, FontGreek, code, latex, "", C::cls, pal, name, written}
// A sign of the text faces, stored in the normal face.
#define T(code, latex, pkg, cls, name) {code, FontNormal, code, latex, pkg, C::cls, "", name, nullptr}
// A sign beyond the five faces, stored as its code point.
#define U(cp, latex, pkg, cls, pal, name) {cp, FontUnicode, cp, latex, pkg, C::cls, pal, name, nullptr}
// The macro takes no command argument, so a row made with it adds no name to the command index:
// SymbolForCommand cannot return it, while the look-ups by code point and by item can. UW(0x2262,
// ...) stands for "not identical to" and carries the text \not\equiv instead. The space closing
// that text ends the control word, so a letter written right after it does not join the command's
// name.
#define UW(cp, cls, pal, name, written) {cp, FontUnicode, cp, "", "", C::cls, pal, name, written}

// A row's position is its identity in the indexes, which store it as a short, so the table has to
// stay below 32768 rows. Rows can be moved or inserted freely, since the indexes are computed from
// the table at run time. Keep one row for each code point and each command name: the sorts are not
// stable, so with a duplicate it would be unspecified which row a look-up finds. Commands in one
// string are separated by a space, the preferred one first, and the string may not be null.
constexpr SymbolEntry Table[] = {
    // ---- the text faces' signs: LaTeX's special characters and ASCII
    // punctuation with its class (written by the text writer, not as commands)
    T('!', "", "", Close, "exclamation mark"),
    T('#', "#", "", Ord, "number sign"),
    T('$', "$", "", Ord, "dollar sign"),
    T('%', "%", "", Ord, "percent sign"),
    T('&', "&", "", Ord, "ampersand"),
    T('(', "", "", Open, "left parenthesis"),
    T(')', "", "", Close, "right parenthesis"),
    T('+', "", "", Bin, "plus sign"),
    T(',', "", "", Punct, "comma"),
    T('/', "", "", Ord, "slash"),
    T(':', "", "", Rel, "colon"),
    T(';', "", "", Punct, "semicolon"),
    T('<', "", "", Rel, "less-than sign"),
    T('=', "", "", Rel, "equals sign"),
    T('>', "", "", Rel, "greater-than sign"),
    T('?', "", "", Close, "question mark"),
    T('[', "lbrack", "", Open, "left square bracket"),
    T('\\', "backslash textbackslash", "", Ord, "backslash"),
    T(']', "rbrack", "", Close, "right square bracket"),
    T('^', "textasciicircum", "", Ord, "circumflex"),
    T('_', "_", "", Ord, "underscore"),
    T('{', "{ lbrace", "", Open, "left curly bracket"),
    T('|', "lvert rvert", "", Ord, "vertical line"),
    T('}', "} rbrace", "", Close, "right curly bracket"),
    T('~', "textasciitilde", "", Ord, "tilde"),
    T(0xF0, "eth", "amssymb", Ord, "eth"),

    // ---- the symbol face: Greek letters in its letter order
    S('a', 0x3B1, "alpha", "", Ord, "Greek", "alpha"),
    S('b', 0x3B2, "beta", "", Ord, "Greek", "beta"),
    S('c', 0x3C7, "chi", "", Ord, "Greek", "chi"),
    S('d', 0x3B4, "delta", "", Ord, "Greek", "delta"),
    S('e', 0x3B5, "epsilon", "", Ord, "Greek", "epsilon"),
    S('f', 0x3C6, "phi", "", Ord, "Greek", "phi"),
    S('g', 0x3B3, "gamma", "", Ord, "Greek", "gamma"),
    S('h', 0x3B7, "eta", "", Ord, "Greek", "eta"),
    S('i', 0x3B9, "iota", "", Ord, "Greek", "iota"),
    S('j', 0x3D5, "varphi", "", Ord, "Greek", "phi, variant"),
    S('k', 0x3BA, "kappa", "", Ord, "Greek", "kappa"),
    S('l', 0x3BB, "lambda", "", Ord, "Greek", "lambda"),
    S('m', 0x3BC, "mu", "", Ord, "Greek", "mu"),
    S('n', 0x3BD, "nu", "", Ord, "Greek", "nu"),
    SW('o', 0x3BF, "omicron", Ord, "Greek", "omicron", "o"),
    S('p', 0x3C0, "pi", "", Ord, "Greek", "pi"),
    S('q', 0x3B8, "theta", "", Ord, "Greek", "theta"),
    S('r', 0x3C1, "rho", "", Ord, "Greek", "rho"),
    S('s', 0x3C3, "sigma", "", Ord, "Greek", "sigma"),
    S('t', 0x3C4, "tau", "", Ord, "Greek", "tau"),
    S('u', 0x3C5, "upsilon", "", Ord, "Greek", "upsilon"),
    S('v', 0x3D6, "varpi", "", Ord, "Greek", "pi, variant"),
    S('w', 0x3C9, "omega", "", Ord, "Greek", "omega"),
    S('x', 0x3BE, "xi", "", Ord, "Greek", "xi"),
    S('y', 0x3C8, "psi", "", Ord, "Greek", "psi"),
    S('z', 0x3B6, "zeta", "", Ord, "Greek", "zeta"),
    SW('A', 0x391, "", Ord, "", "capital alpha", "A"),
    SW('B', 0x392, "", Ord, "", "capital beta", "B"),
    SW('C', 0x3A7, "", Ord, "", "capital chi", "X"),
    S('D', 0x394, "Delta", "", Ord, "Greek", "capital delta"),
    SW('E', 0x395, "", Ord, "", "capital epsilon", "E"),
    S('F', 0x3A6, "Phi", "", Ord, "Greek", "capital phi"),
    S('G', 0x393, "Gamma", "", Ord, "Greek", "capital gamma"),
    SW('H', 0x397, "", Ord, "", "capital eta", "H"),
    SW('I', 0x399, "", Ord, "", "capital iota", "I"),
    S('J', 0x3D1, "vartheta", "", Ord, "Greek", "theta, variant"),
    SW('K', 0x39A, "", Ord, "", "capital kappa", "K"),
    S('L', 0x39B, "Lambda", "", Ord, "Greek", "capital lambda"),
    SW('M', 0x39C, "", Ord, "", "capital mu", "M"),
    SW('N', 0x39D, "", Ord, "", "capital nu", "N"),
    SW('O', 0x39F, "", Ord, "", "capital omicron", "O"),
    S('P', 0x3A0, "Pi", "", Ord, "Greek", "capital pi"),
    S('Q', 0x398, "Theta", "", Ord, "Greek", "capital theta"),
    SW('R', 0x3A1, "", Ord, "", "capital rho", "P"),
    S('S', 0x3A3, "Sigma", "", Ord, "Greek", "capital sigma"),
    SW('T', 0x3A4, "", Ord, "", "capital tau", "T"),
    SW('U', 0x3A5, "", Ord, "", "capital upsilon", "Y"),
    S('V', 0x3C2, "varsigma", "", Ord, "Greek", "final sigma"),
    S('W', 0x3A9, "Omega", "", Ord, "Greek", "capital omega"),
    S('X', 0x39E, "Xi", "", Ord, "Greek", "capital xi"),
    S('Y', 0x3A8, "Psi", "", Ord, "Greek", "capital psi"),
    SW('Z', 0x396, "", Ord, "", "capital zeta", "Z"),
    S(0xA1, 0x3D2, "Upsilon", "", Ord, "Greek", "capital upsilon with hook"),
    // Greek letters the symbol face lacks
    U(0x3F5, "varepsilon", "", Ord, "Greek", "lunate epsilon"),
    U(0x3F1, "varrho", "", Ord, "Greek", "rho, variant"),
    U(0x3F0, "varkappa", "amssymb", Ord, "Greek", "kappa, variant"),
    U(0x3DD, "digamma", "amssymb", Ord, "Greek", "digamma"),

    // ---- the symbol face: its other signs
    S(0x22, 0x2200, "forall", "", Ord, "Sets and logic", "for all"),
    S(0x24, 0x2203, "exists", "", Ord, "Sets and logic", "there exists"),
    S(0x27, 0x220B, "ni owns", "", Rel, "Sets and logic", "contains as member"),
    S(0x2A, 0x2217, "ast", "", Bin, "Operators", "asterisk operator"),
    SW(0x2D, 0x2212, "", Bin, "", "minus sign", "-"),
    S(0x40, 0x2245, "cong", "", Rel, "Relations", "approximately equal to"),
    S(0x5C, 0x2234, "therefore", "amssymb", Rel, "Relations", "therefore"),
    S(0x5E, 0x22A5, "perp bot", "", Rel, "Relations", "perpendicular"),
    S(0x7E, 0x223C, "sim", "", Rel, "Relations", "similar to"),
    S(0xA2, 0x2032, "prime", "", Ord, "Miscellaneous", "prime"),
    S(0xA3, 0x2264, "leq le", "", Rel, "Relations", "less than or equal to"),
    SW(0xA4, 0x2044, "", Ord, "", "fraction slash", "/"),
    S(0xA5, 0x221E, "infty", "", Ord, "Miscellaneous", "infinity"),
    SW(0xA6, 0x192, "", Ord, "", "function sign", "f"),
    S(0xA7, 0x2663, "clubsuit", "", Ord, "Miscellaneous", "club suit"),
    S(0xA8, 0x2666, "diamondsuit", "", Ord, "Miscellaneous", "diamond suit"),
    S(0xA9, 0x2665, "heartsuit", "", Ord, "Miscellaneous", "heart suit"),
    S(0xAA, 0x2660, "spadesuit", "", Ord, "Miscellaneous", "spade suit"),
    S(0xAB, 0x2194, "leftrightarrow", "", Rel, "Arrows", "left right arrow"),
    S(0xAC, 0x2190, "leftarrow gets", "", Rel, "Arrows", "leftwards arrow"),
    S(0xAD, 0x2191, "uparrow", "", Rel, "Arrows", "upwards arrow"),
    S(0xAE, 0x2192, "rightarrow to", "", Rel, "Arrows", "rightwards arrow"),
    S(0xAF, 0x2193, "downarrow", "", Rel, "Arrows", "downwards arrow"),
    SW(0xB0, 0xB0, "", Ord, "Miscellaneous", "degree sign", "^{\\circ} "),
    S(0xB1, 0xB1, "pm", "", Bin, "Operators", "plus-minus"),
    SW(0xB2, 0x2033, "", Ord, "", "double prime", "\\prime\\prime "),
    S(0xB3, 0x2265, "geq ge", "", Rel, "Relations", "greater than or equal to"),
    S(0xB4, 0xD7, "times", "", Bin, "Operators", "times"),
    S(0xB5, 0x221D, "propto", "", Rel, "Relations", "proportional to"),
    S(0xB6, 0x2202, "partial", "", Ord, "Miscellaneous", "partial differential"),
    S(0xB7, 0x2022, "bullet", "", Bin, "Operators", "bullet"),
    S(0xB8, 0xF7, "div", "", Bin, "Operators", "division sign"),
    S(0xB9, 0x2260, "neq ne", "", Rel, "Relations", "not equal to"),
    S(0xBA, 0x2261, "equiv", "", Rel, "Relations", "identical to"),
    S(0xBB, 0x2248, "approx", "", Rel, "Relations", "almost equal to"),
    S(0xBC, 0x2026, "ldots dots dotsc dotso", "", Inner, "Miscellaneous", "ellipsis"),
    S(0xBD, 0x2223, "vert mid", "", Rel, "Relations", "divides"),
    S(0xBE, 0x23AF, "relbar", "", Rel, "", "horizontal line extension"),
    SW(0xBF, 0x21B5, "", Ord, "", "carriage return", " "),
    S(0xC0, 0x2135, "aleph", "", Ord, "Miscellaneous", "aleph"),
    S(0xC1, 0x2111, "Im", "", Ord, "Miscellaneous", "imaginary part"),
    S(0xC2, 0x211C, "Re", "", Ord, "Miscellaneous", "real part"),
    S(0xC3, 0x2118, "wp", "", Ord, "Miscellaneous", "Weierstrass p"),
    S(0xC4, 0x2297, "otimes", "", Bin, "Operators", "circled times"),
    S(0xC5, 0x2295, "oplus", "", Bin, "Operators", "circled plus"),
    S(0xC6, 0x2205, "emptyset varnothing", "", Ord, "Sets and logic", "empty set"),
    S(0xC7, 0x2229, "cap", "", Bin, "Sets and logic", "intersection"),
    S(0xC8, 0x222A, "cup", "", Bin, "Sets and logic", "union"),
    S(0xC9, 0x2283, "supset", "", Rel, "Sets and logic", "superset of"),
    S(0xCA, 0x2287, "supseteq", "", Rel, "Sets and logic", "superset of or equal to"),
    SW(0xCB, 0x2284, "", Rel, "Sets and logic", "not a subset of", "\\not\\subset "),
    S(0xCC, 0x2282, "subset", "", Rel, "Sets and logic", "subset of"),
    S(0xCD, 0x2286, "subseteq", "", Rel, "Sets and logic", "subset of or equal to"),
    S(0xCE, 0x2208, "in", "", Rel, "Sets and logic", "element of"),
    S(0xCF, 0x2209, "notin", "", Rel, "Sets and logic", "not an element of"),
    S(0xD0, 0x2220, "angle", "", Ord, "Miscellaneous", "angle"),
    S(0xD1, 0x2207, "nabla", "", Ord, "Miscellaneous", "nabla"),
    S(0xD2, 0xAE, "circledR textregistered", "amssymb", Ord, "", "registered sign"),
    SW(0xD3, 0xA9, "copyright", Ord, "", "copyright sign", "\\mbox{\\copyright} "),
    SW(0xD4, 0x2122, "texttrademark", Ord, "", "trade mark sign", "\\mbox{\\texttrademark} "),
    S(0xD5, 0x220F, "prod", "", Op, "Operators", "product"),
    S(0xD6, 0x221A, "surd", "", Ord, "Miscellaneous", "square root"),
    S(0xD7, 0x22C5, "cdot", "", Bin, "Operators", "dot operator"),
    S(0xD8, 0xAC, "neg lnot", "", Ord, "Sets and logic", "not sign"),
    S(0xD9, 0x2227, "wedge land", "", Bin, "Sets and logic", "logical and"),
    S(0xDA, 0x2228, "vee lor", "", Bin, "Sets and logic", "logical or"),
    S(0xDB, 0x21D4, "Leftrightarrow iff", "", Rel, "Arrows", "left right double arrow"),
    S(0xDC, 0x21D0, "Leftarrow", "", Rel, "Arrows", "leftwards double arrow"),
    S(0xDD, 0x21D1, "Uparrow", "", Rel, "Arrows", "upwards double arrow"),
    S(0xDE, 0x21D2, "Rightarrow implies", "", Rel, "Arrows", "rightwards double arrow"),
    S(0xDF, 0x21D3, "Downarrow", "", Rel, "Arrows", "downwards double arrow"),
    S(0xE0, 0x25CA, "lozenge", "amssymb", Ord, "Miscellaneous", "lozenge"),
    S(0xE1, 0x27E8, "langle", "", Open, "Delimiters", "left angle bracket"),
    S(0xE5, 0x2211, "sum", "", Op, "Operators", "summation"),
    S(0xF1, 0x27E9, "rangle", "", Close, "Delimiters", "right angle bracket"),
    S(0xF2, 0x222B, "int", "", Op, "Operators", "integral"),

    // ---- relations beyond the five faces, and their negations
    U(0x226A, "ll", "", Rel, "Relations", "much less than"),
    U(0x226B, "gg", "", Rel, "Relations", "much greater than"),
    U(0x22D8, "lll", "amssymb", Rel, "Relations", "very much less than"),
    U(0x22D9, "ggg", "amssymb", Rel, "Relations", "very much greater than"),
    U(0x2A7D, "leqslant", "amssymb", Rel, "Relations", "less than or slanted equal to"),
    U(0x2A7E, "geqslant", "amssymb", Rel, "Relations", "greater than or slanted equal to"),
    U(0x2266, "leqq", "amssymb", Rel, "Relations", "less than over equal to"),
    U(0x2267, "geqq", "amssymb", Rel, "Relations", "greater than over equal to"),
    U(0x2272, "lesssim", "amssymb", Rel, "Relations", "less than or equivalent to"),
    U(0x2273, "gtrsim", "amssymb", Rel, "Relations", "greater than or equivalent to"),
    U(0x2276, "lessgtr", "amssymb", Rel, "Relations", "less than or greater than"),
    U(0x2277, "gtrless", "amssymb", Rel, "Relations", "greater than or less than"),
    U(0x226E, "nless", "amssymb", Rel, "Relations", "not less than"),
    U(0x226F, "ngtr", "amssymb", Rel, "Relations", "not greater than"),
    U(0x2270, "nleq", "amssymb", Rel, "Relations", "neither less than nor equal to"),
    U(0x2271, "ngeq", "amssymb", Rel, "Relations", "neither greater than nor equal to"),
    U(0x2268, "lneqq", "amssymb", Rel, "Relations", "less than but not equal to"),
    U(0x2269, "gneqq", "amssymb", Rel, "Relations", "greater than but not equal to"),
    U(0x227A, "prec", "", Rel, "Relations", "precedes"),
    U(0x227B, "succ", "", Rel, "Relations", "succeeds"),
    U(0x2AAF, "preceq", "", Rel, "Relations", "precedes above single-line equals sign"),
    U(0x2AB0, "succeq", "", Rel, "Relations", "succeeds above single-line equals sign"),
    U(0x227C, "preccurlyeq", "amssymb", Rel, "Relations", "precedes or equal to"),
    U(0x227D, "succcurlyeq", "amssymb", Rel, "Relations", "succeeds or equal to"),
    U(0x2280, "nprec", "amssymb", Rel, "Relations", "does not precede"),
    U(0x2281, "nsucc", "amssymb", Rel, "Relations", "does not succeed"),
    U(0x2243, "simeq", "", Rel, "Relations", "asymptotically equal to"),
    U(0x2242, "eqsim", "amssymb", Rel, "Relations", "minus tilde"),
    U(0x2241, "nsim", "amssymb", Rel, "Relations", "not tilde"),
    U(0x2247, "ncong", "amssymb", Rel, "Relations", "neither approximately nor actually equal to"),
    U(0x224A, "approxeq", "amssymb", Rel, "Relations", "almost equal or equal to"),
    U(0x224D, "asymp", "", Rel, "Relations", "equivalent to"),
    U(0x2250, "doteq", "", Rel, "Relations", "approaches the limit"),
    U(0x2251, "doteqdot Doteq", "amssymb", Rel, "Relations", "geometrically equal to"),
    U(0x225C, "triangleq", "amssymb", Rel, "Relations", "delta equal to"),
    U(0x2252, "fallingdotseq", "amssymb", Rel, "Relations", "approximately equal to or the image of"),
    U(0x2253, "risingdotseq", "amssymb", Rel, "Relations", "image of or approximately equal to"),
    U(0x2256, "eqcirc", "amssymb", Rel, "Relations", "ring in equal to"),
    U(0x2257, "circeq", "amssymb", Rel, "Relations", "ring equal to"),
    U(0x224F, "bumpeq", "amssymb", Rel, "Relations", "difference between"),
    U(0x224E, "Bumpeq", "amssymb", Rel, "Relations", "geometrically equivalent to"),
    UW(0x2262, Rel, "Relations", "not identical to", "\\not\\equiv "),
    UW(0x2249, Rel, "Relations", "not almost equal to", "\\not\\approx "),
    U(0x2224, "nmid", "amssymb", Rel, "Relations", "does not divide"),
    U(0x2225, "parallel", "", Rel, "Relations", "parallel to"),
    U(0x2226, "nparallel", "amssymb", Rel, "Relations", "not parallel to"),
    U(0x22A2, "vdash", "", Rel, "Sets and logic", "right tack"),
    U(0x22A3, "dashv", "", Rel, "Sets and logic", "left tack"),
    U(0x22A8, "models", "", Rel, "Sets and logic", "true"),
    U(0x22A9, "Vdash", "amssymb", Rel, "Sets and logic", "forces"),
    U(0x22AA, "Vvdash", "amssymb", Rel, "Sets and logic", "triple vertical bar right turnstile"),
    U(0x22AC, "nvdash", "amssymb", Rel, "Sets and logic", "does not prove"),
    U(0x22AD, "nvDash", "amssymb", Rel, "Sets and logic", "not true"),
    U(0x22AE, "nVdash", "amssymb", Rel, "Sets and logic", "does not force"),
    U(0x22AF, "nVDash", "amssymb", Rel, "Sets and logic", "negated double vertical bar double right turnstile"),
    U(0x2322, "frown", "", Rel, "Relations", "frown"),
    U(0x2323, "smile", "", Rel, "Relations", "smile"),
    U(0x22C8, "bowtie Join", "", Rel, "Relations", "bowtie"),
    U(0x2235, "because", "amssymb", Rel, "Relations", "because"),
    U(0x220D, "backepsilon", "amssymb", Rel, "Relations", "small contains as member"),
    // subsets and their negations
    UW(0x2285, Rel, "Sets and logic", "not a superset of", "\\not\\supset "),
    U(0x2288, "nsubseteq", "amssymb", Rel, "Sets and logic", "neither a subset of nor equal to"),
    U(0x2289, "nsupseteq", "amssymb", Rel, "Sets and logic", "neither a superset of nor equal to"),
    U(0x228A, "subsetneq", "amssymb", Rel, "Sets and logic", "subset of with not equal to"),
    U(0x228B, "supsetneq", "amssymb", Rel, "Sets and logic", "superset of with not equal to"),
    U(0x228F, "sqsubset", "amssymb", Rel, "Sets and logic", "square image of"),
    U(0x2290, "sqsupset", "amssymb", Rel, "Sets and logic", "square original of"),
    U(0x2291, "sqsubseteq", "", Rel, "Sets and logic", "square image of or equal to"),
    U(0x2292, "sqsupseteq", "", Rel, "Sets and logic", "square original of or equal to"),
    U(0x22D0, "Subset", "amssymb", Rel, "Sets and logic", "double subset"),
    U(0x22D1, "Supset", "amssymb", Rel, "Sets and logic", "double superset"),
    UW(0x220C, Rel, "Sets and logic", "does not contain as member", "\\not\\ni "),
    U(0x22B2, "lhd vartriangleleft", "amssymb", Rel, "Relations", "normal subgroup of"),
    U(0x22B3, "rhd vartriangleright", "amssymb", Rel, "Relations", "contains as normal subgroup"),
    U(0x22B4, "unlhd trianglelefteq", "amssymb", Rel, "Relations", "normal subgroup of or equal to"),
    U(0x22B5, "unrhd trianglerighteq", "amssymb", Rel, "Relations", "contains as normal subgroup or equal to"),

    // ---- arrows
    U(0x27F5, "longleftarrow", "", Rel, "Arrows", "long leftwards arrow"),
    U(0x27F6, "longrightarrow", "", Rel, "Arrows", "long rightwards arrow"),
    U(0x27F7, "longleftrightarrow", "", Rel, "Arrows", "long left right arrow"),
    U(0x27F8, "Longleftarrow", "", Rel, "Arrows", "long leftwards double arrow"),
    U(0x27F9, "Longrightarrow", "", Rel, "Arrows", "long rightwards double arrow"),
    U(0x27FA, "Longleftrightarrow", "", Rel, "Arrows", "long left right double arrow"),
    U(0x21A6, "mapsto", "", Rel, "Arrows", "maps to"),
    U(0x27FC, "longmapsto", "", Rel, "Arrows", "long maps to"),
    U(0x21A9, "hookleftarrow", "", Rel, "Arrows", "leftwards arrow with hook"),
    U(0x21AA, "hookrightarrow", "", Rel, "Arrows", "rightwards arrow with hook"),
    U(0x21BC, "leftharpoonup", "", Rel, "Arrows", "leftwards harpoon with barb upwards"),
    U(0x21BD, "leftharpoondown", "", Rel, "Arrows", "leftwards harpoon with barb downwards"),
    U(0x21C0, "rightharpoonup", "", Rel, "Arrows", "rightwards harpoon with barb upwards"),
    U(0x21C1, "rightharpoondown", "", Rel, "Arrows", "rightwards harpoon with barb downwards"),
    U(0x21CC, "rightleftharpoons", "", Rel, "Arrows", "rightwards harpoon over leftwards harpoon"),
    U(0x21CB, "leftrightharpoons", "amssymb", Rel, "Arrows", "leftwards harpoon over rightwards harpoon"),
    U(0x21BE, "upharpoonright restriction", "amssymb", Rel, "Arrows", "upwards harpoon with barb rightwards"),
    U(0x21BF, "upharpoonleft", "amssymb", Rel, "Arrows", "upwards harpoon with barb leftwards"),
    U(0x21C2, "downharpoonright", "amssymb", Rel, "Arrows", "downwards harpoon with barb rightwards"),
    U(0x21C3, "downharpoonleft", "amssymb", Rel, "Arrows", "downwards harpoon with barb leftwards"),
    U(0x2197, "nearrow", "", Rel, "Arrows", "north east arrow"),
    U(0x2198, "searrow", "", Rel, "Arrows", "south east arrow"),
    U(0x2199, "swarrow", "", Rel, "Arrows", "south west arrow"),
    U(0x2196, "nwarrow", "", Rel, "Arrows", "north west arrow"),
    U(0x2195, "updownarrow", "", Rel, "Arrows", "up down arrow"),
    U(0x21D5, "Updownarrow", "", Rel, "Arrows", "up down double arrow"),
    U(0x21C4, "rightleftarrows", "amssymb", Rel, "Arrows", "rightwards arrow over leftwards arrow"),
    U(0x21C6, "leftrightarrows", "amssymb", Rel, "Arrows", "leftwards arrow over rightwards arrow"),
    U(0x21C7, "leftleftarrows", "amssymb", Rel, "Arrows", "leftwards paired arrows"),
    U(0x21C9, "rightrightarrows", "amssymb", Rel, "Arrows", "rightwards paired arrows"),
    U(0x21C8, "upuparrows", "amssymb", Rel, "Arrows", "upwards paired arrows"),
    U(0x21CA, "downdownarrows", "amssymb", Rel, "Arrows", "downwards paired arrows"),
    U(0x219E, "twoheadleftarrow", "amssymb", Rel, "Arrows", "leftwards two headed arrow"),
    U(0x21A0, "twoheadrightarrow", "amssymb", Rel, "Arrows", "rightwards two headed arrow"),
    U(0x21A2, "leftarrowtail", "amssymb", Rel, "Arrows", "leftwards arrow with tail"),
    U(0x21A3, "rightarrowtail", "amssymb", Rel, "Arrows", "rightwards arrow with tail"),
    U(0x21AB, "looparrowleft", "amssymb", Rel, "Arrows", "leftwards arrow with loop"),
    U(0x21AC, "looparrowright", "amssymb", Rel, "Arrows", "rightwards arrow with loop"),
    U(0x21DA, "Lleftarrow", "amssymb", Rel, "Arrows", "leftwards triple arrow"),
    U(0x21DB, "Rrightarrow", "amssymb", Rel, "Arrows", "rightwards triple arrow"),
    U(0x219A, "nleftarrow", "amssymb", Rel, "Arrows", "leftwards arrow with stroke"),
    U(0x219B, "nrightarrow", "amssymb", Rel, "Arrows", "rightwards arrow with stroke"),
    U(0x21AE, "nleftrightarrow", "amssymb", Rel, "Arrows", "left right arrow with stroke"),
    U(0x21CD, "nLeftarrow", "amssymb", Rel, "Arrows", "leftwards double arrow with stroke"),
    U(0x21CE, "nLeftrightarrow", "amssymb", Rel, "Arrows", "left right double arrow with stroke"),
    U(0x21CF, "nRightarrow", "amssymb", Rel, "Arrows", "rightwards double arrow with stroke"),
    U(0x21B6, "curvearrowleft", "amssymb", Rel, "Arrows", "anticlockwise top semicircle arrow"),
    U(0x21B7, "curvearrowright", "amssymb", Rel, "Arrows", "clockwise top semicircle arrow"),
    U(0x21BA, "circlearrowleft", "amssymb", Rel, "Arrows", "anticlockwise open circle arrow"),
    U(0x21BB, "circlearrowright", "amssymb", Rel, "Arrows", "clockwise open circle arrow"),
    U(0x21DD, "rightsquigarrow leadsto", "amssymb", Rel, "Arrows", "rightwards squiggle arrow"),
    U(0x21AD, "leftrightsquigarrow", "amssymb", Rel, "Arrows", "left right wave arrow"),
    U(0x21B0, "Lsh", "amssymb", Rel, "Arrows", "upwards arrow with tip leftwards"),
    U(0x21B1, "Rsh", "amssymb", Rel, "Arrows", "upwards arrow with tip rightwards"),
    U(0x22B8, "multimap", "amssymb", Rel, "Arrows", "multimap"),

    // ---- set and logic signs, binary operators
    U(0x2216, "setminus smallsetminus", "", Bin, "Sets and logic", "set minus"),
    U(0x2201, "complement", "amssymb", Ord, "Sets and logic", "complement"),
    U(0x2204, "nexists", "amssymb", Ord, "Sets and logic", "there does not exist"),
    U(0x22A4, "top", "", Ord, "Sets and logic", "down tack"),
    U(0x22BB, "veebar", "amssymb", Bin, "Sets and logic", "xor"),
    U(0x22BC, "barwedge", "amssymb", Bin, "Sets and logic", "nand"),
    U(0x22D2, "Cap", "amssymb", Bin, "Sets and logic", "double intersection"),
    U(0x22D3, "Cup", "amssymb", Bin, "Sets and logic", "double union"),
    U(0x22CE, "curlyvee", "amssymb", Bin, "Sets and logic", "curly logical or"),
    U(0x22CF, "curlywedge", "amssymb", Bin, "Sets and logic", "curly logical and"),
    U(0x2293, "sqcap", "", Bin, "Operators", "square cap"),
    U(0x2294, "sqcup", "", Bin, "Operators", "square cup"),
    U(0x228E, "uplus", "", Bin, "Operators", "multiset union"),
    U(0x2213, "mp", "", Bin, "Operators", "minus-or-plus"),
    U(0x2214, "dotplus", "amssymb", Bin, "Operators", "dot plus"),
    U(0x2218, "circ", "", Bin, "Operators", "ring operator"),
    U(0x22C6, "star", "", Bin, "Operators", "star operator"),
    U(0x2020, "dagger", "", Bin, "Operators", "dagger"),
    U(0x2021, "ddagger", "", Bin, "Operators", "double dagger"),
    U(0x2240, "wr", "", Bin, "Operators", "wreath product"),
    U(0x2A3F, "amalg", "", Bin, "Operators", "amalgamation or coproduct"),
    U(0x2299, "odot", "", Bin, "Operators", "circled dot operator"),
    U(0x2296, "ominus", "", Bin, "Operators", "circled minus"),
    U(0x2298, "oslash", "", Bin, "Operators", "circled division slash"),
    U(0x229A, "circledcirc", "amssymb", Bin, "Operators", "circled ring operator"),
    U(0x229B, "circledast", "amssymb", Bin, "Operators", "circled asterisk operator"),
    U(0x229D, "circleddash", "amssymb", Bin, "Operators", "circled dash"),
    U(0x229E, "boxplus", "amssymb", Bin, "Operators", "squared plus"),
    U(0x229F, "boxminus", "amssymb", Bin, "Operators", "squared minus"),
    U(0x22A0, "boxtimes", "amssymb", Bin, "Operators", "squared times"),
    U(0x22A1, "boxdot", "amssymb", Bin, "Operators", "squared dot operator"),
    U(0x22C4, "diamond", "", Bin, "Operators", "diamond operator"),
    U(0x22C9, "ltimes", "amssymb", Bin, "Operators", "left normal factor semidirect product"),
    U(0x22CA, "rtimes", "amssymb", Bin, "Operators", "right normal factor semidirect product"),
    U(0x22CB, "leftthreetimes", "amssymb", Bin, "Operators", "left semidirect product"),
    U(0x22CC, "rightthreetimes", "amssymb", Bin, "Operators", "right semidirect product"),
    U(0x22C7, "divideontimes", "amssymb", Bin, "Operators", "division times"),
    U(0x25B3, "triangle bigtriangleup", "", Ord, "Miscellaneous", "white up-pointing triangle"),
    U(0x25BD, "bigtriangledown", "", Bin, "Operators", "white down-pointing triangle"),
    U(0x25C1, "triangleleft", "", Bin, "Operators", "white left-pointing triangle"),
    U(0x25B7, "triangleright", "", Bin, "Operators", "white right-pointing triangle"),
    U(0x25BF, "triangledown", "amssymb", Ord, "Miscellaneous", "white down-pointing small triangle"),

    // ---- big operators
    U(0x22C3, "bigcup", "", Op, "Operators", "n-ary union"),
    U(0x22C2, "bigcap", "", Op, "Operators", "n-ary intersection"),
    U(0x2A01, "bigoplus", "", Op, "Operators", "n-ary circled plus"),
    U(0x2A02, "bigotimes", "", Op, "Operators", "n-ary circled times"),
    U(0x2A00, "bigodot", "", Op, "Operators", "n-ary circled dot"),
    U(0x2A04, "biguplus", "", Op, "Operators", "n-ary union with plus"),
    U(0x2A06, "bigsqcup", "", Op, "Operators", "n-ary square union"),
    U(0x22C1, "bigvee", "", Op, "Operators", "n-ary logical or"),
    U(0x22C0, "bigwedge", "", Op, "Operators", "n-ary logical and"),
    U(0x2210, "coprod", "", Op, "Operators", "n-ary coproduct"),
    U(0x222C, "iint", "amsmath", Op, "Operators", "double integral"),
    U(0x222D, "iiint", "amsmath", Op, "Operators", "triple integral"),
    U(0x2A0C, "iiiint", "amsmath", Op, "Operators", "quadruple integral"),
    U(0x222E, "oint", "", Op, "Operators", "contour integral"),

    // ---- dots
    U(0x22EF, "cdots dotsb dotsm dotsi", "", Inner, "Miscellaneous", "midline horizontal ellipsis"),
    U(0x22EE, "vdots", "", Ord, "Miscellaneous", "vertical ellipsis"),
    U(0x22F1, "ddots", "", Inner, "Miscellaneous", "down right diagonal ellipsis"),

    // ---- letter-like and other ordinary signs
    U(0x2113, "ell", "", Ord, "Miscellaneous", "script small l"),
    U(0x210F, "hbar hslash", "", Ord, "Miscellaneous", "Planck constant over two pi"),
    U(0x2136, "beth", "amssymb", Ord, "Miscellaneous", "beth"),
    U(0x2137, "gimel", "amssymb", Ord, "Miscellaneous", "gimel"),
    U(0x2138, "daleth", "amssymb", Ord, "Miscellaneous", "daleth"),
    U(0x2035, "backprime", "amssymb", Ord, "Miscellaneous", "reversed prime"),
    U(0x131, "imath", "", Ord, "Miscellaneous", "dotless i"),
    U(0x237, "jmath", "", Ord, "Miscellaneous", "dotless j"),
    U(0x2221, "measuredangle", "amssymb", Ord, "Miscellaneous", "measured angle"),
    U(0x2222, "sphericalangle", "amssymb", Ord, "Miscellaneous", "spherical angle"),
    U(0x25A1, "Box square", "amssymb", Ord, "Miscellaneous", "white square"),
    U(0x25A0, "blacksquare", "amssymb", Ord, "Miscellaneous", "black square"),
    U(0x25C7, "Diamond", "amssymb", Ord, "Miscellaneous", "white diamond"),
    U(0x29EB, "blacklozenge", "amssymb", Ord, "Miscellaneous", "black lozenge"),
    U(0x2605, "bigstar", "amssymb", Ord, "Miscellaneous", "black star"),
    U(0x25B2, "blacktriangle", "amssymb", Ord, "Miscellaneous", "black up-pointing small triangle"),
    U(0x25BC, "blacktriangledown", "amssymb", Ord, "Miscellaneous", "black down-pointing small triangle"),
    U(0x266D, "flat", "", Ord, "Miscellaneous", "flat sign"),
    U(0x266E, "natural", "", Ord, "Miscellaneous", "natural sign"),
    U(0x266F, "sharp", "", Ord, "Miscellaneous", "sharp sign"),
    U(0x2127, "mho", "amssymb", Ord, "Miscellaneous", "inverted ohm sign"),
    U(0x2132, "Finv", "amssymb", Ord, "Miscellaneous", "turned capital F"),
    U(0x2141, "Game", "amssymb", Ord, "Miscellaneous", "turned sans-serif capital G"),
    U(0x2571, "diagup", "amssymb", Ord, "Miscellaneous", "diagonal rising"),
    U(0x2572, "diagdown", "amssymb", Ord, "Miscellaneous", "diagonal falling"),
    U(0x2713, "checkmark", "amssymb", Ord, "Miscellaneous", "check mark"),
    U(0x2720, "maltese", "amssymb", Ord, "Miscellaneous", "maltese cross"),
    U(0x2236, "colon", "", Punct, "", "colon (punctuation)"),

    // ---- delimiters
    U(0x230A, "lfloor", "", Open, "Delimiters", "left floor"),
    U(0x230B, "rfloor", "", Close, "Delimiters", "right floor"),
    U(0x2308, "lceil", "", Open, "Delimiters", "left ceiling"),
    U(0x2309, "rceil", "", Close, "Delimiters", "right ceiling"),
    U(0x231C, "ulcorner", "amssymb", Open, "Delimiters", "top left corner"),
    U(0x231D, "urcorner", "amssymb", Close, "Delimiters", "top right corner"),
    U(0x231E, "llcorner", "amssymb", Open, "Delimiters", "bottom left corner"),
    U(0x231F, "lrcorner", "amssymb", Close, "Delimiters", "bottom right corner"),
    U(0x2016, "Vert | lVert rVert", "", Ord, "Delimiters", "double vertical line"),
};

#undef S
#undef SW
#undef T
#undef U
#undef UW

// Taken from the array itself, so a new row also enlarges byCp and the command bound without
// another edit.
constexpr size_t TableSize = sizeof Table / sizeof Table[0];

// Relations and their negated forms.
constexpr char32_t Negations[][2] = {
    {'<', 0x226E},    {'>', 0x226F},    {'=', 0x2260},    {0x2264, 0x2270}, {0x2265, 0x2271},
    {0x2208, 0x2209}, {0x220B, 0x220C}, {0x2282, 0x2284}, {0x2283, 0x2285}, {0x2286, 0x2288},
    {0x2287, 0x2289}, {0x2223, 0x2224}, {0x2225, 0x2226}, {0x223C, 0x2241}, {0x2245, 0x2247},
    {0x2248, 0x2249}, {0x2261, 0x2262}, {0x227A, 0x2280}, {0x227B, 0x2281}, {0x22A2, 0x22AC},
    {0x22A8, 0x22AD}, {0x22A9, 0x22AE}, {0x2190, 0x219A}, {0x2192, 0x219B}, {0x2194, 0x21AE},
    {0x21D0, 0x21CD}, {0x21D2, 0x21CF}, {0x21D4, 0x21CE}, {0x2203, 0x2204}, {0x2A7D, 0x2270},
    {0x2A7E, 0x2271},
};

// One command name of an entry.
struct Command {
  // A view into the row's command string, which lives as long as the program. It is not
  // zero-terminated where more names follow: in "leq le" the view of "leq" ends at a space, so it
  // must not be passed on as a C string.
  std::string_view name;
  // The row number in Table. Several commands may carry the same one, as "leq" and "le" do.
  unsigned short entry;
};

// Every command name of the table: a generous bound, checked when filled.
constexpr size_t MaxCommands = 4 * TableSize;

// The indexes, built once: entries by code point, commands by name, and the
// entry of each byte of the symbol face and of the text faces (-1 none).
struct Indexes {
  // Holds row numbers, not code points: byCp[0] is the row with the smallest code point. All
  // TableSize slots are filled, so a search may run over the whole array.
  std::array<unsigned short, TableSize> byCp;
  // Sorted by name, but just in its first nCommands slots. The slots behind them hold no command,
  // so a binary search that ran on into them would meet names out of order.
  std::array<Command, MaxCommands> commands;
  // The number of filled slots in commands, and so the end of the range that is sorted and
  // searched.
  size_t nCommands = 0;
  // Subscripted by the byte of a symbol-face item. Signed, so that -1 can mark a byte without a
  // row; row 0 is a real entry and could not serve as that mark.
  short greek[256];
  // The same for the text faces. One array serves normal, bold, italic and bold italic, because
  // SymbolForItem does not tell these four apart.
  short text[256];

  // The order of the steps matters. The byte arrays are set to -1 before the pass over the table
  // fills them, and the two loops at the end copy from the finished arrays. Those loops give 0xE2
  // the row of 0xD2, and give the symbol face's '+' the row of the text faces' '+'. The symbol
  // face's 0x2D keeps its own row, the minus sign, because just the bytes still at -1 are taken
  // over.
  Indexes() {
    // Starts as the row numbers in table order, 0, 1, 2 and so on; the sort then permutes them
    // while Table itself stays as it is.
    for (size_t i = 0; i < TableSize; i++) byCp[i] = (unsigned short)i;
    // The comparison looks through the row number to the code point. SymbolForCodePoint searches
    // by the same key, so the two comparisons have to change together.
    std::sort(byCp.begin(), byCp.end(), [](unsigned short a, unsigned short b) { return Table[a].cp < Table[b].cp; });
    // Must come before the pass over the rows: -1 means "no row", and a zero left in a slot would
    // be read as the first row of the table.
    std::fill(std::begin(greek), std::end(greek), -1);
    std::fill(std::begin(text), std::end(text), -1);
    // One pass serves both the byte arrays and the command list. The byte arrays are direct
    // look-ups and need no sorting; the commands are collected in table order and sorted after the
    // loop.
    for (size_t i = 0; i < TableSize; i++) {
      // The row is read in place. Its command string outlives the indexes, which is why the views
      // cut from it below can be kept.
      const SymbolEntry& e = Table[i];
      // The bound keeps a code from writing past the 256 slots. If two rows had the same font and
      // byte, the later one would replace the earlier.
      if (e.font == FontGreek && e.code < 256) greek[e.code] = (short)i;
      // Rows of the text faces are stored under the normal face. A FontUnicode row passes neither
      // test, so it is reached by its code point or its commands alone.
      if (e.font == FontNormal && e.code < 256) text[e.code] = (short)i;
      // `all` is the part of the command string not yet split. A row with no commands skips the
      // loop and adds nothing.
      std::string_view all(e.latex);
      // For "leq le" the first round finds the space at 3, stores "leq" and goes on with "le". The
      // second round finds no space, stores "le" and leaves `all` empty, which ends the loop.
      while (!all.empty()) {
        // npos when this is the last name; the two uses of `end` below both have to cope with that
        // value.
        size_t end = all.find(' ');
        // With `end` at npos, substr takes everything up to the end of the string, so the last
        // name needs no case of its own.
        std::string_view name = all.substr(0, end);
        // The test for an empty name passes over a doubled or leading space. The bound protects
        // the array: past MaxCommands a name is dropped without any report, so a table averaging
        // more than four commands a row would need a larger bound.
        if (!name.empty() && nCommands < MaxCommands) commands[nCommands++] = Command{name, (unsigned short)i};
        // npos has to be tested first: npos + 1 wraps round to 0, substr(0) would return the same
        // text again, and the loop would not end.
        all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
      }
    }
    // Sorts just the filled part. The order is by character code, so case counts: "Rightarrow" and
    // "rightarrow" are different names, and the capital one comes first. SymbolForCommand's search
    // depends on exactly this order.
    std::sort(commands.begin(), commands.begin() + nCommands,
              [](const Command& a, const Command& b) { return a.name < b.name; });
    // The serif and sans-serif forms of the registered, copyright and trade
    // mark signs are one sign each.
    for (unsigned c = 0xE2; c <= 0xE4; c++) greek[c] = greek[c - 0x10];
    // The symbol face's ASCII punctuation is the text faces' sign.
    for (unsigned c = 0x20; c < 0x7F; c++)
      if (greek[c] < 0 && !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) greek[c] = text[c];
  }
};

// The indexes are built when the first look-up calls this, and the language runs that construction
// once even if several threads arrive together. Later calls return the same object, which is not
// changed again, so references and pointers into it stay valid.
const Indexes& Index() {
  static const Indexes index;
  return index;
}

}  // namespace

// Binary search over the command names. `name` comes without its backslash and must match
// completely, case included. "iff" and "Leftrightarrow" give the same row, since both stand in its
// command string. An unknown or empty name gives null. The result points into the static table and
// is not the caller's to free.
const SymbolEntry* SymbolForCommand(std::string_view name) {
  // The first call from anywhere in the program pays here for building the indexes.
  const Indexes& ix = Index();
  // One past the last filled slot, not the end of the array, so the search stays within the sorted
  // names.
  const Command* end = ix.commands.data() + ix.nCommands;
  // lower_bound gives the first name not less than the one sought, which is the place it would be
  // inserted if it is missing. That alone does not make it a hit.
  const Command* it =
      std::lower_bound(ix.commands.data(), end, name, [](const Command& c, std::string_view n) { return c.name < n; });
  // The end test has to come first: a name that sorts behind every stored one yields `end`, which
  // may not be read. The comparison after it turns a mere insertion place into null.
  return it != end && it->name == name ? &Table[it->entry] : nullptr;
}

// Finds a row by its Unicode code point, whichever face stores the sign: 0x3B1 gives the
// symbol-face row of alpha, whose code is 'a', and '<' gives the row of the normal face. A caller
// that makes an item from the result should take font and code from the row rather than use `cp`
// as the value. Null when the table has no such sign.
const SymbolEntry* SymbolForCodePoint(char32_t cp) {
  const Indexes& ix = Index();
  // The comparison takes two different kinds of argument: a row number from the index on the left,
  // the code point sought on the right.
  auto it = std::lower_bound(ix.byCp.begin(), ix.byCp.end(), cp,
                             [](unsigned short i, char32_t c) { return Table[i].cp < c; });
  // As in the search by command, the position may be the end or the next larger code point, so
  // both are ruled out before a row is returned.
  return it != ix.byCp.end() && Table[*it].cp == cp ? &Table[*it] : nullptr;
}

// Finds the row for what an item stores, its font and value. The row's own font can differ from
// the one passed in: a bold '+' and a '+' of the symbol face both give the row kept under
// FontNormal. Plain letters and digits of the text faces have no row and give null.
const SymbolEntry* SymbolForItem(unsigned font, unsigned value) {
  // Handled before the range test below, which would turn down both this font number and any value
  // above 0xFF.
  if (font == FontUnicode) {
    // For this font the item's value is the code point itself.
    const SymbolEntry* e = SymbolForCodePoint(value);
    // A sign that one of the five faces has is refused here. 0x2264 is in the table, but as byte
    // 0xA3 of the symbol face, so an item with FontUnicode and value 0x2264 gives null instead of
    // a row with another font and code.
    return e && e->font == FontUnicode ? e : nullptr;
  }
  // Guards the subscript below, as both arrays have 256 slots. Font numbers above FontGreek that
  // are not FontUnicode also end here.
  if (value > 0xFF || font > FontGreek) return nullptr;
  // All fonts below FontGreek share the text array, so weight and slant make no difference to
  // which sign is found.
  short i = font == FontGreek ? Index().greek[value] : Index().text[value];
  // A negative entry is the "no row" mark and must not reach the subscript.
  return i < 0 ? nullptr : &Table[i];
}

// Gives the rows in the order they are written above, not sorted, for callers that walk the whole
// table. `count` may be null. The array is static, so the pointer stays valid and nothing is to be
// released.
const SymbolEntry* AllSymbols(size_t* count) {
  if (count) *count = TableSize;
  return Table;
}

// The row's preferred command: "neq ne" gives "neq". With a single command find returns npos and
// substr keeps the whole string; a row without commands gives an empty view. The view may end at a
// space instead of a zero, so use its length.
std::string_view FirstCommand(const SymbolEntry& e) {
  std::string_view all(e.latex);
  return all.substr(0, all.find(' '));
}

// Maps a relation to its struck-out form: 0x2208 (element of) gives 0x2209. It works in one
// direction only, and the pairs cannot simply be turned round, because 0x2264 and 0x2A7D both lead
// to 0x2270.
char32_t NegatedCodePoint(char32_t cp) {
  // A plain scan: the list is short and not sorted, so pairs may be added in any place. The first
  // match wins.
  for (const auto& n : Negations)
    if (n[0] == cp) return n[1];
  // Zero means that the list has no negated form; the caller has to test for it before using the
  // result as a character.
  return 0;
}

// ---- the math alphabets ---------------------------------------------------

namespace {

// An alphabet's block: the code points of A, a and 0 (0: none) and the
// Letterlike Symbols that fill its holes.
struct Hole {
  // The ASCII letter whose place in the block is not used.
  char c;
  // Where that letter is encoded instead, outside the alphabet's block.
  char32_t cp;
};
// One row serves both directions, from letter to code point and back, so the two cannot drift
// apart.
struct AlphabetRange {
  // The key RangeOf searches for.
  MathAlphabet alphabet;
  // The command without its backslash. A row has room for one; a second spelling needs a case in
  // AlphabetForCommand.
  const char* command;
  // The LaTeX package that goes with the command, handed out by AlphabetPackage.
  const char* package;
  // Each is the start of an unbroken run: 26 capitals, 26 small letters, 10 digits. A character's
  // code point is the start plus its distance from 'A', 'a' or '0', unless the hole list names
  // another.
  char32_t capital, small, digit;
  // Null when the alphabet has no holes. nHoles is then 0, so the loops over the list do not touch
  // the pointer.
  const Hole* holes;
  // The length of the hole list, which has no end mark of its own.
  size_t nHoles;
};

// By counting, italic h would be 0x1D44E + 7 = 0x1D455, a place Unicode leaves unassigned because
// the sign already existed as the Planck constant, 0x210E.
constexpr Hole ItalicHoles[] = {{'h', 0x210E}};
// Capitals and small letters share one list, which works because the entries are told apart by the
// ASCII character, case included. Script B is 0x212C, where counting from the block's start would
// give 0x1D49D.
constexpr Hole ScriptHoles[] = {{'B', 0x212C}, {'E', 0x2130}, {'F', 0x2131}, {'H', 0x210B},
                                {'I', 0x2110}, {'L', 0x2112}, {'M', 0x2133}, {'R', 0x211B},
                                {'e', 0x212F}, {'g', 0x210A}, {'o', 0x2134}};
constexpr Hole FrakturHoles[] = {{'C', 0x212D}, {'H', 0x210C}, {'I', 0x2111}, {'R', 0x211C}, {'Z', 0x2128}};
// The letters for the common number sets are among these holes: double-struck R is 0x211D, while
// A, which is no hole, is the block's start, 0x1D538.
constexpr Hole DoubleStruckHoles[] = {{'C', 0x2102}, {'H', 0x210D}, {'N', 0x2115}, {'P', 0x2119},
                                      {'Q', 0x211A}, {'R', 0x211D}, {'Z', 0x2124}};

// Expands to two initialisers, the list and its length, for the last two fields of a row. The
// argument must be the array itself; for a pointer the sizeof quotient would not be the number of
// entries.
#define HOLES(h) h, sizeof h / sizeof h[0]
// The runs of different alphabets do not overlap, so the order of the rows does not affect what
// AlphabetOf finds. Italic, for example, ends at 0x1D44E + 25 = 0x1D467, and bold italic begins at
// 0x1D468. A new row has to keep this up.
constexpr AlphabetRange Alphabets[] = {
    {MathAlphabet::Bold, "mathbf", "", 0x1D400, 0x1D41A, 0x1D7CE, nullptr, 0},
    {MathAlphabet::Italic, "mathit", "", 0x1D434, 0x1D44E, 0, HOLES(ItalicHoles)},
    {MathAlphabet::BoldItalic, "boldsymbol", "amsmath", 0x1D468, 0x1D482, 0, nullptr, 0},
    {MathAlphabet::Script, "mathcal", "", 0x1D49C, 0x1D4B6, 0, HOLES(ScriptHoles)},
    {MathAlphabet::Fraktur, "mathfrak", "amssymb", 0x1D504, 0x1D51E, 0, HOLES(FrakturHoles)},
    {MathAlphabet::DoubleStruck, "mathbb", "amssymb", 0x1D538, 0x1D552, 0x1D7D8, HOLES(DoubleStruckHoles)},
    {MathAlphabet::SansSerif, "mathsf", "", 0x1D5A0, 0x1D5BA, 0x1D7E2, nullptr, 0},
    {MathAlphabet::Monospace, "mathtt", "", 0x1D670, 0x1D68A, 0x1D7F6, nullptr, 0},
};
#undef HOLES

// Null for an alphabet without a row, MathAlphabet::None included. Each caller tests for this and
// turns it into its own neutral answer.
const AlphabetRange* RangeOf(MathAlphabet a) {
  for (const auto& r : Alphabets)
    if (r.alphabet == a) return &r;
  return nullptr;
}

}  // namespace

// Looks up the command without its backslash, case included. A command that is no alphabet's gives
// None, so this can also serve as the test whether a command is an alphabet at all.
MathAlphabet AlphabetForCommand(std::string_view name) {
  // A second spelling for Script, whose row holds "mathcal". The way back goes through the row, so
  // a letter read from \mathscr is given the command mathcal by AlphabetCommand.
  if (name == "mathscr") return MathAlphabet::Script;
  // `name` is compared as a string view against the C string, so the text matters and not the
  // pointer.
  for (const auto& r : Alphabets)
    if (name == r.command) return r.alphabet;
  return MathAlphabet::None;
}

// The reverse of AlphabetForCommand. An alphabet without a row gives an empty string rather than
// null, so the result can be used as a string without a test.
const char* AlphabetCommand(MathAlphabet a) {
  const AlphabetRange* r = RangeOf(a);
  return r ? r->command : "";
}

// Same convention as AlphabetCommand: the result is a string in every case, not null.
const char* AlphabetPackage(MathAlphabet a) {
  const AlphabetRange* r = RangeOf(a);
  return r ? r->package : "";
}

// Gives the code point of `c` in the alphabet, or 0 if the alphabet has no such character. Script
// C is 0x1D49C + 2 = 0x1D49E, but script B comes from the hole list as 0x212C. AlphabetOf calls
// this to check its own result, so a change here changes the reverse direction as well.
char32_t AlphabetCodePoint(MathAlphabet a, char c) {
  const AlphabetRange* r = RangeOf(a);
  if (!r) return 0;
  // The holes have to be tried before the runs: a hole's letter also lies within 'A' to 'Z' or 'a'
  // to 'z', and counting would give the unassigned place in the block.
  for (size_t i = 0; i < r->nHoles; i++)
    if (r->holes[i].c == c) return r->holes[i].cp;
  // Relies on the ASCII letters being consecutive, as the runs in the block are.
  if (c >= 'A' && c <= 'Z') return r->capital + (char32_t)(c - 'A');
  if (c >= 'a' && c <= 'z') return r->small + (char32_t)(c - 'a');
  // The test of `digit` keeps an alphabet without digits from returning a bare 0 to 9 as if it
  // were a code point. Bold 5 is 0x1D7CE + 5 = 0x1D7D3; italic 5 falls through to 0.
  if (c >= '0' && c <= '9' && r->digit) return r->digit + (char32_t)(c - '0');
  return 0;
}

// The inverse of AlphabetCodePoint: from a code point to its alphabet and ASCII character. For
// 0x1D7D3 it gives Bold and '5'. Either output pointer may be null, and both targets are left
// unchanged when the result is false.
bool AlphabetOf(char32_t cp, MathAlphabet* a, char* c) {
  // Every alphabet is tried until one confirms the code point, so a rejected candidate in one row
  // does not end the search.
  for (const auto& r : Alphabets) {
    // Zero means "nothing found yet", which works because no alphabet contains the character 0.
    char found = 0;
    // Hole code points lie outside the block, so the range tests below could not recognise them.
    // 0x210E is found here as italic h.
    for (size_t i = 0; i < r.nHoles; i++)
      if (r.holes[i].cp == cp) found = r.holes[i].c;
    // Each range is tested against its start first, so the subtraction cannot wrap round although
    // the type is unsigned.
    if (!found && cp >= r.capital && cp < r.capital + 26) found = (char)('A' + (cp - r.capital));
    // For a hole's unused place this still yields a letter: 0x1D455 - 0x1D44E = 7 gives 'h'. The
    // check further down rejects it, because italic h maps to 0x210E and not back to 0x1D455.
    if (!found && cp >= r.small && cp < r.small + 26) found = (char)('a' + (cp - r.small));
    // Without the test of `digit`, an alphabet that has none would claim the code points 0 to 9.
    if (!found && r.digit && cp >= r.digit && cp < r.digit + 10) found = (char)('0' + (cp - r.digit));
    // A hole's own code point in the block is unassigned: no character.
    if (found && AlphabetCodePoint(r.alphabet, found) == cp) {
      // Written only after the candidate is confirmed, so the caller sees no half-made result.
      if (a) *a = r.alphabet;
      if (c) *c = found;
      return true;
    }
  }
  // Ordinary characters end here, plain ASCII letters among them: the alphabets cover styled
  // letters and digits alone.
  return false;
}

namespace {

// The number is the name's length and has to be exact, since FunctionNameAt compares that many
// bytes. The names marked true are those LaTeX sets with their limits underneath in display style.
// The order is free, as the longest match wins. A new name may have at most 7 letters to fit
// FunctionNameAt's buffer, and its first letter must be in the list of initials there.
constexpr FunctionName Functions[] = {
    {"arccos", 6, false}, {"arcsin", 6, false}, {"arctan", 6, false}, {"arg", 3, false},  {"cosh", 4, false},
    {"coth", 4, false},   {"cos", 3, false},    {"cot", 3, false},    {"csc", 3, false},  {"deg", 3, false},
    {"det", 3, true},     {"dim", 3, false},    {"exp", 3, false},    {"gcd", 3, true},   {"hom", 3, false},
    {"inf", 3, true},     {"ker", 3, false},    {"lg", 2, false},     {"liminf", 6, true}, {"limsup", 6, true},
    {"lim", 3, true},     {"ln", 2, false},     {"log", 3, false},    {"max", 3, true},   {"min", 3, true},
    {"Pr", 2, true},      {"sec", 3, false},    {"sinh", 4, false},   {"sin", 3, false},  {"sup", 3, true},
    {"tanh", 4, false},   {"tan", 3, false}};

// Whether the item can be part of a function name. An accent, another font, a digit or a structure
// item breaks the run, and so does the line's end item, whose Value is 0. The upright mark is not
// looked at, so upright and italic letters count alike.
bool NormalLetter(const ItemStruct* p) {
  return p->Type == TypeChar && p->Font == FontNormal && !p->Accent &&
         ((p->Value >= 'a' && p->Value <= 'z') || (p->Value >= 'A' && p->Value <= 'Z'));
}

}  // namespace

// The whole list for callers that walk it; `count` may be null. The array is static and stays
// valid.
const FunctionName* AllFunctionNames(size_t* count) {
  if (count) *count = sizeof Functions / sizeof Functions[0];
  return Functions;
}

// Matches the complete text: "sin" is found, "sinx" is not. FunctionNameAt, in contrast, accepts a
// name that is followed by more letters.
const FunctionName* FunctionNamed(std::string_view run) {
  // The view is compared with the whole C string, so the stored length is not used here.
  for (const FunctionName& f : Functions)
    if (run == f.name) return &f;
  return nullptr;
}

// Finds the longest function name that starts at `it`, one letter to an item, so the name covers
// as many items as its length. What stands before `it` is not examined, and letters may follow the
// name: "sinx" gives sin. Null when no name starts here. Nothing in the chain is changed.
const FunctionName* FunctionNameAt(const ItemStruct* it) {
  // A cheap way out for most items before any letters are collected. The order counts:
  // NormalLetter must pass before strchr is called, because strchr would find a Value of 0 at the
  // string's terminator and report a match. The letters listed are the initials of the names in
  // Functions.
  if (!it || !NormalLetter(it) || !std::strchr("acdeghiklmPst", (int)it->Value)) return nullptr;
  // Room for 7 letters, more than the longest name, which has 6. The run is not zero-terminated,
  // so it may be read just up to n.
  char run[8];
  size_t n = 0;
  // Stops at the first item that is no plain letter, at the end of the chain or at a full buffer.
  // Letters beyond the seventh cannot matter, as no name is that long.
  for (const ItemStruct* p = it; p && n < sizeof run - 1 && NormalLetter(p); p = p->NextItem) run[n++] = (char)p->Value;
  // Stays null if no name fits, and is then the answer.
  const FunctionName* best = nullptr;
  // The length test keeps memcmp within the letters collected. For the letters s, i, n, h, x, n is
  // 5 and both sin and sinh match; the longer replaces the shorter whichever comes first in the
  // list, so the result is sinh. In the same way limsup wins over lim.
  for (const FunctionName& f : Functions)
    if (f.length <= n && std::memcmp(run, f.name, f.length) == 0 && (!best || f.length > best->length)) best = &f;
  return best;
}
