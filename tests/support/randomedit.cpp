// The seeded random editing driver (see randomedit.h).
#include "support/randomedit.h"

#include <iterator>

#include "display/Globals.h"
#include "editor/Commands.h"
#include "editor/Cursor.h"
#include "editor/Matrix.h"
#include "editor/Process.h"

namespace randomedit {

// Every choice is drawn from rng and none depends on the editor's state, so a seed gives the same
// sequence of events again. Adding, removing or reordering a draw changes all later events for
// that seed. Cases sharing a branch set its weight: typed characters get 5 of 20 events.
void Event(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  static const uint8_t grey[] = {0x47, 0x48, 0x4B, 0x4D, 0x4F, 0x50, 0x53, 0x49, 0x52};
  static const char typed[] = "abcxyz0123+-=() []{}_^\t\r\b\b\b";
  switch (pick(20)) {
    case 0: case 1: case 2: case 3: case 4:
      // The - 1 leaves out the terminating zero. Backspace stands three times among the 27
      // characters, so it comes up three times as often as any other.
      ProcessKeyboard(static_cast<uint8_t>(typed[pick(sizeof typed - 1)]), 0, 0);
      break;
    case 5: case 6: case 7:
      ProcessKeyboard(0xE0, grey[pick(std::size(grey))], 0);
      break;
    case 8:  // F2 .. F8 and F10 (F1 and F9 reach the window layer)
      ProcessKeyboard(0, static_cast<uint8_t>(0x3C + pick(8)), 0);
      break;
    case 9:
      ProcessKeyboard(static_cast<uint8_t>(pick(30)), 0, 1 + pick(4));
      break;
    case 10:
      ProcessKeyboard(static_cast<uint8_t>(pick(256)), 0, 0);
      break;
    case 11:
      ProcessKeyboard(static_cast<uint8_t>(pick(256)), static_cast<uint8_t>(pick(256)), 0);
      break;
    case 12: {
      static void (*const builders[])() = {SetSuperScriptSize, SetSubScriptSize, SetRoot, CreateIntegral, CreateLim};
      builders[pick(std::size(builders))]();
      break;
    }
    case 13:
      switch (pick(6)) {
        case 0: SetFraction(static_cast<uint8_t>(pick(2))); break;
        case 1: CreateLineAccent(1 + pick(4)); break;
        // Item accents take the numbers 5 and 6, line accents 1 to 4.
        case 2: CreateItemAccent(5 + pick(2)); break;
        case 3: CreateParentes("([{<"[pick(4)]); break;
        case 4: CreateSingleParentes("([{"[pick(3)]); break;
        case 5: CreateSumma(pick(2) ? 0xE5 : 0xD5); break;
      }
      break;
    case 14:
      // Only one in four of these events builds a matrix, 1 in 80 overall. Rows and columns run
      // from 0 to 11, so zero sizes are tried too.
      if (pick(4) == 0) CreateRowsColumn(static_cast<unsigned>(pick(12)), static_cast<unsigned>(pick(12)));
      break;
    case 15:
      if (pick(2)) CTRLCursorHome(); else CTRLCursorEnd();
      // Drawn separately from the jump above, so the key may send the cursor to the other end.
      ProcessKeyboard(0xE0, pick(2) ? 0x77 : 0x75, 0);
      break;
    case 16:
      FindCursorPos(static_cast<unsigned>(pick(700)), static_cast<unsigned>(pick(520)));
      PlaceCursor();
      break;
    case 17:
      // Changes only the state that later events work with; the same goes for the two cases below.
      CurrentFont = static_cast<unsigned>(pick(5));
      break;
    case 18:
      CurrentSize = static_cast<unsigned>(pick(4));
      break;
    case 19:
      Paren = static_cast<unsigned>(pick(2));
      break;
  }
}

}  // namespace randomedit
