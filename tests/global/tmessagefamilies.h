#pragma once
// The case tables of the message families, each kept in its family's test file beside the
// family's own checks; test_message_families.cpp drives every table through the same round
// trips and truncations.
#include "tprotocol_testing.h"

#include <vector>

namespace MessageFamilies {
std::vector<FrameTesting::Case> Contact();
std::vector<FrameTesting::Case> Item();
std::vector<FrameTesting::Case> Media();
std::vector<FrameTesting::Case> Resource();
std::vector<FrameTesting::Case> Session();
}  // namespace MessageFamilies
