#pragma once
// Compares a rendered frame with a stored PNG kept next to the test that draws it
// (tests/<layer>/golden/). VELM_UPDATE_GOLDENS=1 rewrites the stored PNG instead.
// A differing frame is written to <build>/golden-out/<name>.png for inspection.
#include <gtest/gtest.h>

#include <string>

#include "platform/Image.h"

namespace Velm::Testing {

// Pixels whose channels differ by more than `channelTolerance` count as
// different; at most `maxDifferentFraction` of them may.
// goldenDir is relative to the source tree, e.g. "tests/mapview/golden".
::testing::AssertionResult matchesGoldenIn(const std::string& goldenDir, const Platform::Image& actual,
                                           const std::string& name, int channelTolerance = 40,
                                           double maxDifferentFraction = 0.002);
// The platform layer's goldens, tests/platform/golden/.
::testing::AssertionResult matchesGolden(const Platform::Image& actual, const std::string& name,
                                         int channelTolerance = 40, double maxDifferentFraction = 0.002);

} // namespace Velm::Testing
