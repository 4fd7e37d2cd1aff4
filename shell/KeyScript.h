// The batch converter's key-script reader (see KeyScript.cpp).
#pragma once

#include <functional>
#include <string>
#include <vector>

// One replayed step: a key through ProcessKeyboard, a builder, a click.
using KeyAction = std::function<void()>;

// Decodes UTF-8 into Latin-1 bytes (characters above U+00FF cannot be typed);
// false with the one-line error for `what` ("invalid UTF-8 in --markup", ...).
bool Latin1(const std::string& utf8, const char* what, std::string* result, std::string* error);

// Set once a script read holds <undo> or <redo>: the run then records its
// steps in the undo history.
extern bool KeyScriptUsesHistory;

// A whole --keys script into actions appended to out; false with the one-line
// error ("unknown token <Esc> in --keys", ...) at the first bad token, with
// out then holding the actions read before it.
bool ReadKeyScript(const std::string& utf8, std::vector<KeyAction>& out, std::string* error);
