// The seeded random editing driver: one random key event, palette symbol,
// builder call, cursor move or click per call, as a user might make them. The
// random editing test runs it with the tree checker after every event; the
// file format tests save and load the trees it grows.
#pragma once

#include <random>

namespace randomedit {
void Event(std::mt19937& rng);
}  // namespace randomedit
