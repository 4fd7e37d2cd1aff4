// The .vurk file format (shape in formula/File.h): the writer walks the tree
// into the compact text; the reader builds a detached tree with the links the
// editing operations make while nlohmann's parser reports what it reads, so
// that no JSON value of the text is made, checks it completely, and releases
// what it built when anything is wrong. Called by the editor's file commands,
// the batch converter, the export embedding and the clipboard fragment.
//
// The reader never lets an exception out: parse errors, wrong kinds and
// allocation failures become one message. Before parsing, a scan of the
// bracket depth refuses too-deep input, so that the building stays within a
// fixed nesting; the parse stops at the item limit.
#include "formula/File.h"

#include <algorithm>
#include <charconv>
#include <new>
#include <set>

#include <nlohmann/json.hpp>

#include "formula/Symbols.h"

using Json = nlohmann::json;  // its parser only

namespace {

// ---- names ---------------------------------------------------------------

struct TypeName {
  unsigned type;
  const char* name;
};
// Used in both directions: NameOf looks up the name for a type, Reader::Item the type for a name.
// The names are part of the file format, so changing one makes existing files unreadable.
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
  // 24 characters hold a 64-bit number with its sign (20 at most). to_chars writes no terminator,
  // hence the append by pointer range.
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
  if (it->Big) PutField(out, "big", it->Big);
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

// The last item of a line is its end item and goes into "end" with fewer fields; the ones before
// it go into "items". A line of x, y and the end item gives two entries in "items" and one "end".
void PutLine(std::string& out, const LineStruct* line) {
  out += "{\"items\":[";
  const ItemStruct* it = line->FirstItem;
  // Stops on the item without a successor, which leaves `it` at the end item, or null for a line
  // with no items; the code below then writes "none" with font and size 0.
  for (; it && it->NextItem; it = it->NextItem) {
    if (it != line->FirstItem) out += ',';
    PutItem(out, it);
  }
  out += "],\"end\":{\"type\":\"";
  out += it && it->Type == TypeChar ? "char" : "none";
  out += '"';
  PutField(out, "font", it ? it->Font : 0);
  PutField(out, "size", it ? it->Size : 0);
  // The height itself is not stored, only whether it is zero. The reader otherwise takes it from
  // its table by size code.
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
  // Brackets inside strings do not count, and an escaped quote does not end a string. For
  // {"a":[1,"["]} the result is 2. The kinds of bracket are not matched against each other; that
  // is left to the parser.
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
      // Returns limit + 1 at the earliest, which is enough for the caller's comparison and saves
      // scanning the rest.
      if (deepest > limit) return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The depth > 0 test above keeps a stray closing bracket from wrapping the unsigned counter.
      --depth;
    }
  }
  return deepest;
}

// Lines run from depth 0 to MaxDepth, which makes MaxDepth + 1 levels of four brackets each; the 8
// leaves room for the envelope. This bound is coarse, and Line checks the exact depth.
constexpr unsigned JsonLevelsAllowed = 4 * (MaxDepth + 1) + 8;

const std::string DepthText = "nesting deeper than " + std::to_string(MaxDepth) + " levels";

// A member's value as the checks read it: its kind and, for a number, a
// truth value or a string, the value. Objects and arrays of the format are
// built as they are read; here they only leave their kind.
struct Value {
  enum Kind : unsigned char { Null, Bool, Int, Uint, Float, String, Object, Array } kind = Null;
  long long i = 0;
  unsigned long long u = 0;
  bool b = false;
  std::string s;
  bool is_null() const { return kind == Null; }
  bool is_boolean() const { return kind == Bool; }
  bool is_string() const { return kind == String; }
  bool is_object() const { return kind == Object; }
  bool is_array() const { return kind == Array; }
  bool is_number_integer() const { return kind == Int || kind == Uint; }
  bool is_number_unsigned() const { return kind == Uint; }
  bool operator==(const char* t) const { return kind == String && s == t; }
  bool operator!=(const char* t) const { return !(*this == t); }
};

// The members of one object, the last of a repeated name winning (as a JSON
// value keeps it).
struct Members {
  std::vector<std::pair<std::string, Value>> m;
  const Value* find(const char* key) const {
    for (const auto& kv : m)
      if (kv.first == key) return &kv.second;
    return nullptr;
  }
  Value& Set(const std::string& key) {
    for (auto& kv : m)
      if (kv.first == key) return kv.second = Value{};
    m.emplace_back(key, Value{});
    return m.back().second;
  }
};

// What an open object or array of the text is to the reader.
enum class Role : unsigned char { Root, Fragment, Lines, Line, Items, Item, End, Cells, Skip };

// One open object or array, with what has been built of it so far.
struct Frame {
  Role role;
  std::string where;              // its path in messages ("lines[0].items[2]")
  unsigned depth = 0;             // Line: its nesting; Items, Item, Cells: that of the line holding the items
  LineStruct* holder = nullptr;   // Items, Item, Cells: the line holding the items
  size_t index = 0;               // arrays: the number of the next element
  unsigned long long order = 0;   // objects: their place in the text, for the order of the skipped fields
  bool clean = true;              // nothing was wrong when it began
  std::string key;                // objects: the member being read
  Members members;                // objects: their members that are not built
  LineStruct* line = nullptr;     // Line: the line built
  ItemStruct* last = nullptr;     // Line: its last item; Fragment: the last item of the chain
  unsigned n = 0;                 // Line, Fragment: the items appended
  ItemStruct* end = nullptr;      // Line: its end item, until appended; Fragment: the chain's first item
  LineStruct* sub[3] = {};        // Item: the lines of ptr1, ptr2, ptr3
  std::vector<LineStruct*> lines; // Item: the cells; Root: the top-level lines
};

// Reads a .vurk text or a fragment and builds its tree while the library's
// parser reports what it reads (its SAX interface): each object of the format
// is checked and built when it ends, since its members may come in any order,
// so no JSON value of the text is ever made. The first problem is kept and
// the rest of the text is still parsed (nothing more is built), so that a
// text that is no JSON is called so wherever its fault is, and a header that
// is not this format wins over any fault inside, as the checks are ordered.
// The parse stops once the text holds more objects than a file of
// MaxFileItems items can.
class Reader {
 public:
  std::string error;
  FileRefusal kind = FileRefusal::None;  // of the error
  const unsigned char* heights = nullptr;
  const char* format = "vurk2";
  LineStruct* fragmentHolder = nullptr;  // a fragment's items go into this line (not linked in)
  bool rootObject = false;  // the text is an object
  Members root;             // the root's scalar members
  bool hasRootArray = false;  // "lines" or "items" present as an array
  std::vector<LineStruct*> topLines;
  ItemStruct* head = nullptr;  // a fragment's chain
  ItemStruct* tail = nullptr;
  unsigned chainItems = 0;
  size_t errorByte = 0;
  bool tooMany = false;

  Reader() = default;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ~Reader() {
    for (Frame& f : frames_) Drop(f);
    ReleaseBuilt();
  }

  // Everything built, once the text is refused.
  void ReleaseBuilt() {
    for (LineStruct* l : topLines) ReleaseLine(l);
    topLines.clear();
    while (head) {
      ItemStruct* next = head->NextItem;
      ReleaseItem(head);
      head = next;
    }
    tail = nullptr;
  }

  bool Fail(const std::string& where, const std::string& what) { return Fail(FileRefusal::Damaged, where, what); }
  bool Fail(FileRefusal k, const std::string& where, const std::string& what) {
    if (error.empty()) {
      error = where.empty() ? what : where + ": " + what;
      kind = k;
    }
    return false;
  }
  bool Failed() const { return !error.empty(); }

  // ---- the parser's events ----

  bool null() { return Scalar([](Value&) {}); }
  bool boolean(bool v) {
    return Scalar([v](Value& x) {
      x.kind = Value::Bool;
      x.b = v;
    });
  }
  bool number_integer(long long v) {
    return Scalar([v](Value& x) {
      x.kind = Value::Int;
      x.i = v;
    });
  }
  bool number_unsigned(unsigned long long v) {
    return Scalar([v](Value& x) {
      x.kind = Value::Uint;
      x.u = v;
    });
  }
  bool number_float(double, const std::string&) {
    return Scalar([](Value& x) { x.kind = Value::Float; });
  }
  bool string(std::string& v) {
    return Scalar([&v](Value& x) {
      x.kind = Value::String;
      x.s = std::move(v);
    });
  }
  bool binary(std::vector<std::uint8_t>&) { return Scalar([](Value&) {}); }

  bool start_object(std::size_t) {
    if (++objects_ > 2ull * MaxFileItems + 2) {
      tooMany = true;
      return false;
    }
    if (frames_.empty()) {
      rootObject = true;
      Push(fragmentHolder ? Role::Fragment : Role::Root, "");
      return true;
    }
    Frame& f = frames_.back();
    if (f.role == Role::Skip) return Push(Role::Skip, ""), true;
    const bool array = f.role == Role::Items || f.role == Role::Lines || f.role == Role::Cells;
    if (!array && !f.key.empty()) f.members.Set(f.key).kind = Value::Object;
    if (Failed()) return Push(Role::Skip, ""), true;
    switch (f.role) {
      case Role::Lines: return OpenLine("lines[" + std::to_string(f.index++) + "]", 0), true;
      case Role::Cells: return OpenLine(f.where + "[" + std::to_string(f.index++) + "]", f.depth + 1), true;
      case Role::Items: {
        const unsigned depth = f.depth;
        LineStruct* holder = f.holder;
        Frame& item = Push(Role::Item, f.where + "[" + std::to_string(f.index++) + "]");  // f moves
        item.depth = depth;
        item.holder = holder;
        Count(item.where);
        return true;
      }
      case Role::Line:
        if (f.key == "end") {
          Count(f.where + ".end");
          Push(Role::End, f.where + ".end");
          return true;
        }
        break;
      case Role::Item:
        if (f.key == "ptr1" || f.key == "ptr2" || f.key == "ptr3") {
          return OpenLine(f.where + "." + f.key, f.depth + 1), true;
        }
        break;
      default:
        break;
    }
    if (array) Fail(f.where + "[" + std::to_string(f.index++) + "]", "not an object");
    Push(Role::Skip, "");
    return true;
  }

  bool key(std::string& k) {
    Frame& f = frames_.back();
    if (f.role == Role::Skip) return true;
    f.key = std::move(k);
    static const std::initializer_list<const char*> known[] = {
        {"format", "version", "style", "lines"},                                                             // Root
        {"format", "version", "items"},                                                                      // Fragment
        {"items", "end"},                                                                                    // Line
        {"type", "font", "size", "value", "accent", "parentes", "color", "upright", "big", "cells", "ptr1", "ptr2", "ptr3"},  // Item
        {"type", "font", "size", "zeroHeight"},                                                              // End
    };
    const int row = f.role == Role::Root ? 0 : f.role == Role::Fragment ? 1 : f.role == Role::Line ? 2 : f.role == Role::Item ? 3 : 4;
    bool found = false;
    for (const char* name : known[row]) found = found || f.key == name;
    if (!found) {
      unknown_.push_back({f.order, f.where.empty() ? f.key : f.where + "." + f.key});
      f.key.clear();  // its value is passed over
    }
    return true;
  }

  bool end_object() {
    Frame f = std::move(frames_.back());
    frames_.pop_back();
    if (f.role == Role::Skip) return true;
    if (f.role == Role::Root || f.role == Role::Fragment) {  // its envelope is read whatever happened inside
      root = std::move(f.members);
      return true;
    }
    if (Failed()) {
      // An object that was sound when it began: what its own members lack
      // comes before anything found inside it.
      if (f.clean) {
        std::string inside;
        inside.swap(error);
        const FileRefusal insideKind = kind;
        ItemFields v;
        const bool shaped = f.role == Role::Line ? LineShape(f) : f.role == Role::Item ? ItemShape(f, &v, false) : true;
        if (shaped) {
          error.swap(inside);
          kind = insideKind;
        }
      }
      Drop(f);
      return true;
    }
    switch (f.role) {
      case Role::Line: return CloseLine(f), true;
      case Role::Item: return CloseItem(f), true;
      case Role::End: return CloseEnd(f), true;
      default: return true;
    }
  }

  bool start_array(std::size_t) {
    if (frames_.empty()) return Push(Role::Skip, ""), true;
    Frame& f = frames_.back();
    if (f.role == Role::Skip) return Push(Role::Skip, ""), true;
    const bool inArray = f.role == Role::Items || f.role == Role::Lines || f.role == Role::Cells;
    if (!inArray && !f.key.empty()) f.members.Set(f.key).kind = Value::Array;
    if (Failed()) return Push(Role::Skip, ""), true;
    Role role = Role::Skip;
    if ((f.role == Role::Root && f.key == "lines") || (f.role == Role::Fragment && f.key == "items")) {
      ReleaseBuilt();  // a repeated member: the last one counts
      chainItems = 0;
      hasRootArray = true;
      role = f.role == Role::Root ? Role::Lines : Role::Items;
    } else if (f.role == Role::Line && f.key == "items") {
      for (ItemStruct* it = f.line->FirstItem; it;) {  // a repeated member: the last one counts
        ItemStruct* next = it->NextItem;
        ReleaseItem(it);
        it = next;
      }
      f.line->FirstItem = f.last = nullptr;
      f.n = 0;
      role = Role::Items;
    } else if (f.role == Role::Item && f.key == "cells") {
      for (LineStruct* c : f.lines) ReleaseLine(c);
      f.lines.clear();
      role = Role::Cells;
    }
    if (inArray) {
      Fail(f.where + "[" + std::to_string(f.index++) + "]", "not an object");
      role = Role::Skip;
    }
    const std::string where = f.role == Role::Root || f.role == Role::Fragment ? f.key : f.where + "." + f.key;
    Frame& a = Push(role, role == Role::Skip ? std::string() : where);
    Frame& owner = frames_[frames_.size() - 2];
    if (role == Role::Items) {
      a.holder = owner.role == Role::Line ? owner.line : fragmentHolder;
      a.depth = owner.role == Role::Line ? owner.depth : LineDepth(fragmentHolder);
    } else if (role == Role::Cells) {
      a.holder = owner.holder;
      a.depth = owner.depth;
    }
    return true;
  }

  bool end_array() {
    frames_.pop_back();
    return true;
  }

  template <class Exception>
  bool parse_error(std::size_t byte, const std::string&, const Exception&) {
    errorByte = byte;
    return false;
  }

  // ---- after the parse ----

  // The envelope: the format name, a version this reader can read (a newer one
  // with a warning).
  bool Header(std::vector<std::string>* warnings) {
    if (!rootObject) return Fail(FileRefusal::OtherFormat, "", "not a Vurk/2 formula (no \"format\")");
    const Value* f = root.find("format");
    if (!f || *f != format)
      return Fail(FileRefusal::OtherFormat, "", std::string("not a Vurk/2 formula (\"format\" is not \"") + format + "\")");
    long long version;
    if (!Number(root, "version", "", 1, 1000000, "a format version", &version)) return false;
    if (version > FileFormatVersion && warnings)
      warnings->push_back("written in a newer version of the format (" + std::to_string(version) + "); read as version " +
                          std::to_string(FileFormatVersion));
    return true;
  }

  // The fields skipped, in the order of the objects in the text and by name
  // within one.
  void Warn(std::vector<std::string>* warnings) {
    if (!warnings || unknown_.empty()) return;
    std::sort(unknown_.begin(), unknown_.end());
    std::string w = "unknown fields skipped: ";
    for (size_t i = 0; i < unknown_.size() && i < 5; ++i) w += (i ? ", " : "") + unknown_[i].second;
    if (unknown_.size() > 5) w += " and " + std::to_string(unknown_.size() - 5) + " more";
    warnings->push_back(w);
  }

  // A whole number field within [lo, hi].
  bool Number(const Members& obj, const char* key, const std::string& where, long long lo, long long hi,
              const char* what, long long* out) {
    const Value* f = obj.find(key);
    const std::string at = where.empty() ? std::string(key) : where + "." + key;
    if (!f) return Fail(where, std::string("\"") + key + "\" is missing");
    if (!f->is_number_integer()) return Fail(at, "not a whole number");
    long long v;
    if (f->is_number_unsigned()) {
      if (f->u > static_cast<unsigned long long>(hi)) {
        return Fail(at, std::to_string(f->u) + " is not " + what + " (" + std::to_string(lo) + " to " +
                            std::to_string(hi) + ")");
      }
      v = static_cast<long long>(f->u);
    } else {
      v = f->i;
    }
    if (v < lo || v > hi)
      return Fail(at, std::to_string(v) + " is not " + what + " (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
    *out = v;
    return true;
  }

 private:
  std::vector<Frame> frames_;
  std::vector<std::pair<unsigned long long, std::string>> unknown_;  // (object's place, path) of skipped fields
  unsigned long long objects_ = 0;
  unsigned items_ = 0;

  Frame& Push(Role role, std::string where) {
    frames_.emplace_back();
    Frame& f = frames_.back();
    f.role = role;
    f.where = std::move(where);
    f.order = objects_;
    f.clean = !Failed();
    return f;
  }

  // A scalar value of the member being read, or of an array's element.
  template <typename Fill>
  bool Scalar(Fill fill) {
    if (frames_.empty()) return true;  // a text that is a lone value: no format
    Frame& f = frames_.back();
    if (f.role == Role::Skip) return true;
    if (f.role == Role::Lines || f.role == Role::Items || f.role == Role::Cells) {
      if (!Failed()) Fail(f.where + "[" + std::to_string(f.index++) + "]", "not an object");
      return true;
    }
    if (!f.key.empty()) fill(f.members.Set(f.key));
    return true;
  }

  bool Count(const std::string& where) {
    if (++items_ > MaxFileItems) return Fail(where, "more than " + std::to_string(MaxFileItems) + " items");
    return true;
  }

  ItemStruct* NewRecordItem() {
    ItemStruct* it = NewItemQuiet();
    if (!it) Fail(FileRefusal::NoMemory, "", "not enough memory");
    return it;
  }

  // Releases what a frame holds that is not part of anything yet.
  static void Drop(Frame& f) {
    if (f.line) ReleaseLine(f.line);
    if (f.end) ReleaseItem(f.end);
    for (LineStruct*& l : f.sub)
      if (l) ReleaseLine(l);
    for (LineStruct* l : f.lines) ReleaseLine(l);
    f = Frame{};
  }

  // A line object starts: its record, unless it nests too deep.
  void OpenLine(std::string where, unsigned depth) {
    if (depth > MaxDepth) {
      Fail(where, DepthText);
      Push(Role::Skip, "");
      return;
    }
    LineStruct* line = NewLineQuiet();
    if (!line) {
      Fail(FileRefusal::NoMemory, "", "not enough memory");
      Push(Role::Skip, "");
      return;
    }
    Frame& f = Push(Role::Line, std::move(where));
    f.line = line;
    f.depth = depth;
  }

  // A line ends: its items are built; the end item goes last. The line goes
  // to its owner without parent links, which the owner sets.
  // The members a line must have, checked before what is inside them.
  bool LineShape(Frame& f) {
    const Value* items = f.members.find("items");
    if (!items) return Fail(f.where, "\"items\" is missing");
    if (!items->is_array()) return Fail(f.where + ".items", "not an array");
    if (!f.members.find("end")) return Fail(f.where, "\"end\" is missing");
    return true;
  }

  void CloseLine(Frame& f) {
    if (!LineShape(f)) return Drop(f);
    if (!f.members.find("end")->is_object()) return Fail(f.where + ".end", "not an object"), Drop(f);
    if (!f.end) return Drop(f);
    AppendItem(f.line, &f.last, f.end);
    f.end = nullptr;
    f.line->NrOfItems = f.n + 1;
    LineStruct* line = f.line;
    f.line = nullptr;
    Frame& owner = frames_.back();
    switch (owner.role) {
      case Role::Lines: topLines.push_back(line); break;
      case Role::Cells: frames_[frames_.size() - 2].lines.push_back(line); break;
      default: {  // an item's ptr1, ptr2 or ptr3
        LineStruct*& slot = owner.sub[owner.key[3] - '1'];
        if (slot) ReleaseLine(slot);  // a repeated member: the last one counts
        slot = line;
        break;
      }
    }
  }

  // An end item ends.
  void CloseEnd(Frame& f) {
    const Members& j = f.members;
    const Value* t = j.find("type");
    if (!t) return (void)Fail(f.where, "\"type\" is missing");
    if (!t->is_string() || (*t != "none" && *t != "char"))
      return (void)Fail(f.where + ".type", "not an end item type (\"none\" or \"char\")");
    long long font, size;
    if (!Number(j, "font", f.where, FontNormal, FontGreek, "a font code", &font) ||
        !Number(j, "size", f.where, SizeLarge, SizeScript, "a size code", &size))
      return;
    bool zero = false;
    if (const Value* z = j.find("zeroHeight")) {
      if (!z->is_boolean()) return (void)Fail(f.where + ".zeroHeight", "not true or false");
      zero = z->b;
    }
    const bool none = *t == "none";
    if (zero && !none) return (void)Fail(f.where + ".zeroHeight", "only an end item of type \"none\" can have no height");
    ItemStruct* it = NewRecordItem();
    if (!it) return;
    it->Type = none ? TypeNone : TypeChar;
    it->Font = static_cast<unsigned>(font);
    it->Size = static_cast<int>(size);
    it->Height = zero || !heights ? 0 : heights[size];
    Frame& line = frames_.back();
    if (line.end) ReleaseItem(line.end);  // a repeated member: the last one counts
    line.end = it;
  }

  // A sub-line slot of an item: present or absent as the type requires.
  bool Sub(Frame& f, int k, bool required, bool allowed, ItemStruct* owner) {
    const char* key = k == 0 ? "ptr1" : k == 1 ? "ptr2" : "ptr3";
    const Value* v = f.members.find(key);
    if (!v || v->is_null()) {
      if (required) return Fail(f.where, std::string("\"") + key + "\" is missing");
      return true;
    }
    if (!allowed) return Fail(f.where + "." + key, std::string("a ") + NameOf(owner->Type) + " has no such line");
    if (!v->is_object() || !f.sub[k]) return Fail(f.where + "." + key, "not an object");
    LineStruct* line = f.sub[k];
    f.sub[k] = nullptr;
    line->ParentItem = owner;
    line->PrevLine = f.holder;
    (k == 0 ? owner->ItemPtr1 : k == 1 ? owner->ItemPtr2 : owner->ItemPtr3) = line;
    return true;
  }

  // The cells of a matrix in chain order, linked as the matrix builder links them.
  bool Cells(Frame& f, ItemStruct* m) {
    const Value* v = f.members.find("cells");
    if (!v) return Fail(f.where, "\"cells\" is missing");
    if (!v->is_array()) return Fail(f.where + ".cells", "not an array");
    const size_t want = static_cast<size_t>(m->Value) * m->Parentes;
    if (f.lines.size() != want)
      return Fail(f.where + ".cells", std::to_string(f.lines.size()) + " cells for " + std::to_string(m->Value) +
                                          " rows and " + std::to_string(m->Parentes) + " columns");
    LineStruct* prev = nullptr;
    for (LineStruct* cell : f.lines) {
      LinkCell(m, f.holder, prev, cell);
      prev = cell;
    }
    f.lines.clear();
    m->ItemPtr2 = prev;
    return true;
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
    if (type == TypeIntegral || type == TypeSumma || type == TypeScript) {  // the limits placement
      if (accent > LimitsBeside)
        return Fail(where + ".accent", std::to_string(accent) + " is not a limits placement (0 to 2)");
      return true;
    }
    if (accent != 0) return Fail(where + ".accent", "a " + std::string(NameOf(type)) + " has no accent");
    return true;
  }

  // An item ends: its fields are checked, its lines (built already) placed,
  // and it goes to the end of its line, or of a fragment's chain.
  // An item's own fields, checked before its lines.
  struct ItemFields {
    unsigned type = TypeNone;
    long long font = 0, size = 0, value = 0, accent = 0, parentes = 0, color = 0, big = 0;
    bool upright = false;
  };
  // The cells' count is known only when they were built (counted).
  bool ItemShape(Frame& f, ItemFields* v, bool counted) {
    const Members& j = f.members;
    const std::string& where = f.where;
    const Value* t = j.find("type");
    if (!t) return Fail(where, "\"type\" is missing");
    if (t->is_string())
      for (const TypeName& n : TypeNames)
        if (*t == n.name) v->type = n.type;
    if (v->type == TypeNone) return Fail(where + ".type", "not an item type");
    // A character of font FontUnicode holds a code point, any other a byte.
    if (!Number(j, "font", where, FontNormal, FontUnicode, "a font code", &v->font) ||
        !Number(j, "size", where, SizeLarge, SizeScript, "a size code", &v->size) ||
        !Number(j, "value", where, 0, v->font == FontUnicode ? 0x10FFFF : 255,
                v->font == FontUnicode ? "a Unicode code point" : "a character code", &v->value) ||
        !Number(j, "accent", where, 0, AccentVPhantom, "an accent code", &v->accent) ||
        !Number(j, "parentes", where, 0, v->font == FontUnicode ? 0x10FFFF : 255, "a glyph code", &v->parentes) ||
        (j.find("color") && !Number(j, "color", where, 0, 0xFFFFFF, "a colour (0xRRGGBB)", &v->color)) ||
        (j.find("big") && !Number(j, "big", where, 0, MaxBig, "a fence size", &v->big)) ||
        !Fields(v->type, where, v->font, v->size, v->value, v->accent, v->parentes))
      return false;
    if (const Value* u = j.find("upright")) {
      if (!u->is_boolean()) return Fail(where + ".upright", "not true or false");
      v->upright = u->b;
      if (v->upright && (v->type != TypeChar || v->font != FontNormal))
        return Fail(where + ".upright", "only a character of the normal face can be marked upright");
    }
    if (v->big && v->type != TypeChar) return Fail(where + ".big", "only a character is a fence of fixed size");
    if (v->type == TypeMatrix) {  // the cells' count before the cells
      const Value* c = j.find("cells");
      if (!c) return Fail(where, "\"cells\" is missing");
      if (!c->is_array()) return Fail(where + ".cells", "not an array");
      const size_t want = static_cast<size_t>(v->value) * static_cast<size_t>(v->parentes);
      if (counted && f.lines.size() != want)
        return Fail(where + ".cells", std::to_string(f.lines.size()) + " cells for " + std::to_string(v->value) +
                                        " rows and " + std::to_string(v->parentes) + " columns");
    }
    return true;
  }

  void CloseItem(Frame& f) {
    const Members& j = f.members;
    const std::string& where = f.where;
    ItemFields v;
    if (!ItemShape(f, &v, true)) return Drop(f);
    const unsigned type = v.type;
    // The lines a type does not have are fields it does not know.
    static const char* const lineKeys[] = {"ptr1", "ptr2", "ptr3", "upright", "cells"};  // a matrix's, then the rest's
    for (const char* k : lineKeys)
      if ((type == TypeMatrix) == (k[0] != 'c') && j.find(k)) unknown_.push_back({f.order, where + "." + k});
    if (type == TypeMatrix) {
      for (LineStruct*& l : f.sub)
        if (l) ReleaseLine(l), l = nullptr;
    } else {
      for (LineStruct* l : f.lines) ReleaseLine(l);
      f.lines.clear();
    }
    ItemStruct* it = NewRecordItem();
    if (!it) return Drop(f);
    it->Type = type;
    it->Font = static_cast<unsigned>(v.font);
    it->Size = static_cast<int>(v.size);
    it->Value = static_cast<unsigned>(v.value);
    it->Accent = static_cast<unsigned>(v.accent);
    it->Parentes = static_cast<unsigned>(v.parentes);
    it->Color = MakeColor(static_cast<unsigned>(v.color));
    it->Upright = v.upright ? 1 : 0;
    it->Big = static_cast<unsigned>(v.big);
    bool ok;
    switch (type) {
      case TypeChar:
        ok = Sub(f, 0, false, false, it) && Sub(f, 1, false, false, it) && Sub(f, 2, false, false, it);
        break;
      case TypeIntegral:
      case TypeSumma:
        ok = Sub(f, 0, true, true, it) && Sub(f, 1, true, true, it) && Sub(f, 2, true, true, it);
        break;
      case TypeFraction:
      case TypeLim:
      case TypeRoot:
        ok = Sub(f, 0, true, true, it) && Sub(f, 1, true, true, it) && Sub(f, 2, false, false, it);
        break;
      case TypeMatrix:
        ok = Cells(f, it);
        break;
      case TypeScript:
        ok = Sub(f, 0, false, true, it) && Sub(f, 1, false, true, it) && Sub(f, 2, false, false, it);
        if (ok && !it->ItemPtr1 && !it->ItemPtr2) ok = Fail(where, "a script needs \"ptr1\" or \"ptr2\"");
        break;
      case TypeLineAccent:  // a brace's label is its second line
        ok = Sub(f, 0, true, true, it) &&
             Sub(f, 1, IsBraceAccent(it->Accent), IsBraceAccent(it->Accent), it) && Sub(f, 2, false, false, it);
        break;
      default:  // TypeParentes
        ok = Sub(f, 0, false, false, it) && Sub(f, 1, false, false, it) && Sub(f, 2, true, true, it);
        break;
    }
    if (!ok) {
      ReleaseItem(it);
      return Drop(f);
    }
    Drop(f);  // lines the type left unread
    Frame& owner = frames_[frames_.size() - 2];  // the items' array is frames_.back()
    if (owner.role == Role::Line) {
      AppendItem(owner.line, &owner.last, it);
      ++owner.n;
    } else {  // a fragment's chain
      it->PrevItem = tail;
      if (tail)
        tail->NextItem = it;
      else
        head = it;
      tail = it;
      ++chainItems;
    }
  }
};

// Parses the text with the reader r building as it goes. Too-deep text is
// refused unparsed; a NUL byte (which the parser would take for the end of
// the text) is an error wherever it is. False with r's error.
bool Parse(const std::string& text, Reader& r) {
  if (text.size() > MaxFileBytes) return r.Fail("", "larger than " + std::to_string(MaxFileBytes >> 20) + " MB");
  if (BracketDepth(text, JsonLevelsAllowed) > JsonLevelsAllowed) return r.Fail("", DepthText);
  const size_t nul = text.find('\0');
  if (nul != std::string::npos)
    return r.Fail(FileRefusal::NotJson, "", "not a JSON text (error at byte " + std::to_string(nul + 1) + ")");
  if (Json::sax_parse(text, &r)) return true;
  // What stopped the parse is the text's fault, whatever was found before it.
  r.error.clear();
  if (r.errorByte)
    return r.Fail(FileRefusal::NotJson, "", "not a JSON text (error at byte " + std::to_string(r.errorByte) + ")");
  return r.Fail("", "more than " + std::to_string(MaxFileItems) + " items");
}

// The envelope checked after the whole text is read: its problem comes before
// any found inside (kept meanwhile in *inside).
bool Envelope(Reader& r, std::vector<std::string>* warnings) {
  std::string inside;
  FileRefusal insideKind = r.kind;
  inside.swap(r.error);
  if (!r.Header(warnings)) return false;
  if (!inside.empty()) {
    r.error = inside;
    r.kind = insideKind;
    return false;
  }
  return true;
}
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
// colour, a line accent beyond the underline (braces, frame, phantoms), a
// limits placement, a letter marked upright or a fence of fixed size. The
// file then needs version 2.
bool NeedsVersion2(const ItemStruct* first, const ItemStruct* stop) {
  for (const ItemStruct* it = first; it && it != stop; it = it->NextItem) {
    if (it->Font == FontUnicode || it->Upright || it->Big) return true;
    if (it->Color & ColorSet) return true;
    if (it->Type == TypeLineAccent && it->Accent > AccentUnderline) return true;
    if ((it->Type == TypeIntegral || it->Type == TypeSumma || it->Type == TypeScript) && it->Accent) return true;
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
  try {
    ok = Parse(text, r) && Envelope(r, warnings);
    if (ok) {
      const Value* lines = r.root.find("lines");
      if (!lines)
        ok = r.Fail("", "\"lines\" is missing");
      else if (!lines->is_array())
        ok = r.Fail("lines", "not an array");
      else if (r.topLines.empty())
        ok = r.Fail("lines", "a formula has at least one line");
    }
    const Value* style = r.root.find("style");
    if (ok && style && (!style->is_string() || (*style != "classic" && *style != "math")))
      ok = r.Fail("style", "not a typesetting style (\"classic\" or \"math\")");
    if (ok) {
      LineStruct* prev = nullptr;
      for (LineStruct* line : r.topLines) {
        line->PrevLine = prev;
        if (prev)
          prev->NextLine = line;
        else
          built.FirstLine = line;
        built.NrOfLines++;
        prev = line;
      }
      r.topLines.clear();
      if (style && *style == "math") built.Style = StyleMath;
    }
  } catch (const std::bad_alloc&) {
    r.error.clear();
    ok = r.Fail(FileRefusal::NoMemory, "", "not enough memory");
  }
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
  r.format = "vurk2-fragment";
  r.fragmentHolder = holder;
  bool ok = false;
  try {
    ok = Parse(text, r) && Envelope(r, warnings);
    if (ok) {
      const Value* items = r.root.find("items");
      if (!items)
        ok = r.Fail("", "\"items\" is missing");
      else if (!items->is_array())
        ok = r.Fail("items", "not an array");
    }
  } catch (const std::bad_alloc&) {
    r.error.clear();
    ok = r.Fail(FileRefusal::NoMemory, "", "not enough memory");
  }
  if (!ok) {
    if (error) *error = r.error;
    if (refusal) *refusal = r.kind;
    return false;  // the reader releases what it built
  }
  r.Warn(warnings);
  *first = r.head;
  *last = r.tail;
  *count = r.chainItems;
  r.head = r.tail = nullptr;
  return true;
}

// ---- base64 -------------------------------------------------------------

namespace {
constexpr char B64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string Base64Encode(const std::string& bytes) {
  // Four characters for each started group of three bytes, filled with '=' beforehand so that
  // padding needs no code of its own. Four bytes give (4 + 2) / 3 * 4 = 8 characters, the last two
  // staying '='.
  std::string out((bytes.size() + 2) / 3 * 4, '=');
  const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes.data());
  char* o = &out[0];
  const size_t n = bytes.size();
  size_t i = 0;
  // Written as i + 2 < n because n - 2 would wrap around for an input shorter than two bytes.
  for (; i + 2 < n; i += 3, o += 4) {
    // Packs three bytes into 24 bits and cuts them into four groups of six. The bytes 77, 97, 110
    // give the indexes 19, 22, 5, 46 and so "TWFu".
    const unsigned v = in[i] << 16 | in[i + 1] << 8 | in[i + 2];
    o[0] = B64[v >> 18];
    o[1] = B64[(v >> 12) & 63];
    o[2] = B64[(v >> 6) & 63];
    o[3] = B64[v & 63];
  }
  if (i < n) {  // one or two bytes left: the rest of the group stays '='
    // A single byte 77 gives 19 and 16, hence "TQ==".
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
  // `v` gathers the bits of the current group, `n` counts its characters, and `pad` counts the '='
  // seen in the text so far.
  unsigned v = 0, n = 0, pad = 0;
  for (char c : text) {
    // Whitespace may stand anywhere, even inside a group, so wrapped text decodes too.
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
    // A '=' adds six zero bits and counts toward the group, so the shifts below work the same for
    // padded groups. "TQ==" gives 5046272, whose top byte is 77.
    if (d < 0) {
      ++pad;
      d = 0;
    } else if (pad) {
      return false;  // data after padding
    }
    v = v << 6 | static_cast<unsigned>(d);
    if (++n == 4) {
      // At least two real characters are needed for one byte, so "T===" is refused.
      if (pad > 2) return false;
      out += static_cast<char>(v >> 16);
      if (pad < 2) out += static_cast<char>((v >> 8) & 0xFF);
      if (pad < 1) out += static_cast<char>(v & 0xFF);
      v = n = 0;
      // With the count at 3, another '=' group fails the test above and other data is refused by
      // the check after padding.
      if (pad) pad = 3;  // nothing may follow
    }
  }
  // An incomplete group is an error, so "TQ" without its padding is refused. Empty text succeeds
  // with no bytes, and on failure *bytes is left unchanged.
  if (n != 0) return false;
  *bytes = std::move(out);
  return true;
}
