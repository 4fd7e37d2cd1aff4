// The formula file format (".vurk"): a JSON text that holds everything the
// formula tree holds and nothing the layout computes. The editor's Save and
// Load, the batch converter's --save and --load, the formula carried inside
// the exports and the clipboard fragment all go through these functions. They
// only build or read detached trees: no editing state, no window calls.
//
// Shape (version 1):
//
//   {"format": "vurk2", "version": 1,
//    "style": "math",                          the typesetting style; absent: classic
//    "lines": [ LINE, ... ]}                   top-level lines, in order
//
//   LINE = {"items": [ ITEM, ... ],            the items before the end item
//           "end": {"type": "none" | "char", "font": F, "size": S}}
//          The end item may carry "zeroHeight": true: the end item of a line
//          made by Enter, which has no height and is never hit by a click.
//
//   ITEM = {"type": NAME, "font": F, "size": S, "value": V, "accent": A,
//           "parentes": P, "color": C, ...sub-lines}
//          "color" (version 2) is present only on an item of its own colour:
//          0xRRGGBB as a number.
//          NAME    type code  sub-lines
//          char        2      none
//          integral    3      "ptr1" lower limit, "ptr2" upper limit, "ptr3" integrand
//          operator    5      "ptr1", "ptr2" limits, "ptr3" body (value: the glyph)
//          fraction    4      "ptr1" numerator, "ptr2" denominator (parentes 1: bar)
//          limit       6      "ptr1" limit, "ptr2" expression
//          matrix      7      "cells": [ LINE, ... ], value rows, parentes columns,
//                             accent the alignment (0 left, 1 aligned, 2 centred,
//                             3 eqnarray),
//                             the cells in their chain order (column by column)
//          script     16      "ptr1" superscript and/or "ptr2" subscript
//                             (version 2: on an integral, an operator or a
//                             script, accent 1 limits above and below, 2 at
//                             the side, as \\limits and \\nolimits chose)
//          root       32      "ptr1" index, "ptr2" radicand
//          lineAccent 64      "ptr1" (accent 1 arrow, 2 bar, 3 hat, 4 check, 7 tilde,
//                             8 wide tilde, 9 breve, 10 acute, 11 grave, 12 ring,
//                             13 left arrow, 14 left-right arrow, 15 underline;
//                             version 2: 16 overbrace and 17 underbrace, with
//                             "ptr2" their label, 18 frame, 19 phantom,
//                             20 horizontal phantom, 21 vertical phantom)
//          brackets  128      "ptr3" (parentes opening glyph, value closing glyph
//                             ')' ']' '|' '}' or 0; in font 5 both are code
//                             points of bracket signs, 0 for a side without one)
//
// Example, x squared on one line:
//   {"format":"vurk2","version":1,"lines":[{"items":[
//     {"type":"char","font":0,"size":0,"value":120,"accent":0,"parentes":0},
//     {"type":"script","font":0,"size":0,"value":0,"accent":0,"parentes":0,
//      "ptr1":{"items":[{"type":"char","font":0,"size":2,"value":50,"accent":0,"parentes":0}],
//              "end":{"type":"none","font":0,"size":2}}}],
//    "end":{"type":"none","font":0,"size":0}}]}
//
// Not stored: positions, widths and heights (the layout recomputes them; an
// end item's height is its size's height at the current resolution), the
// caret, and the editing state.
//
// Reading is strict: a text that is not JSON, not this format, has a field of
// the wrong kind, a code out of range, a structure without the sub-lines its
// type needs, a matrix beyond 50 x 50, nesting deeper than MaxDepth, more than
// MaxFileItems items or more than MaxFileBytes bytes is refused with one
// message saying what is wrong and where ("lines[0].items[2].font: 9 is not a
// font code (0 to 4)"), and nothing is built. Fields this version does not
// know (a newer writer's) are skipped with a warning, as is a newer version.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "formula/Formula.h"

// The newest format version: 2 adds characters and brackets of font
// FontUnicode (code points), matrices beyond 10 x 10, the matrix alignments
// MatrixCentred and MatrixEqnarray, the items' colours, the line accents 16
// to 21, the mark of a letter set upright on purpose ("upright": true) and
// the size of a fence of fixed size ("big": 1 to 4). A
// formula without them is written as version 1, as before, so that older
// readers and existing files keep their bytes.
constexpr int FileFormatVersion = 2;
constexpr int FileFormatVersion1 = 1;
// The limits against hostile input are the items and the nesting; the bytes
// only bound what is read into memory, far above the text of MaxFileItems
// items at any depth the editor reaches in practice. Save and every export
// that carries the formula refuse a formula beyond either limit
// (FileLimitError), so that every file written loads.
constexpr size_t MaxFileBytes = 256u << 20;  // larger files are refused unread
constexpr unsigned MaxFileItems = 100000;  // items and end items together

// Why the formula cannot be stored in a file that loads again ("" when it
// can): more than MaxFileItems items, or a text of `textBytes` beyond
// MaxFileBytes.
std::string FileLimitError(const FormelStruct& formel, size_t textBytes);

// What kind of text a reader refused, for callers that treat other texts
// their own way (a paste types a text that is no JSON or not this format).
enum class FileRefusal {
  None,
  NotJson,      // not a JSON text at all
  OtherFormat,  // JSON, but not this format
  Damaged,      // this format, with something wrong or beyond the limits
  NoMemory,
};

// The whole formula as a .vurk text (indented, ending in a newline); compact
// gives one line without blanks, for embedding.
std::string FormulaToJson(const FormelStruct& formel, bool compact = false);

// Builds a fresh tree from a .vurk text into *out (which must be empty; it is
// left empty on failure). `heights` (four size heights, or null for 0) gives
// the end items their height. On failure *error says what is wrong; warnings
// (may be null) receive what was skipped.
// refusal (may be null) receives the kind of a refusal.
bool FormulaFromJson(const std::string& text, FormelStruct* out, std::string* error,
                     std::vector<std::string>* warnings, const unsigned char* heights = nullptr,
                     FileRefusal* refusal = nullptr);

// A run of items of one line, from `first` up to but not including `stop`
// (null: to the end item, which is never part of a fragment):
//   {"format": "vurk2-fragment", "version": 1, "items": [ ITEM, ... ]}
std::string FragmentToJson(const ItemStruct* first, const ItemStruct* stop);

// Builds the items of a fragment text as a detached chain *first .. *last
// (*count items; all null and 0 for an empty fragment) whose sub-lines already
// name `holder` as the line holding them; the caller links the chain into
// `holder`. Nesting counts from holder's depth. Released with ReleaseItem.
bool FragmentFromJson(const std::string& text, LineStruct* holder, ItemStruct** first, ItemStruct** last,
                      unsigned* count, std::string* error, std::vector<std::string>* warnings,
                      const unsigned char* heights = nullptr, FileRefusal* refusal = nullptr);

// Base64 (RFC 4648, with padding) for the formula carried inside exports.
std::string Base64Encode(const std::string& bytes);
// Decodes base64, skipping blanks and line ends; false on any other character
// or a bad length.
bool Base64Decode(const std::string& text, std::string* bytes);
