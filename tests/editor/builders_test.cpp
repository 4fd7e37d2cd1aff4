// The structure builders: what each makes, at which sizes, where the cursor
// goes, when they refuse, and what a build that runs out of memory leaves.
#include <functional>
#include <vector>

#include "tests/editor/editor_fixture.h"

using BuilderTest = EditorTest;

namespace {

// A sub-line a builder makes: its end item's type, whether its font is the
// current font (else FontNormal), and its size for each size on entry.
struct Sub {
  LineStruct* ItemStruct::*slot;
  unsigned endType;
  bool currentFont;
  int size[4];
};

struct BuilderCase {
  const char* name;
  std::function<void()> build;
  unsigned type;
  const char* dump;      // built into the empty formula at size 0
  unsigned sizeAfter[4]; // CurrentSize afterwards, by size on entry
  std::vector<Sub> subs; // the first is where the cursor goes
  std::function<void(const ItemStruct*)> fields;
};

const std::vector<BuilderCase>& Builders() {
  static const std::vector<BuilderCase> cases = {
      {"superscript", SetSuperScriptSize, TypeScript, "Scr{^.|-}.", {2, 2, 3, 3},
       {{&ItemStruct::ItemPtr1, TypeNone, true, {2, 2, 3, 3}}}, nullptr},
      {"subscript", SetSubScriptSize, TypeScript, "Scr{-|^.}.", {2, 2, 3, 3},
       {{&ItemStruct::ItemPtr2, TypeNone, true, {2, 2, 3, 3}}}, nullptr},
      {"fraction", [] { SetFraction(1); }, TypeFraction, "Frac{^,|,}.", {0, 1, 2, 3},
       {{&ItemStruct::ItemPtr1, TypeChar, true, {0, 1, 2, 3}}, {&ItemStruct::ItemPtr2, TypeChar, true, {0, 1, 2, 3}}},
       [](const ItemStruct* it) { EXPECT_EQ(it->Parentes, 1u); }},
      {"fraction without bar", [] { SetFraction(0); }, TypeFraction, "Frac{^,|,}.", {0, 1, 2, 3},
       {{&ItemStruct::ItemPtr1, TypeChar, true, {0, 1, 2, 3}}, {&ItemStruct::ItemPtr2, TypeChar, true, {0, 1, 2, 3}}},
       [](const ItemStruct* it) { EXPECT_EQ(it->Parentes, 0u); }},
      {"root", SetRoot, TypeRoot, "Root{^,|,}.", {2, 2, 3, 3},
       {{&ItemStruct::ItemPtr1, TypeChar, true, {2, 2, 3, 3}}, {&ItemStruct::ItemPtr2, TypeChar, true, {0, 1, 2, 3}}},
       nullptr},
      {"line accent", [] { CreateLineAccent(AccentHat); }, TypeLineAccent, "Acc{^.}.", {0, 1, 2, 3},
       {{&ItemStruct::ItemPtr1, TypeNone, true, {0, 1, 2, 3}}},
       [](const ItemStruct* it) { EXPECT_EQ(it->Accent, unsigned(AccentHat)); }},
      {"brackets", [] { CreateParentes(0x7B); }, TypeParentes, "Par{^.}.", {0, 1, 2, 3},
       {{&ItemStruct::ItemPtr3, TypeNone, true, {0, 1, 2, 3}}},
       [](const ItemStruct* it) {
         EXPECT_EQ(it->Parentes, 0x7Bu);
         EXPECT_EQ(it->Value, 0x7Du);
         EXPECT_EQ(it->Font, FontItalic);
       }},
      {"single bracket", [] { CreateSingleParentes(0x5B); }, TypeParentes, "Par{^.}.", {0, 1, 2, 3},
       {{&ItemStruct::ItemPtr3, TypeNone, true, {0, 1, 2, 3}}},
       [](const ItemStruct* it) {
         EXPECT_EQ(it->Parentes, 0x5Bu);
         EXPECT_EQ(it->Value, 0u);
         EXPECT_EQ(it->Font, FontGreek);
       }},
      {"integral", CreateIntegral, TypeIntegral, "Int{^,|,|.}.", {2, 2, 3, 3},
       {{&ItemStruct::ItemPtr1, TypeChar, false, {2, 2, 3, 3}},
        {&ItemStruct::ItemPtr2, TypeChar, false, {2, 2, 3, 3}},
        {&ItemStruct::ItemPtr3, TypeNone, true, {0, 1, 2, 3}}},
       [](const ItemStruct* it) {
         EXPECT_EQ(it->Font, FontGreek);
         EXPECT_EQ(it->Parentes, 0xF2u);
       }},
      {"product", [] { CreateSumma(0xD5); }, TypeSumma, "Sum{^,|,|.}.", {3, 3, 3, 3},
       {{&ItemStruct::ItemPtr1, TypeChar, false, {3, 3, 3, 3}},
        {&ItemStruct::ItemPtr2, TypeChar, false, {3, 3, 3, 3}},
        {&ItemStruct::ItemPtr3, TypeNone, true, {0, 1, 2, 3}}},
       [](const ItemStruct* it) {
         EXPECT_EQ(it->Font, FontGreek);
         EXPECT_EQ(it->Value, 0xD5u);
       }},
      {"limit", CreateLim, TypeLim, "Lim{^,|,}.", {3, 3, 3, 3},
       {{&ItemStruct::ItemPtr1, TypeChar, true, {3, 3, 3, 3}}, {&ItemStruct::ItemPtr2, TypeChar, true, {0, 1, 2, 3}}},
       nullptr},
  };
  return cases;
}

}  // namespace

// Every builder at every size on entry, in a top-level line, in italic.
TEST_F(BuilderTest, WhatEachBuilderMakes) {
  for (const BuilderCase& c : Builders()) {
    for (unsigned size = 0; size < 4; ++size) {
      SCOPED_TRACE(testing::Message() << c.name << " at size " << size);
      ASSERT_EQ(InitVurk(), 1);
      GetAllFontWidths();
      CurrentFont = FontItalic;
      CurrentSize = size;
      c.build();
      ASSERT_TREE_OK();
      EXPECT_EQ(Dump(), c.dump);
      EXPECT_EQ(CurrentSize, c.sizeAfter[size]);
      EXPECT_EQ(CurrentFont, FontItalic);
      LineStruct* top = Formel->FirstLine;
      ItemStruct* item = top->FirstItem;
      EXPECT_EQ(item->Type, c.type);
      if (c.type != TypeIntegral && c.type != TypeSumma && c.name != std::string("single bracket")) {
        EXPECT_EQ(item->Font, FontItalic);
      }
      EXPECT_EQ(item->Size, int(size));
      for (const Sub& s : c.subs) {
        LineStruct* sub = item->*s.slot;
        ASSERT_NE(sub, nullptr);
        ItemStruct* end = sub->FirstItem;
        EXPECT_EQ(end->Type, s.endType);
        EXPECT_EQ(end->Font, s.currentFont ? FontItalic : FontNormal);
        EXPECT_EQ(end->Size, s.size[size]);
        EXPECT_EQ(end->Height, Heights[s.size[size]]);
        EXPECT_EQ(end->Value, 0u);
      }
      EXPECT_EQ(CurrentLine, item->*c.subs[0].slot);
      if (c.fields) c.fields(item);
      EXPECT_EQ(Beeps(), 0u);
    }
  }
}

// A fraction in a sub-line or cell is one step smaller; at the top it keeps
// the size.
TEST_F(BuilderTest, FractionSizesWhenNested) {
  const unsigned expected[] = {0, 1, 2, 3, 3};
  for (unsigned want : expected) {
    SetFraction(1);
    EXPECT_EQ(CurrentSize, want);
    EXPECT_EQ(CurrentItem->Size, int(want));
  }
  EXPECT_EQ(Dump(), "Frac{Frac{Frac{Frac{Frac{^,|,},|,},|,},|,},|,}.");
  ASSERT_EQ(InitVurk(), 1);
  CreateRowsColumn(2, 2);
  SetFraction(1);
  EXPECT_EQ(CurrentSize, 1u);
  EXPECT_TREE_OK();
}

// x, F3, 2, Left, Left (before the script item), F2: the same item gets a
// subscript and the cursor goes into it at the script step.
TEST_F(BuilderTest, SecondScriptOnExistingScriptItem) {
  Type("x");
  F(3);
  Type("2");
  Grey(keys::Left, 2);
  EXPECT_EQ(Dump(), "x^Scr{2.|-}.");
  EXPECT_EQ(CurrentSize, 0u);
  F(2);
  EXPECT_EQ(Dump(), "xScr{2.|^.}.");
  EXPECT_EQ(CurrentSize, unsigned(SizeSmall));
  EXPECT_EQ(CurrentLine->FirstItem->Size, SizeSmall);
  EXPECT_EQ(Formel->FirstLine->NrOfItems, 3u);
  // And the other way round.
  ASSERT_EQ(InitVurk(), 1);
  Type("y_1");
  Grey(keys::Left, 2);
  F(3);
  EXPECT_EQ(Dump(), "yScr{^.|1.}.");
  EXPECT_EQ(Beeps(), 0u);
  EXPECT_TREE_OK();
}

// With the caret directly before a structure of the builder's own kind (or a
// taken script slot) the builder beeps and changes nothing.
TEST_F(BuilderTest, RefusalsBeepAndChangeNothing) {
  struct Case {
    const char* name;
    std::function<void()> make, build;
  } cases[] = {
      {"superscript taken", SetSuperScriptSize, SetSuperScriptSize},
      {"subscript taken", SetSubScriptSize, SetSubScriptSize},
      {"fraction", [] { SetFraction(1); }, [] { SetFraction(0); }},
      {"root", SetRoot, SetRoot},
      {"limit", CreateLim, CreateLim},
      {"integral", CreateIntegral, CreateIntegral},
      {"sum", [] { CreateSumma(0xE5); }, [] { CreateSumma(0xE5); }},
      {"brackets", [] { CreateParentes(0x28); }, [] { CreateParentes(0x5B); }},
      {"single bracket", [] { CreateParentes(0x28); }, [] { CreateSingleParentes(0x28); }},
      {"line accent", [] { CreateLineAccent(1); }, [] { CreateLineAccent(2); }},
      {"item accent on a structure", [] { SetFraction(1); }, [] { CreateItemAccent(AccentDot); }},
      {"matrix", [] { CreateRowsColumn(2, 2); }, [] { CreateRowsColumn(3, 3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(InitVurk(), 1);
    GetAllFontWidths();
    c.make();
    CursorUp();  // out of the new structure: the caret directly before it
    const std::string before = Dump();
    const unsigned size = CurrentSize, accent = Accent;
    const unsigned long beeps = platform::BeepCount;
    c.build();
    EXPECT_EQ(platform::BeepCount - beeps, 1u);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(CurrentSize, size);
    EXPECT_EQ(Accent, accent);
    EXPECT_TREE_OK();
  }
  EXPECT_TRUE(headless::Boxes.empty());
}

TEST_F(BuilderTest, ItemAccent) {
  // At the end of a line only the pending accent is set.
  CreateItemAccent(AccentDoubleDot);
  EXPECT_EQ(Dump(), "^.");
  EXPECT_EQ(Accent, unsigned(AccentDoubleDot));
  Type("ab");
  EXPECT_EQ(Formel->FirstLine->FirstItem->Accent, unsigned(AccentDoubleDot));
  // Before a character: that character's accent, replacing the old one.
  Grey(keys::Home);
  CreateItemAccent(AccentDot);
  EXPECT_EQ(Formel->FirstLine->FirstItem->Accent, unsigned(AccentDot));
  EXPECT_EQ(Accent, 0u);
  EXPECT_EQ(Beeps(), 0u);
  EXPECT_TREE_OK();
}

// An opening glyph other than ( [ { gives brackets without a closing glyph;
// a code outside the width table is refused.
TEST_F(BuilderTest, BracketGlyphs) {
  CreateParentes(0x3C);
  EXPECT_EQ(CurrentLine->ParentItem->Parentes, 0x3Cu);
  EXPECT_EQ(CurrentLine->ParentItem->Value, 0u);
  const std::string before = Dump();
  CreateParentes(300);
  CreateSingleParentes(-1);
  CreateSumma(0x1000);
  EXPECT_EQ(Dump(), before);
  EXPECT_EQ(Beeps(), 3u);
  EXPECT_TREE_OK();
}

// Out of memory at every allocation of every builder: one box with the right
// title, a sound tree; the fresh item of the first step stays as a
// character with Value 0 and the caret before it, and the size on entry stays
// except for the script builders.
TEST_F(BuilderTest, OutOfMemoryAtEachAllocation) {
  for (const BuilderCase& c : Builders()) {
    const long n = static_cast<long>(c.type == TypeScript ? 1 : c.subs.size());
    for (long k = 1; k <= 2 + 2 * n; ++k) {
      SCOPED_TRACE(testing::Message() << c.name << ", allocation " << k);
      ASSERT_EQ(InitVurk(), 1);
      GetAllFontWidths();
      headless::Boxes.clear();
      fault::FailAllocationAt(k);
      c.build();
      fault::FailAllocationAt(0);
      ASSERT_TREE_OK();
      if (k == 2 + 2 * n) {  // nothing failed
        EXPECT_EQ(Dump(), c.dump);
        EXPECT_TRUE(headless::Boxes.empty());
        continue;
      }
      const char* title = k == 1 || k > 1 + n ? "System Error, Cannot allocate Item" : "System Error, Cannot allocate Line";
      ASSERT_EQ(headless::Boxes.size(), 1u);
      EXPECT_EQ(headless::Boxes[0].title, title);
      EXPECT_EQ(Dump(), k == 1 ? "^." : "^\\x00.");
      // Only the script builders change the size before their records exist.
      EXPECT_EQ(CurrentSize, c.type == TypeScript && k > 1 ? unsigned(SizeSmall) : unsigned(SizeLarge));
      // The formula goes on working.
      Type("a");
      Grey(keys::Left);
      EXPECT_TREE_OK();
    }
  }
}

// At the nesting limit every builder (and the matrix) beeps, counts a depth
// refusal and builds nothing; one level higher each still builds, its new
// sub-lines landing exactly at the limit.
TEST_F(BuilderTest, DepthLimitRefusesEveryBuilder) {
  std::vector<std::pair<const char*, std::function<void()>>> all;
  for (const BuilderCase& c : Builders()) all.push_back({c.name, c.build});
  all.push_back({"matrix", [] { CreateRowsColumn(2, 2); }});
  // Down to one level above the limit, through every kind of structure.
  for (unsigned d = 0; d + 1 < MaxDepth; ++d) all[d % all.size()].second();
  ASSERT_EQ(LineDepth(CurrentLine), MaxDepth - 1);
  EXPECT_EQ(DepthRefusals, 0u);
  EXPECT_TREE_OK();
  const std::string above = Dump();
  for (const auto& [name, build] : all) {
    SCOPED_TRACE(name);
    build();
    EXPECT_EQ(LineDepth(CurrentLine), MaxDepth);
    const std::string before = Dump();
    const unsigned long beeps = platform::BeepCount, refusals = DepthRefusals;
    for (const auto& [other, refused] : all) refused();
    EXPECT_EQ(platform::BeepCount - beeps, all.size());
    EXPECT_EQ(DepthRefusals - refusals, all.size());
    EXPECT_EQ(Dump(), before);
    EXPECT_TREE_OK();
    // Start again one level above the limit.
    ASSERT_EQ(InitVurk(), 1);
    GetAllFontWidths();
    for (unsigned d = 0; d + 1 < MaxDepth; ++d) all[d % all.size()].second();
    ASSERT_EQ(Dump(), above);
  }
  EXPECT_TRUE(headless::Boxes.empty());
}
