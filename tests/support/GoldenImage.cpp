/*
 * Checks a rendered frame against a stored PNG in three stages: the golden must load, the sizes
 * must match, and few enough pixels may differ. A failure at any of these stages also saves the
 * frame under the build directory and names that file in the message. In update mode the frame
 * replaces the golden and nothing is compared.
 */
#include "GoldenImage.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Velm::Testing {

namespace {
// A variable that is set but empty counts as unset, so the paths below never start from an empty
// root.
std::string envOr(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}
} // namespace

::testing::AssertionResult matchesGoldenIn(const std::string& goldenDir, const Platform::Image& actual,
                                           const std::string& name, int tolerance, double maxFraction) {
    const std::string expectedPath = envOr("VELM_SOURCE_DIR", VELM_SOURCE_DIR) + "/" + goldenDir + "/" + name + ".png";
    const std::string outDir = envOr("VELM_BINARY_DIR", VELM_BINARY_DIR) + "/golden-out";
    const std::string actualPath = outDir + "/" + name + ".png";
    // This comes before the update branch, so an empty frame can't overwrite a good golden.
    if (!actual.isValid()) {
        return ::testing::AssertionFailure() << "rendered image is empty";
    }
    const char* update = std::getenv("VELM_UPDATE_GOLDENS");
    // Only the exact value 1 turns updating on; 0 or any other text still compares.
    if (update && std::strcmp(update, "1") == 0) {
        if (!actual.saveToFile(expectedPath)) {
            return ::testing::AssertionFailure() << "could not write " << expectedPath;
        }
        return ::testing::AssertionSuccess() << "golden rewritten";
    }
    Platform::Image expected;
    if (!expected.initWithImageFile(expectedPath)) {
        ::mkdir(outDir.c_str(), 0755);
        actual.saveToFile(actualPath);
        return ::testing::AssertionFailure() << "no golden " << expectedPath << " (actual written to " << actualPath
                                             << "; VELM_UPDATE_GOLDENS=1 creates it)";
    }
    // The pixel loop indexes both buffers by the size of the actual one, so unequal sizes have to
    // be turned away first.
    if (expected.getWidth() != actual.getWidth() || expected.getHeight() != actual.getHeight()) {
        ::mkdir(outDir.c_str(), 0755);
        actual.saveToFile(actualPath);
        return ::testing::AssertionFailure()
               << "size " << actual.getWidth() << "x" << actual.getHeight() << " differs from golden "
               << expected.getWidth() << "x" << expected.getHeight() << "; actual in " << actualPath;
    }
    std::size_t different = 0;
    int worst = 0;
    const auto& a = actual.getData();
    const auto& e = expected.getData();
    for (std::size_t i = 0; i < a.size(); i += 4) {
        int d = 0;
        for (int c = 0; c < 4; ++c) {
            // A pixel is judged by its worst channel, alpha included, so it counts once however
            // many channels differ. With a tolerance of 40, a difference of 40 passes and 41
            // counts.
            d = std::max(d, std::abs(int(a[i + c]) - int(e[i + c])));
        }
        worst = std::max(worst, d);
        if (d > tolerance) {
            ++different;
        }
    }
    const double fraction = double(different) / double(a.size() / 4);
    // The limit itself still passes: at 0.002, a frame of 100x100 may have 20 differing pixels,
    // and the 21st fails it.
    if (fraction > maxFraction) {
        ::mkdir(outDir.c_str(), 0755);
        actual.saveToFile(actualPath);
        return ::testing::AssertionFailure()
               << name << ": " << different << " pixels (" << fraction * 100 << "%) differ by more than " << tolerance
               << " (worst " << worst << "); actual in " << actualPath;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult matchesGolden(const Platform::Image& actual, const std::string& name, int tolerance,
                                         double maxFraction) {
    return matchesGoldenIn("tests/platform/golden", actual, name, tolerance, maxFraction);
}

} // namespace Velm::Testing
