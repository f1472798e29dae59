/*
 * Checks that getFontSize edits the caller's string in place until it fits a maximum height, and
 * returns the size of what is left. Each test passes a copy, then compares the edited text and the
 * returned size with the input and the limit. Labels built directly with the same font and size
 * serve as an independent measure. The two string helpers support the shortening tests, where the
 * result must be a prefix plus three dots.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Label.h"
#include "platform/Stage.h"
#include "util/MeasurementHelper.h"

using Velm::Platform::Label;
using Velm::Platform::Size;
using Velm::Util::MeasurementHelper;

namespace {

// Walks the string one sequence at a time: the lead byte gives the length, and every following
// byte must have the form 10xxxxxx. An empty string passes.
bool validUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The top bits of the lead byte choose the length: 0xC3 >> 5 is 6, so 2 bytes; 0xE5 >> 4
        // is 14, so 3. A continuation byte in lead position matches no case and gives 0.
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // The length test catches a sequence cut off at the end and keeps the loop below inside
        // the string.
        if (n == 0 || i + n > s.size()) {
            return false;
        }
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += n;
    }
    return true;
}

bool endsWith(const std::string& s, const std::string& tail) {
    // The size test must come first: with a shorter s the unsigned subtraction would wrap and
    // compare would throw.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(GetFontSize, TextThatFitsIsUnchangedOnOneLineOrWrapped) {
    const struct {
        std::string text;
        float wrap;
        float first;
    } table[] = {
        {"Gate 62", 1000, 0}, // one line
        {"Departure Immigration Hall", 100, 0}, // a first width of 0 never wraps
        {"Departure Immigration Hall East", 1000, 60}, // too tall at the first width, fits wrapped
        {"", 1000, 0},
    };
    for (const auto& row : table) {
        // The call may rewrite its argument, so it gets a copy and row.text stays as the expected
        // value.
        std::string text = row.text;
        const Size size = MeasurementHelper::getFontSize(text, "HelveticaNeue-Bold", 12, row.wrap, row.first, 32);
        EXPECT_EQ(text, row.text);
        EXPECT_LE(size.height, 32.0f) << row.text;
        auto reference = Label::createWithSystemFont(row.text, "HelveticaNeue-Bold", 12);
        // Only unwrapped rows must have the full one-line width; the row with a first width of 60
        // may come back narrower.
        if (row.first == 0 && !row.text.empty()) {
            EXPECT_FLOAT_EQ(size.width, reference->getContentSize().width) << "real text width, one line";
        }
    }
    // The wrapped case really needed the second step: with the first width it is too tall.
    auto narrow = Label::createWithSystemFont("Departure Immigration Hall East", "HelveticaNeue-Bold", 12, Size(60, 0));
    EXPECT_GT(narrow->getContentSize().height, 32.0f);
}

TEST(GetFontSize, LongTextIsShortenedToFitAndEndsInAnEllipsis) {
    const std::string original =
        "Please proceed to the departure immigration hall on level seven and follow the signs to the gates";
    std::string text = original;
    const Size size = MeasurementHelper::getFontSize(text, "HelveticaNeue-Bold", 16, 120, 120, 32);
    // Stops the test here on failure, because the prefix cut below means something only if the
    // last three bytes are the dots.
    ASSERT_TRUE(endsWith(text, "..."));
    const std::string kept = text.substr(0, text.size() - 3);
    EXPECT_EQ(original.compare(0, kept.size(), kept), 0) << "a prefix of the original";
    EXPECT_LT(kept.size(), original.size());
    EXPECT_LE(size.height, 32.0f);
    // The result is the longest that fits: one more character would not.
    auto longer = Label::createWithSystemFont(original.substr(0, kept.size() + 1) + "...", "HelveticaNeue-Bold", 16,
                                              Size(120, 0));
    // The text is ASCII, so one more byte is one more character.
    EXPECT_GT(longer->getContentSize().height, 32.0f);
}

TEST(GetFontSize, ShorteningNeverSplitsAUtf8Sequence) {
    // Each Chinese character takes 3 bytes, so two of every three byte offsets fall inside one.
    // The French text mixes lengths of 1, 2 (é) and 3 (the dash).
    const std::string words[] = {"出境大堂及登機閘口方向請沿指示前往第七層",
                                 "Café à l'aéroport — près des portes d'embarquement"};
    for (const auto& original : words) {
        std::string repeated = original + original + original;
        std::string text = repeated;
        const Size size = MeasurementHelper::getFontSize(text, "Arial", 16, 80, 80, 32);
        EXPECT_TRUE(endsWith(text, "...")) << original;
        EXPECT_TRUE(validUtf8(text)) << text;
        EXPECT_EQ(repeated.compare(0, text.size() - 3, text.substr(0, text.size() - 3)), 0);
        EXPECT_LE(size.height, 32.0f);
    }
}

TEST(GetFontSize, WhenEvenTheEllipsisIsTooTallItStopsAtTheEllipsis) {
    // No text fits a height of zero or less, so shortening has to end because nothing is left to
    // remove, not because the text fits.
    const float maxHeights[] = {4.0f, 0.0f, -1.0f};
    for (float maxHeight : maxHeights) {
        std::string text = "Gate 62";
        const Size size = MeasurementHelper::getFontSize(text, "Arial", 12, 1000, 0, maxHeight);
        EXPECT_EQ(text, "...");
        EXPECT_GT(size.height, maxHeight); // the last measurement: "..." alone
    }
}

} // namespace
