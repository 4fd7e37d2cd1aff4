// Signs typed beyond the keyboard's bytes, and the backslash commands.
//
// TypeCodePoint inserts a Unicode character that arrives from the keyboard or
// an input method (the main dialog, the batch converter's key scripts). The
// command entry is what typing "\" in the equation window starts: a command
// name typed letter by letter, with the list of the commands that begin with
// it, and a key that inserts the chosen sign or builds the chosen structure.
// The main dialog feeds it keys and shows its list; the key scripts run
// commands by name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct SymbolEntry;

// A typed character. Latin-1 goes the keyboard's byte path (ProcessKeyboard);
// a sign the five faces have is inserted in its face and code (π as the
// symbol face's p); any other printable character as a FontUnicode item. A
// control character, a code point no character is assigned to, a surrogate
// or a value beyond Unicode beeps and changes nothing. False when refused.
bool TypeCodePoint(char32_t cp);
// Whether TypeCodePoint takes a code point above 0xFF.
bool TypableCodePoint(char32_t cp);

// One command the backslash list offers.
struct TypedCommand {
  std::string_view name;    // without the backslash
  const SymbolEntry* sign;  // the sign it inserts; null for a structure
  const char* what;         // its readable name
};
// The commands whose names begin with prefix: the one named prefix itself
// first, then the others by name. A structure hides a sign of the same name.
std::vector<TypedCommand> MatchCommands(std::string_view prefix);
// Inserts the sign or builds the structure the command names, as the list
// does; false, with nothing changed, when there is no such command.
bool RunCommand(std::string_view name);
// What the "matrix" command does: the shell's size dialog; without one a
// matrix of two rows and two columns.
extern void (*MatrixCommandHook)();

// The command being typed.
struct CommandEntryState {
  bool open = false;
  std::string name;                   // typed so far, without the backslash
  std::vector<TypedCommand> matches;  // MatchCommands(name)
  size_t selected = 0;                // the match Space, Tab or Enter takes
};
extern CommandEntryState CommandEntry;

// A key for the command entry, as the PC keyboard pair of ProcessKeyboard
// (key1, key2). "\" opens the entry; while it is open:
// - a letter extends the name (a letter no command follows beeps);
// - Backspace takes back the last letter, or with none the entry itself;
// - Up and Down move the choice through the list;
// - Space, Tab or Enter run the chosen command (no match: beep);
// - Escape closes it and leaves the formula as it was;
// - "\" with no name typed yet inserts a backslash, as do Space, Tab and
//   Enter then; after a name it runs the chosen command and opens a new entry;
// - another character with no name yet runs the one-character command of
//   that name ("\{", "\|"), or beeps;
// - another character after a name runs the chosen command and is then
//   typed as usual (false returned: the caller passes the key on);
// - any other key closes the entry and is passed on.
// True when the entry took the key.
bool CommandEntryKey(uint8_t key1, uint8_t key2);
// The entry closed without inserting anything (a click, a window change).
void CloseCommandEntry();
// What Space does: the chosen command run (a backslash with no name typed)
// and the entry closed; false, with a beep and the entry still open, when no
// command matches.
bool AcceptCommandEntry();
