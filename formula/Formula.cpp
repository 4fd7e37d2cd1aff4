// The formula tree's records: the allocator, which every builder, the
// interpreter and the macro replay use (it asks the fault injector once per
// allocation so that tests can make any allocation fail), and the release of
// items, lines and whole formulas.
#include "formula/Formula.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/fault.h"
#include "platform/pmwin.h"

FormelStruct Formular = {nullptr, 0};
FormelStruct* Formel = &Formular;

namespace {
const char* const NoMemoryText = "Not Enough Memory to Proceed";

#if defined(__SANITIZE_ADDRESS__)
#define VURK2_RECORDS_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VURK2_RECORDS_FROM_HEAP 1
#endif
#endif

// Records of one kind handed out from blocks of 512: a long replay makes tens
// of thousands of them, and the general heap spent a fifth of the replay's
// time on them. A released record goes onto a free list and is reused first
// (it is likely still in the cache); otherwise records are cut from the blocks
// in address order, and once no record of the kind is alive (a new formula, a
// load) the cutting starts again at the first block, so a formula built anew
// lies in memory in the order it is built and walked. A record's memory is
// reused only for a record of the same kind. The blocks stay for the life of
// the process (the pool is never destroyed, so a release during exit still
// finds it). The sanitizer build takes every record from the heap, so that the
// address checker sees each one's life.
template <class T>
class RecordPool {
 public:
  void* Take() noexcept {
#ifdef VURK2_RECORDS_FROM_HEAP
    return std::malloc(sizeof(T));
#else
    Slot* slot = free_;
    if (slot) {
      free_ = slot->next;
    } else {
      if (!cut_ || used_ == BlockRecords) {
        Block* next = cut_ ? cut_->next : first_;
        if (!next) next = Grow();
        if (!next) return nullptr;
        cut_ = next;
        used_ = 0;
      }
      slot = &cut_->slots[used_++];
    }
    ++live_;
    return slot;
#endif
  }

  void Give(void* p) noexcept {
#ifdef VURK2_RECORDS_FROM_HEAP
    std::free(p);
#else
    if (!p) return;
    Slot* slot = static_cast<Slot*>(p);
    slot->next = free_;
    free_ = slot;
    if (--live_ == 0) {  // every record is back: cut from the first block again
      free_ = nullptr;
      cut_ = nullptr;
      used_ = 0;
    }
#endif
  }

 private:
  union Slot {
    Slot* next;
    alignas(T) unsigned char bytes[sizeof(T)];
  };
  static constexpr std::size_t BlockRecords = 512;
  struct Block {
    Block* next;
    Slot slots[BlockRecords];
  };

  // A new block at the end of the chain.
  Block* Grow() noexcept {
    Block* block = static_cast<Block*>(std::malloc(sizeof(Block)));
    if (!block) return nullptr;
    block->next = nullptr;
    if (last_) last_->next = block; else first_ = block;
    last_ = block;
    return block;
  }

  Slot* free_ = nullptr;
  Block* first_ = nullptr;
  Block* last_ = nullptr;
  Block* cut_ = nullptr;  // the block records are cut from, used_ of them so far
  std::size_t used_ = 0;
  std::size_t live_ = 0;
};

// The pool of one record kind (made on first use, never destroyed).
template <class T>
RecordPool<T>& PoolOf() {
  static auto* pool = new RecordPool<T>;
  return *pool;
}

template <class T>
void* TakeRecord(std::size_t size) noexcept {
  return size == sizeof(T) ? PoolOf<T>().Take() : nullptr;
}

// The throwing form, for callers outside the core that use plain new.
template <class T>
void* TakeRecordOrThrow(std::size_t size) {
  void* p = TakeRecord<T>(size);
  if (!p) throw std::bad_alloc();
  return p;
}
}  // namespace

void* ItemStruct::operator new(std::size_t size, const std::nothrow_t&) noexcept { return TakeRecord<ItemStruct>(size); }
void* ItemStruct::operator new(std::size_t size) { return TakeRecordOrThrow<ItemStruct>(size); }
void ItemStruct::operator delete(void* p) noexcept { PoolOf<ItemStruct>().Give(p); }

void* LineStruct::operator new(std::size_t size, const std::nothrow_t&) noexcept { return TakeRecord<LineStruct>(size); }
void* LineStruct::operator new(std::size_t size) { return TakeRecordOrThrow<LineStruct>(size); }
void LineStruct::operator delete(void* p) noexcept { PoolOf<LineStruct>().Give(p); }

void ItemAllocError() {
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, NoMemoryText, "System Error, Cannot allocate Item", 0,
                MB_OK | MB_ERROR | MB_MOVEABLE);
}

void LineAllocError() {
  WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, NoMemoryText, "System Error, Cannot allocate Line", 0,
                MB_OK | MB_ERROR | MB_MOVEABLE);
}

ItemStruct* NewItemQuiet() {
  if (fault::AllocationFails()) return nullptr;
  return new (std::nothrow) ItemStruct{};
}

LineStruct* NewLineQuiet() {
  if (fault::AllocationFails()) return nullptr;
  return new (std::nothrow) LineStruct{};
}

ItemStruct* NewItem() {
  ItemStruct* item = NewItemQuiet();
  if (!item) ItemAllocError();
  return item;
}

LineStruct* NewLine() {
  LineStruct* line = NewLineQuiet();
  if (!line) LineAllocError();
  return line;
}

namespace {
// Release walks the tree without recursion, whatever its depth: lines still to
// be released wait in a work list chained through their own NextLine fields
// (each is dropped anyway, and no line is reached twice).

// Puts a line (and for a matrix its whole cell chain) on the work list.
void Push(LineStruct* first, LineStruct*& work) {
  if (!first) return;
  LineStruct* last = first;
  while (last->NextLine) last = last->NextLine;
  last->NextLine = work;
  work = first;
}

// An item owns its sub-lines; a matrix owns its whole cell chain (ItemPtr2 is
// the chain's last cell, reached through the chain, so it is not pushed again).
void PushSubLines(ItemStruct* item, LineStruct*& work) {
  if (item->Type == TypeMatrix) {
    Push(item->ItemPtr1, work);
  } else {
    if (item->ItemPtr1) item->ItemPtr1->NextLine = nullptr;
    if (item->ItemPtr2) item->ItemPtr2->NextLine = nullptr;
    Push(item->ItemPtr1, work);
    Push(item->ItemPtr2, work);
  }
  if (item->ItemPtr3) item->ItemPtr3->NextLine = nullptr;
  Push(item->ItemPtr3, work);
}

// Releases every line on the work list with all its items.
void ReleaseWork(LineStruct* work) {
  while (work) {
    LineStruct* line = work;
    work = line->NextLine;
    ItemStruct* item = line->FirstItem;
    while (item) {
      ItemStruct* next = item->NextItem;
      PushSubLines(item, work);
      delete item;
      item = next;
    }
    delete line;
  }
}
}  // namespace

void ReleaseItem(ItemStruct* item) {
  if (!item) return;
  LineStruct* work = nullptr;
  PushSubLines(item, work);
  delete item;
  ReleaseWork(work);
}

// A line owns its items, the end item included; its NextLine is not followed.
void ReleaseLine(LineStruct* line) {
  if (!line) return;
  line->NextLine = nullptr;
  ReleaseWork(line);
}

void ReleaseFormel(FormelStruct* formel) {
  LineStruct* line = formel->FirstLine;
  while (line) {
    LineStruct* next = line->NextLine;
    ReleaseLine(line);
    line = next;
  }
  *formel = {nullptr, 0};
}


void AppendItem(LineStruct* line, ItemStruct** last, ItemStruct* item) {
  item->PrevItem = *last;
  if (*last)
    (*last)->NextItem = item;
  else
    line->FirstItem = item;
  *last = item;
}

void LinkCell(ItemStruct* matrix, LineStruct* holder, LineStruct* prev, LineStruct* cell) {
  cell->ParentMLine = holder;
  cell->ParentMItem = matrix;
  if (prev) {
    ItemStruct* end = prev->FirstItem;
    while (end->NextItem) end = end->NextItem;
    cell->PrevLine = prev;
    cell->ParentItem = end;
    prev->NextLine = cell;
  } else {
    cell->PrevLine = holder;
    cell->ParentItem = matrix;
    matrix->ItemPtr1 = cell;
  }
}

// A cell's depth counts from the line holding its matrix; any other sub-line's
// from the line holding its parent item.
unsigned LineDepth(const LineStruct* line) {
  unsigned depth = 0;
  while (line) {
    const LineStruct* above = line->ParentMItem ? line->ParentMLine : (line->ParentItem ? line->PrevLine : nullptr);
    if (!above) break;
    ++depth;
    line = above;
  }
  return depth;
}
