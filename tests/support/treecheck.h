// The tree checker: walks the whole formula from Formel and checks every
// invariant of the formula tree and of the cursor. Tests run it after each
// editing step.
#pragma once

#include <cstddef>
#include <string>

namespace treecheck {
// "" when the formula and the cursor are sound, else the first violation found.
std::string Check();
// The number of lines and items the last Check walked.
size_t Records();

// A compact picture of the formula for comparisons: characters as themselves
// (\xNN outside printable ASCII, Greek-font characters after a '~'), the end
// item as '.' (TypeNone) or ',' (TypeChar with Value 0), structures as
// Name{sub1|sub2|sub3} with '-' for a missing sub-line (Int, Frac, Sum, Lim,
// Mat, Scr, Root; Acc and Par show only their one line), matrix cells as Mat{cell0|cell1|...}, '^' before
// CurrentItem, and '/' between top-level lines.
// Example: the worked example "xScr{2.|-}+Frac{1,|2^,}.".
std::string Dump();

// Every field of every line and item of the formula in document order (the
// links as the shape of the text), without the cursor: two trees with the
// same Fields are the same formula with the same layout.
std::string Fields();
}  // namespace treecheck

#define EXPECT_TREE_OK() EXPECT_EQ(treecheck::Check(), "")
#define ASSERT_TREE_OK() ASSERT_EQ(treecheck::Check(), "")
