// The tree checker: walks the whole formula from Formel and checks every
// invariant of the formula tree and of the cursor. Tests run it after each
// editing step.
#pragma once

#include <string>

namespace treecheck {
// "" when the formula and the cursor are sound, else the first violation found.
std::string Check();
}  // namespace treecheck

#define EXPECT_TREE_OK() EXPECT_EQ(treecheck::Check(), "")
#define ASSERT_TREE_OK() ASSERT_EQ(treecheck::Check(), "")
