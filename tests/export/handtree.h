// Formula trees built by hand for the export tests, with the geometry the
// writers read set directly (no layout needed), and a capture of what a
// writer sends to the shared output stream.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "editor/structs.h"
#include "export/WriteEPS.h"

namespace handtree {

// Owns every record it makes; the records are freed with it.
class Arena {
 public:
  ~Arena() {
    for (auto* i : items_) delete i;
    for (auto* l : lines_) delete l;
  }
  ItemStruct* Item(unsigned type, unsigned value = 0, unsigned font = FontNormal, int size = SizeLarge) {
    auto* i = new ItemStruct{};
    i->Type = type;
    i->Value = value;
    i->Font = font;
    i->Size = size;
    items_.push_back(i);
    return i;
  }
  ItemStruct* Char(unsigned value, unsigned font = FontNormal, int size = SizeLarge, int xpos = 0) {
    auto* i = Item(TypeChar, value, font, size);
    i->Xpos = xpos;
    return i;
  }
  // A structure item of a type with up to three sub-lines and its codes.
  ItemStruct* Structure(unsigned type, LineStruct* p1, LineStruct* p2 = nullptr, LineStruct* p3 = nullptr,
                        unsigned value = 0, unsigned parentes = 0, unsigned accent = 0) {
    ItemStruct* i = Item(type, value);
    i->ItemPtr1 = p1;
    i->ItemPtr2 = p2;
    i->ItemPtr3 = p3;
    i->Parentes = parentes;
    i->Accent = accent;
    return i;
  }
  // A line of the given items followed by an end item (TypeNone, or TypeChar
  // with code 0 as the builders make for fraction, root and limit lines and
  // matrix cells).
  LineStruct* Line(std::initializer_list<ItemStruct*> items, bool charEnd = false, int xpos = 0, int ypos = 0) {
    auto* l = new LineStruct{};
    lines_.push_back(l);
    std::vector<ItemStruct*> all(items);
    all.push_back(charEnd ? Item(TypeChar, 0) : Item(TypeNone));
    for (size_t k = 0; k < all.size(); k++) {
      all[k]->PrevItem = k ? all[k - 1] : nullptr;
      all[k]->NextItem = k + 1 < all.size() ? all[k + 1] : nullptr;
      for (LineStruct* sub : {all[k]->ItemPtr1, all[k]->ItemPtr2, all[k]->ItemPtr3})
        if (sub && !sub->ParentItem) {
          sub->ParentItem = all[k];
          sub->PrevLine = l;
        }
    }
    l->FirstItem = all.front();
    l->NrOfItems = (unsigned)all.size();
    l->Xpos = xpos;
    l->Ypos = ypos;
    return l;
  }
  // Makes Formular hold these top-level lines.
  void SetFormula(std::initializer_list<LineStruct*> lines) {
    std::vector<LineStruct*> all(lines);
    for (size_t k = 0; k < all.size(); k++) {
      all[k]->PrevLine = k ? all[k - 1] : nullptr;
      all[k]->NextLine = k + 1 < all.size() ? all[k + 1] : nullptr;
    }
    Formular.FirstLine = all.front();
    Formular.NrOfLines = (unsigned)all.size();
    Formel = &Formular;
  }

 private:
  std::vector<ItemStruct*> items_;
  std::vector<LineStruct*> lines_;
};

// A writer's stream into memory; Text() is what was written.
using Capture = MemoryStream;

}  // namespace handtree
