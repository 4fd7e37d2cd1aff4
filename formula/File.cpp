// The .vurk file format (shape in formula/File.h): the writer walks the tree
// into nlohmann JSON; the reader checks a JSON text completely while building
// a detached tree with the links the editing operations make, and releases
// what it built when anything is wrong. Called by the editor's file commands,
// the batch converter, the export embedding and the clipboard fragment.
//
// The reader never lets an exception out: parse errors, wrong kinds and
// allocation failures become one message. Before parsing, a scan of the
// bracket depth refuses too-deep input, so neither the parser nor the builder
// recurses beyond a fixed bound; the parse stops at the item limit, and its
// JSON value is emptied from the leaves before it is released, so that
// memory running out never throws from a destructor.
#include "formula/File.h"

#include <algorithm>
#include <charconv>
#include <new>
#include <set>

#include <nlohmann/json.hpp>

#include "formula/Symbols.h"

// Objects in a map: the ordered flavour keeps its members in a vector whose
// growth copies them, which cannot be undone cleanly once memory runs out.
using Json = nlohmann::json;

namespace {

// ---- names ---------------------------------------------------------------

struct TypeName {
  unsigned type;
  const char* name;
};
constexpr TypeName TypeNames[] = {
    {TypeChar, "char"},     {TypeIntegral, "integral"}, {TypeSumma, "operator"},         {TypeFraction, "fraction"},
    {TypeLim, "limit"},     {TypeMatrix, "matrix"},     {TypeScript, "script"},          {TypeRoot, "root"},
    {TypeLineAccent, "lineAccent"}, {TypeParentes, "brackets"},
};

const char* NameOf(unsigned type) {
  for (const TypeName& t : TypeNames)
    if (t.type == type) return t.name;
  return "char";
}

// ---- writing -------------------------------------------------------------

// The compact text is written straight from the tree, without JSON objects
// on the way: the formula is carried in every export, a thousand times in a
// batch list run, and building the objects cost more than drawing a small
// formula. The indented text of a .vurk file is this text laid out again
// with line breaks and indentation (Indented).

void PutNumber(std::string& out, long v) {
  char buf[24];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// "KEY":NUMBER, after a comma.
void PutField(std::string& out, const char* key, long v) {
  out += ",\"";
  out += key;
  out += "\":";
  PutNumber(out, v);
}

void PutLine(std::string& out, const LineStruct* line);

void PutItem(std::string& out, const ItemStruct* it) {
  out += "{\"type\":\"";
  out += NameOf(it->Type);
  out += '"';
  PutField(out, "font", it->Font);
  PutField(out, "size", it->Size);
  PutField(out, "value", it->Value);
  PutField(out, "accent", it->Accent);
  PutField(out, "parentes", it->Parentes);
  if (it->Color & ColorSet) PutField(out, "color", ColorRgb(it->Color));
  if (it->Upright) out += ",\"upright\":true";
  if (it->Type == TypeMatrix) {
    out += ",\"cells\":[";
    for (const LineStruct* c = it->ItemPtr1; c; c = c->NextLine) {
      if (c != it->ItemPtr1) out += ',';
      PutLine(out, c);
    }
    out += ']';
  } else {
    if (it->ItemPtr1) {
      out += ",\"ptr1\":";
      PutLine(out, it->ItemPtr1);
    }
    if (it->ItemPtr2) {
      out += ",\"ptr2\":";
      PutLine(out, it->ItemPtr2);
    }
  }
  if (it->ItemPtr3) {
    out += ",\"ptr3\":";
    PutLine(out, it->ItemPtr3);
  }
  out += '}';
}

void PutLine(std::string& out, const LineStruct* line) {
  out += "{\"items\":[";
  const ItemStruct* it = line->FirstItem;
  for (; it && it->NextItem; it = it->NextItem) {
    if (it != line->FirstItem) out += ',';
    PutItem(out, it);
  }
  out += "],\"end\":{\"type\":\"";
  out += it && it->Type == TypeChar ? "char" : "none";
  out += '"';
  PutField(out, "font", it ? it->Font : 0);
  PutField(out, "size", it ? it->Size : 0);
  if (it && it->Type == TypeNone && it->Height == 0) out += ",\"zeroHeight\":true";
  out += "}}";
}

// The indented text of a file from the compact one, as a JSON printer with an
// indent of one blank puts it: every member and element on a line of its
// own, ": " after a key, an empty array or object as [] or {}. The compact
// text holds no blanks and only strings without brackets or escapes, so the
// text is re-laid character by character, without a JSON value on the way
// (which would cost ten times the text and could not be released once memory
// ran out).
std::string Indented(const std::string& compact) {
  std::string out;
  out.reserve(compact.size() + compact.size() / 2);
  size_t level = 0;
  auto newline = [&] {
    out += '\n';
    out.append(level, ' ');
  };
  bool inString = false;
  for (size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    if (inString) {
      out += c;
      if (c == '\\') out += compact[++i];
      else if (c == '"') inString = false;
      continue;
    }
    switch (c) {
      case '"': inString = true; out += c; break;
      case '{':
      case '[':
        out += c;
        if (i + 1 < compact.size() && compact[i + 1] == (c == '{' ? '}' : ']')) {
          out += compact[++i];
        } else {
          ++level;
          newline();
        }
        break;
      case '}':
      case ']':
        --level;
        newline();
        out += c;
        break;
      case ',': out += c; newline(); break;
      case ':': out += ": "; break;
      default: out += c; break;
    }
  }
  out += '\n';
  return out;
}

// The compact text, or the indented one of a file.
std::string Text(std::string compact, bool wantCompact) {
  if (wantCompact) return compact;
  return Indented(compact);
}

// ---- reading -------------------------------------------------------------

// The deepest bracket nesting of a JSON text, strings skipped; stops counting
// past `limit`. One formula level is at most four JSON levels (line, items,
// item, cells).
unsigned BracketDepth(const std::string& text, unsigned limit) {
  unsigned depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

constexpr unsigned JsonLevelsAllowed = 4 * (MaxDepth + 1) + 8;

const std::string DepthText = "nesting deeper than " + std::to_string(MaxDepth) + " levels";

// Empties a JSON value from the leaves up. The library releases a value with
// members through a list it allocates first, which throws when memory has
// run out, inside a destructor; a value emptied here is released without it.
// The recursion is bounded by JsonLevelsAllowed.
void Drain(Json& j) noexcept {
  if (j.is_array()) {
    auto& a = j.get_ref<Json::array_t&>();
    for (Json& e : a) Drain(e);
    a.clear();
  } else if (j.is_object()) {
    auto& o = j.get_ref<Json::object_t&>();
    for (auto& m : o) Drain(m.second);
    o.clear();
  }
}

// The library's value builder, stopped once the text holds more objects than
// a file of MaxFileItems items (each item and end item one object, each line
// one more), and reporting a syntax error by its byte instead of throwing.
class ObjectCounter : public nlohmann::detail::json_sax_dom_parser<Json> {
 public:
  explicit ObjectCounter(Json& root) : json_sax_dom_parser(root, false) {}
  bool start_object(std::size_t n) {
    if (++objects > 2ull * MaxFileItems + 2) return false;
    return json_sax_dom_parser::start_object(n);
  }
  template <class Exception>
  bool parse_error(std::size_t byte, const std::string&, const Exception&) {
    errorByte = byte;
    return false;
  }
  unsigned long long objects = 0;
  size_t errorByte = 0;
};

struct Reader {
  std::string error;
  FileRefusal kind = FileRefusal::None;  // of the error
  std::vector<std::string> unknown;  // paths of skipped fields
  const unsigned char* heights = nullptr;
  unsigned items = 0;

  bool Fail(const std::string& where, const std::string& what) { return Fail(FileRefusal::Damaged, where, what); }
  bool Fail(FileRefusal k, const std::string& where, const std::string& what) {
    if (error.empty()) {
      error = where.empty() ? what : where + ": " + what;
      kind = k;
    }
    return false;
  }

  // Notes every key of `j` that is not one of `known`.
  void Unknown(const Json& j, const std::string& where, std::initializer_list<const char*> known) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool found = false;
      for (const char* k : known) found = found || it.key() == k;
      if (!found) unknown.push_back(where.empty() ? it.key() : where + "." + it.key());
    }
  }

  // A whole number field within [lo, hi].
  bool Number(const Json& obj, const char* key, const std::string& where, long long lo, long long hi,
              const char* what, long long* out) {
    auto f = obj.find(key);
    const std::string at = where.empty() ? std::string(key) : where + "." + key;
    if (f == obj.end()) return Fail(where, std::string("\"") + key + "\" is missing");
    if (!f->is_number_integer()) return Fail(at, "not a whole number");
    long long v;
    if (f->is_number_unsigned()) {
      const auto u = f->get<unsigned long long>();
      if (u > static_cast<unsigned long long>(hi)) {
        return Fail(at, std::to_string(u) + " is not " + what + " (" + std::to_string(lo) + " to " +
                            std::to_string(hi) + ")");
      }
      v = static_cast<long long>(u);
    } else {
      v = f->get<long long>();
    }
    if (v < lo || v > hi)
      return Fail(at, std::to_string(v) + " is not " + what + " (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
    *out = v;
    return true;
  }

  bool Object(const Json& j, const std::string& where) {
    if (!j.is_object()) return Fail(where, "not an object");
    return true;
  }

  ItemStruct* NewRecordItem() {
    ItemStruct* it = NewItemQuiet();
    if (!it) Fail(FileRefusal::NoMemory, "", "not enough memory");
    return it;
  }

  // One line at depth `depth`, returned without its parent links, which the
  // caller sets; its items' sub-lines name it as their holder.
  LineStruct* Line(const Json& j, const std::string& where, unsigned depth) {
    if (depth > MaxDepth) {
      Fail(where, DepthText);
      return nullptr;
    }
    if (!Object(j, where)) return nullptr;
    Unknown(j, where, {"items", "end"});
    auto itemsField = j.find("items");
    if (itemsField == j.end()) {
      Fail(where, "\"items\" is missing");
      return nullptr;
    }
    if (!itemsField->is_array()) {
      Fail(where + ".items", "not an array");
      return nullptr;
    }
    auto endField = j.find("end");
    if (endField == j.end()) {
      Fail(where, "\"end\" is missing");
      return nullptr;
    }
    LineStruct* line = NewLineQuiet();
    if (!line) {
      Fail(FileRefusal::NoMemory, "", "not enough memory");
      return nullptr;
    }
    ItemStruct* last = nullptr;
    unsigned n = 0;
    auto append = [&](ItemStruct* it) {
      AppendItem(line, &last, it);
      ++n;
    };
    for (size_t k = 0; k < itemsField->size(); ++k) {
      ItemStruct* it = Item((*itemsField)[k], where + ".items[" + std::to_string(k) + "]", line, depth);
      if (!it) {
        ReleaseLine(line);
        return nullptr;
      }
      append(it);
    }
    ItemStruct* end = EndItem(*endField, where + ".end");
    if (!end) {
      ReleaseLine(line);
      return nullptr;
    }
    append(end);
    line->NrOfItems = n;
    return line;
  }

  bool Count(const std::string& where) {
    if (++items > MaxFileItems) return Fail(where, "more than " + std::to_string(MaxFileItems) + " items");
    return true;
  }

  ItemStruct* EndItem(const Json& j, const std::string& where) {
    if (!Object(j, where) || !Count(where)) return nullptr;
    Unknown(j, where, {"type", "font", "size", "zeroHeight"});
    auto t = j.find("type");
    if (t == j.end()) {
      Fail(where, "\"type\" is missing");
      return nullptr;
    }
    if (!t->is_string() || (*t != "none" && *t != "char")) {
      Fail(where + ".type", "not an end item type (\"none\" or \"char\")");
      return nullptr;
    }
    long long font, size;
    if (!Number(j, "font", where, FontNormal, FontGreek, "a font code", &font) ||
        !Number(j, "size", where, SizeLarge, SizeScript, "a size code", &size))
      return nullptr;
    bool zero = false;
    auto z = j.find("zeroHeight");
    if (z != j.end()) {
      if (!z->is_boolean()) {
        Fail(where + ".zeroHeight", "not true or false");
        return nullptr;
      }
      zero = z->get<bool>();
    }
    const bool none = *t == "none";
    if (zero && !none) {
      Fail(where + ".zeroHeight", "only an end item of type \"none\" can have no height");
      return nullptr;
    }
    ItemStruct* it = NewRecordItem();
    if (!it) return nullptr;
    it->Type = none ? TypeNone : TypeChar;
    it->Font = static_cast<unsigned>(font);
    it->Size = static_cast<int>(size);
    it->Height = zero || !heights ? 0 : heights[size];
    return it;
  }

  // A sub-line slot of an item: present or absent as the type requires.
  bool Sub(const Json& j, const char* key, const std::string& where, bool required, bool allowed, ItemStruct* owner,
           LineStruct* holder, unsigned depth, LineStruct** slot) {
    auto f = j.find(key);
    if (f == j.end() || f->is_null()) {
      if (required) return Fail(where, std::string("\"") + key + "\" is missing");
      return true;
    }
    if (!allowed) return Fail(where + "." + key, std::string("a ") + NameOf(owner->Type) + " has no such line");
    LineStruct* line = Line(*f, where + "." + key, depth + 1);
    if (!line) return false;
    line->ParentItem = owner;
    line->PrevLine = holder;
    *slot = line;
    return true;
  }

  // The cells of a matrix in chain order, linked as the matrix builder links them.
  bool Cells(const Json& j, const std::string& where, ItemStruct* m, LineStruct* holder, unsigned depth) {
    auto f = j.find("cells");
    if (f == j.end()) return Fail(where, "\"cells\" is missing");
    if (!f->is_array()) return Fail(where + ".cells", "not an array");
    const size_t want = static_cast<size_t>(m->Value) * m->Parentes;
    if (f->size() != want)
      return Fail(where + ".cells", std::to_string(f->size()) + " cells for " + std::to_string(m->Value) + " rows and " +
                                        std::to_string(m->Parentes) + " columns");
    LineStruct* prev = nullptr;
    for (size_t k = 0; k < want; ++k) {
      LineStruct* cell = Line((*f)[k], where + ".cells[" + std::to_string(k) + "]", depth + 1);
      if (!cell) return false;
      LinkCell(m, holder, prev, cell);
      prev = cell;
    }
    m->ItemPtr2 = prev;
    return true;
  }

  ItemStruct* Item(const Json& j, const std::string& where, LineStruct* holder, unsigned depth) {
    if (!Object(j, where) || !Count(where)) return nullptr;
    auto t = j.find("type");
    if (t == j.end()) {
      Fail(where, "\"type\" is missing");
      return nullptr;
    }
    unsigned type = TypeNone;
    if (t->is_string())
      for (const TypeName& n : TypeNames)
        if (*t == n.name) type = n.type;
    if (type == TypeNone) {
      Fail(where + ".type", "not an item type");
      return nullptr;
    }
    if (type == TypeMatrix)
      Unknown(j, where, {"type", "font", "size", "value", "accent", "parentes", "color", "cells"});
    else
      Unknown(j, where, {"type", "font", "size", "value", "accent", "parentes", "color", "upright", "ptr1", "ptr2", "ptr3"});
    long long font, size, value, accent, parentes, color = 0;
    // A character of font FontUnicode holds a code point, any other a byte.
    if (!Number(j, "font", where, FontNormal, FontUnicode, "a font code", &font) ||
        !Number(j, "size", where, SizeLarge, SizeScript, "a size code", &size) ||
        !Number(j, "value", where, 0, font == FontUnicode ? 0x10FFFF : 255,
                font == FontUnicode ? "a Unicode code point" : "a character code", &value) ||
        !Number(j, "accent", where, 0, AccentVPhantom, "an accent code", &accent) ||
        !Number(j, "parentes", where, 0, font == FontUnicode ? 0x10FFFF : 255, "a glyph code", &parentes) ||
        (j.find("color") != j.end() && !Number(j, "color", where, 0, 0xFFFFFF, "a colour (0xRRGGBB)", &color)) ||
        !Fields(type, where, font, size, value, accent, parentes))
      return nullptr;
    bool upright = false;
    if (auto u = j.find("upright"); u != j.end()) {
      if (!u->is_boolean()) {
        Fail(where + ".upright", "not true or false");
        return nullptr;
      }
      upright = u->get<bool>();
      if (upright && (type != TypeChar || font != FontNormal)) {
        Fail(where + ".upright", "only a character of the normal face can be marked upright");
        return nullptr;
      }
    }
    ItemStruct* it = NewRecordItem();
    if (!it) return nullptr;
    it->Type = type;
    it->Font = static_cast<unsigned>(font);
    it->Size = static_cast<int>(size);
    it->Value = static_cast<unsigned>(value);
    it->Accent = static_cast<unsigned>(accent);
    it->Parentes = static_cast<unsigned>(parentes);
    it->Color = MakeColor(static_cast<unsigned>(color));
    it->Upright = upright ? 1 : 0;
    bool ok;
    switch (type) {
      case TypeChar:
        ok = Sub(j, "ptr1", where, false, false, it, holder, depth, &it->ItemPtr1) &&
             Sub(j, "ptr2", where, false, false, it, holder, depth, &it->ItemPtr2) &&
             Sub(j, "ptr3", where, false, false, it, holder, depth, &it->ItemPtr3);
        break;
      case TypeIntegral:
      case TypeSumma:
        ok = Sub(j, "ptr1", where, true, true, it, holder, depth, &it->ItemPtr1) &&
             Sub(j, "ptr2", where, true, true, it, holder, depth, &it->ItemPtr2) &&
             Sub(j, "ptr3", where, true, true, it, holder, depth, &it->ItemPtr3);
        break;
      case TypeFraction:
      case TypeLim:
      case TypeRoot:
        ok = Sub(j, "ptr1", where, true, true, it, holder, depth, &it->ItemPtr1) &&
             Sub(j, "ptr2", where, true, true, it, holder, depth, &it->ItemPtr2) &&
             Sub(j, "ptr3", where, false, false, it, holder, depth, &it->ItemPtr3);
        break;
      case TypeMatrix:
        ok = Cells(j, where, it, holder, depth);
        break;
      case TypeScript:
        ok = Sub(j, "ptr1", where, false, true, it, holder, depth, &it->ItemPtr1) &&
             Sub(j, "ptr2", where, false, true, it, holder, depth, &it->ItemPtr2) &&
             Sub(j, "ptr3", where, false, false, it, holder, depth, &it->ItemPtr3);
        if (ok && !it->ItemPtr1 && !it->ItemPtr2) ok = Fail(where, "a script needs \"ptr1\" or \"ptr2\"");
        break;
      case TypeLineAccent:  // a brace's label is its second line
        ok = Sub(j, "ptr1", where, true, true, it, holder, depth, &it->ItemPtr1) &&
             Sub(j, "ptr2", where, IsBraceAccent(it->Accent), IsBraceAccent(it->Accent), it, holder, depth,
                 &it->ItemPtr2) &&
             Sub(j, "ptr3", where, false, false, it, holder, depth, &it->ItemPtr3);
        break;
      default:  // TypeParentes
        ok = Sub(j, "ptr1", where, false, false, it, holder, depth, &it->ItemPtr1) &&
             Sub(j, "ptr2", where, false, false, it, holder, depth, &it->ItemPtr2) &&
             Sub(j, "ptr3", where, true, true, it, holder, depth, &it->ItemPtr3);
        break;
    }
    if (!ok) {
      ReleaseItem(it);
      return nullptr;
    }
    return it;
  }

  // The codes each type allows, as the builders make them.
  bool Fields(unsigned type, const std::string& where, long long font, long long size, long long value,
              long long accent, long long parentes) {
    if (font == FontUnicode && type != TypeChar && type != TypeParentes)
      return Fail(where + ".font", "only a character or a bracket is in font 5 (code points)");
    if (font == FontUnicode && !IsUnicodeScalar(static_cast<char32_t>(value)))
      return Fail(where + ".value", std::to_string(value) + " is a surrogate, not a Unicode character");
    switch (type) {
      case TypeChar:
        if (accent != 0 && accent != AccentDot && accent != AccentDoubleDot)
          return Fail(where + ".accent", std::to_string(accent) + " is not a character accent (0, 5 or 6)");
        return true;
      case TypeIntegral:
        if (font != FontGreek) return Fail(where + ".font", "an integral is in the symbol font (4)");
        if (parentes != GlyphIntegral) return Fail(where + ".parentes", "an integral's glyph is 242");
        break;
      case TypeSumma:
        if (font != FontGreek) return Fail(where + ".font", "an operator is in the symbol font (4)");
        if (value > 254) return Fail(where + ".value", "255 is not an operator glyph (0 to 254)");
        break;
      case TypeFraction:
        if (parentes > 1) return Fail(where + ".parentes", std::to_string(parentes) + " is not 0 (no bar) or 1 (bar)");
        break;
      case TypeMatrix:
        if (value < MatrixMinRows || value > MatrixMaxRows)
          return Fail(where + ".value", std::to_string(value) + " rows (2 to 50)");
        if (parentes < MatrixMinCols || parentes > MatrixMaxCols)
          return Fail(where + ".parentes", std::to_string(parentes) + " columns (1 to 50)");
        if (size != 0) return Fail(where + ".size", "a matrix has size 0");
        if (accent > MatrixEqnarray)
          return Fail(where + ".accent", std::to_string(accent) + " is not a matrix's alignment (0 to 3)");
        return true;
      case TypeLineAccent:
        if (!IsLineAccent(static_cast<unsigned>(accent)))
          return Fail(where + ".accent", std::to_string(accent) + " is not a line accent (1 to 4, 7 to 21)");
        return true;
      case TypeParentes:
        if (font == FontUnicode) {  // code points, one side possibly without a sign
          for (const long long cp : {parentes, value})
            if (cp != 0 && !IsUnicodeBracket(static_cast<unsigned>(cp)))
              return Fail(where + (cp == parentes ? ".parentes" : ".value"),
                          std::to_string(cp) + " is not a bracket sign (0, 40, 41, 91, 93, 123 to 125, 8214, 8968 to 8971, 10216 or 10217)");
          if (parentes == 0 && value == 0) return Fail(where + ".parentes", "a bracket needs a sign on one side");
          break;
        }
        if (parentes > 254) return Fail(where + ".parentes", "255 is not a bracket glyph (0 to 254)");
        if (value != 0 && value != 0x29 && value != 0x5D && value != 0x7C && value != 0x7D)
          return Fail(where + ".value", std::to_string(value) + " is not a closing bracket (0, 41, 93, 124 or 125)");
        break;
      default:
        break;
    }
    if (accent != 0) return Fail(where + ".accent", "a " + std::string(NameOf(type)) + " has no accent");
    return true;
  }

  // The text's JSON value, or a message. Too-deep text is refused unparsed;
  // the parse stops as soon as the text holds more objects than a file of
  // MaxFileItems items can; a NUL byte (which the parser would take for the
  // end of the text) is an error wherever it is.
  bool Parse(const std::string& text, Json* j) {
    if (text.size() > MaxFileBytes) return Fail("", "larger than " + std::to_string(MaxFileBytes >> 20) + " MB");
    if (BracketDepth(text, JsonLevelsAllowed) > JsonLevelsAllowed) return Fail("", DepthText);
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) return Fail(FileRefusal::NotJson, "", "not a JSON text (error at byte " + std::to_string(nul + 1) + ")");
    ObjectCounter sax(*j);
    try {
      if (Json::sax_parse(text, &sax)) return true;
    } catch (const std::bad_alloc&) {
      Drain(*j);
      return Fail(FileRefusal::NoMemory, "", "not enough memory");
    } catch (const std::exception&) {
      Drain(*j);
      return Fail(FileRefusal::NotJson, "", "not a JSON text");
    }
    Drain(*j);
    if (sax.errorByte) return Fail(FileRefusal::NotJson, "", "not a JSON text (error at byte " + std::to_string(sax.errorByte) + ")");
    return Fail("", "more than " + std::to_string(MaxFileItems) + " items");
  }

  // The envelope: the format name, a version this reader can read (a newer one
  // with a warning).
  bool Header(const Json& j, const char* format, std::vector<std::string>* warnings) {
    if (!j.is_object()) return Fail(FileRefusal::OtherFormat, "", "not a Vurk/2 formula (no \"format\")");
    auto f = j.find("format");
    if (f == j.end() || !f->is_string() || *f != format) return Fail(FileRefusal::OtherFormat, "", std::string("not a Vurk/2 formula (\"format\" is not \"") + format + "\")");
    long long version;
    if (!Number(j, "version", "", 1, 1000000, "a format version", &version)) return false;
    if (version > FileFormatVersion && warnings)
      warnings->push_back("written in a newer version of the format (" + std::to_string(version) + "); read as version " +
                          std::to_string(FileFormatVersion));
    return true;
  }

  void Warn(std::vector<std::string>* warnings) {
    if (!warnings || unknown.empty()) return;
    std::string w = "unknown fields skipped: ";
    for (size_t i = 0; i < unknown.size() && i < 5; ++i) w += (i ? ", " : "") + unknown[i];
    if (unknown.size() > 5) w += " and " + std::to_string(unknown.size() - 5) + " more";
    warnings->push_back(w);
  }
};

}  // namespace

namespace {
// The items of a line and of all its sub-lines, as the reader counts them
// (every end item too), stopping past `limit`.
unsigned long CountItems(const LineStruct* line, unsigned long n, unsigned long limit) {
  for (const ItemStruct* it = line->FirstItem; it && n <= limit; it = it->NextItem) {
    ++n;
    if (it->Type == TypeMatrix) {
      for (const LineStruct* c = it->ItemPtr1; c && n <= limit; c = c->NextLine) n = CountItems(c, n, limit);
      continue;
    }
    for (const LineStruct* sub : {it->ItemPtr1, it->ItemPtr2, it->ItemPtr3})
      if (sub) n = CountItems(sub, n, limit);
  }
  return n;
}
}  // namespace

std::string FileLimitError(const FormelStruct& formel, size_t textBytes) {
  unsigned long n = 0;
  for (const LineStruct* l = formel.FirstLine; l && n <= MaxFileItems; l = l->NextLine) n = CountItems(l, n, MaxFileItems);
  if (n > MaxFileItems)
    return "the formula has more than " + std::to_string(MaxFileItems) + " items, more than a file can hold";
  if (textBytes > MaxFileBytes)
    return "the formula's text is larger than " + std::to_string(MaxFileBytes >> 20) + " MB, more than a file can hold";
  return "";
}

namespace {
// True when an item chain (from `first` to `stop` or its end) or a line below
// it holds what version 1 has not: an item of code points (a character or a
// bracket), a matrix beyond 10 x 10 or one centred or aligned as eqnarray, a
// colour, a line accent beyond the underline (braces, frame, phantoms) or a
// letter marked upright. The file then needs version 2.
bool NeedsVersion2(const ItemStruct* first, const ItemStruct* stop) {
  for (const ItemStruct* it = first; it && it != stop; it = it->NextItem) {
    if (it->Font == FontUnicode || it->Upright) return true;
    if (it->Color & ColorSet) return true;
    if (it->Type == TypeLineAccent && it->Accent > AccentUnderline) return true;
    if (it->Type == TypeMatrix) {
      if (it->Value > MatrixMaxRows1 || it->Parentes > MatrixMaxCols1 || it->Accent > MatrixAligned) return true;
      for (const LineStruct* c = it->ItemPtr1; c; c = c->NextLine)
        if (NeedsVersion2(c->FirstItem, nullptr)) return true;
      continue;
    }
    for (const LineStruct* sub : {it->ItemPtr1, it->ItemPtr2, it->ItemPtr3})
      if (sub && NeedsVersion2(sub->FirstItem, nullptr)) return true;
  }
  return false;
}
}  // namespace

std::string FormulaToJson(const FormelStruct& formel, bool compact) {
  std::string out = "{\"format\":\"vurk2\"";
  bool newer = false;
  for (const LineStruct* l = formel.FirstLine; l && !newer; l = l->NextLine) newer = NeedsVersion2(l->FirstItem, nullptr);
  PutField(out, "version", newer ? FileFormatVersion : FileFormatVersion1);
  if (formel.Style == StyleMath) out += ",\"style\":\"math\"";
  out += ",\"lines\":[";
  for (const LineStruct* l = formel.FirstLine; l; l = l->NextLine) {
    if (l != formel.FirstLine) out += ',';
    PutLine(out, l);
  }
  out += "]}";
  return Text(std::move(out), compact);
}

std::string FragmentToJson(const ItemStruct* first, const ItemStruct* stop) {
  std::string out = "{\"format\":\"vurk2-fragment\"";
  PutField(out, "version", NeedsVersion2(first, stop) ? FileFormatVersion : FileFormatVersion1);
  out += ",\"items\":[";
  for (const ItemStruct* it = first; it && it != stop && it->NextItem; it = it->NextItem) {
    if (it != first) out += ',';
    PutItem(out, it);
  }
  out += "]}";
  return out;
}

bool FormulaFromJson(const std::string& text, FormelStruct* out, std::string* error, std::vector<std::string>* warnings,
                     const unsigned char* heights, FileRefusal* refusal) {
  *out = {nullptr, 0};
  Reader r;
  r.heights = heights;
  FormelStruct built = {nullptr, 0};
  bool ok = false;
  Json j;  // drained below, whatever happens
  try {
    ok = r.Parse(text, &j) && r.Header(j, "vurk2", warnings);
    if (ok) {
      r.Unknown(j, "", {"format", "version", "style", "lines"});
      auto lines = j.find("lines");
      if (lines == j.end()) {
        ok = r.Fail("", "\"lines\" is missing");
      } else if (!lines->is_array()) {
        ok = r.Fail("lines", "not an array");
      } else if (lines->empty()) {
        ok = r.Fail("lines", "a formula has at least one line");
      }
      LineStruct* prev = nullptr;
      for (size_t k = 0; ok && k < lines->size(); ++k) {
        LineStruct* line = r.Line((*lines)[k], "lines[" + std::to_string(k) + "]", 0);
        if (!line) {
          ok = false;
          break;
        }
        line->PrevLine = prev;
        if (prev)
          prev->NextLine = line;
        else
          built.FirstLine = line;
        built.NrOfLines++;
        prev = line;
      }
      auto style = j.find("style");
      if (ok && style != j.end() && (!style->is_string() || (*style != "classic" && *style != "math")))
        ok = r.Fail("style", "not a typesetting style (\"classic\" or \"math\")");
      else if (ok && style != j.end() && *style == "math")
        built.Style = StyleMath;
    }
  } catch (const std::bad_alloc&) {
    ok = r.Fail(FileRefusal::NoMemory, "", "not enough memory");
  } catch (const std::exception&) {
    ok = r.Fail(FileRefusal::OtherFormat, "", "not a Vurk/2 formula");
  }
  Drain(j);
  if (!ok) {
    ReleaseFormel(&built);
    if (error) *error = r.error;
    if (refusal) *refusal = r.kind;
    return false;
  }
  r.Warn(warnings);
  *out = built;
  return true;
}

bool FragmentFromJson(const std::string& text, LineStruct* holder, ItemStruct** first, ItemStruct** last,
                      unsigned* count, std::string* error, std::vector<std::string>* warnings,
                      const unsigned char* heights, FileRefusal* refusal) {
  *first = *last = nullptr;
  *count = 0;
  Reader r;
  r.heights = heights;
  ItemStruct* head = nullptr;
  ItemStruct* tail = nullptr;
  unsigned n = 0;
  bool ok = false;
  Json j;  // drained below, whatever happens
  try {
    ok = r.Parse(text, &j) && r.Header(j, "vurk2-fragment", warnings);
    if (ok) {
      r.Unknown(j, "", {"format", "version", "items"});
      auto items = j.find("items");
      if (items == j.end()) {
        ok = r.Fail("", "\"items\" is missing");
      } else if (!items->is_array()) {
        ok = r.Fail("items", "not an array");
      }
      const unsigned depth = LineDepth(holder);
      for (size_t k = 0; ok && k < items->size(); ++k) {
        ItemStruct* it = r.Item((*items)[k], "items[" + std::to_string(k) + "]", holder, depth);
        if (!it) {
          ok = false;
          break;
        }
        it->PrevItem = tail;
        if (tail)
          tail->NextItem = it;
        else
          head = it;
        tail = it;
        ++n;
      }
    }
  } catch (const std::bad_alloc&) {
    ok = r.Fail(FileRefusal::NoMemory, "", "not enough memory");
  } catch (const std::exception&) {
    ok = r.Fail("", "not a Vurk/2 fragment");
  }
  Drain(j);
  if (!ok) {
    while (head) {
      ItemStruct* next = head->NextItem;
      ReleaseItem(head);
      head = next;
    }
    if (error) *error = r.error;
    if (refusal) *refusal = r.kind;
    return false;
  }
  r.Warn(warnings);
  *first = head;
  *last = tail;
  *count = n;
  return true;
}

// ---- base64 -------------------------------------------------------------

namespace {
constexpr char B64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string Base64Encode(const std::string& bytes) {
  std::string out((bytes.size() + 2) / 3 * 4, '=');
  const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes.data());
  char* o = &out[0];
  const size_t n = bytes.size();
  size_t i = 0;
  for (; i + 2 < n; i += 3, o += 4) {
    const unsigned v = in[i] << 16 | in[i + 1] << 8 | in[i + 2];
    o[0] = B64[v >> 18];
    o[1] = B64[(v >> 12) & 63];
    o[2] = B64[(v >> 6) & 63];
    o[3] = B64[v & 63];
  }
  if (i < n) {  // one or two bytes left: the rest of the group stays '='
    unsigned v = in[i] << 16;
    if (i + 1 < n) v |= in[i + 1] << 8;
    o[0] = B64[v >> 18];
    o[1] = B64[(v >> 12) & 63];
    if (i + 1 < n) o[2] = B64[(v >> 6) & 63];
  }
  return out;
}

bool Base64Decode(const std::string& text, std::string* bytes) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  unsigned v = 0, n = 0, pad = 0;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    int d;
    if (c >= 'A' && c <= 'Z')
      d = c - 'A';
    else if (c >= 'a' && c <= 'z')
      d = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      d = c - '0' + 52;
    else if (c == '+')
      d = 62;
    else if (c == '/')
      d = 63;
    else if (c == '=')
      d = -1;
    else
      return false;
    if (d < 0) {
      ++pad;
      d = 0;
    } else if (pad) {
      return false;  // data after padding
    }
    v = v << 6 | static_cast<unsigned>(d);
    if (++n == 4) {
      if (pad > 2) return false;
      out += static_cast<char>(v >> 16);
      if (pad < 2) out += static_cast<char>((v >> 8) & 0xFF);
      if (pad < 1) out += static_cast<char>(v & 0xFF);
      v = n = 0;
      if (pad) pad = 3;  // nothing may follow
    }
  }
  if (n != 0) return false;
  *bytes = std::move(out);
  return true;
}
