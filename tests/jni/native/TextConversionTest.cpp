// The bridge's UTF-8 <-> UTF-16 conversion and the exports that need no VM.
#include <gtest/gtest.h>

#include <string>

#include "app/ScreenInfo.h"
#include "jni/JniSupport.h"
#include "support/LogCapture.h"

// Two Java classes export the same setter, and both write the one pair of design sizes in App.
extern "C" void Java_com_kestra_mapsdk_app_KestraMapFragment_nativeSetScreenInfo(JNIEnv*, jobject, jfloat, jint, jint);
extern "C" void Java_com_kestra_mapsdk_app_KestraMapActivity_nativeSetScreenInfo(JNIEnv*, jobject, jfloat, jint, jint);

namespace Velm::Testing {
namespace {

using Jni::utf16ToUtf8;
using Jni::utf8ToUtf16;

TEST(TextConversionTest, WellFormedTextRoundTripsThroughUtf16) {
    struct Case {
        const char* what;
        std::string utf8;
        std::u16string utf16;
    };
    // A code point above U+FFFF takes two UTF-16 units. For the emoji U+1F600, subtracting 0x10000
    // leaves 0xF600; its upper ten bits 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00.
    // The NUL case passes its length, as a literal alone would end at the NUL.
    const Case cases[] = {
        {"ASCII", "Gate A1", u"Gate A1"},
        {"empty", "", u""},
        {"CJK", "\xE5\x80\x99\xE6\xA9\x9F\xE6\xA8\x93", u"\u5019\u6A5F\u6A13"},
        {"emoji", "\xF0\x9F\x98\x80", std::u16string{0xD83D, 0xDE00}},
        {"CJK extension B", "\xF0\xA0\x80\x80", std::u16string{0xD840, 0xDC00}},
        {"last code point", "\xF4\x8F\xBF\xBF", std::u16string{0xDBFF, 0xDFFF}},
        {"embedded NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16) << c.what;
        EXPECT_EQ(utf16ToUtf8(c.utf16.data(), c.utf16.size()), c.utf8) << c.what;
    }
}

TEST(TextConversionTest, IllFormedInputBecomesReplacementCharacters) {
    const std::u16string fffd(1, u'\uFFFD');
    struct Case {
        const char* what;
        std::string utf8;
        std::u16string utf16;
    };
    // One replacement stands for the longest valid start of a sequence, or for a single byte that
    // cannot start or go on. E4 B8 is a good start and gives one. ED allows only 80 to 9F next, so
    // ED A0 80 gives three; F4 allows only 80 to 8F, so F4 90 80 80 gives four.
    const Case cases[] = {
        {"lone continuation byte",
         "a\x80"
         "b",
         u"a" + fffd + u"b"},
        {"truncated sequence at the end", "a\xE4\xB8", u"a" + fffd},
        {"truncated sequence before ASCII", "\xE4\xB8z", fffd + u"z"},
        {"overlong slash", "\xC0\xAF", fffd + fffd},
        {"encoded surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"invalid lead byte", "\xFF", fffd},
    };
    // Checked in one direction only, since a replacement character does not turn back into the
    // bytes it stands for.
    for (const Case& c : cases) {
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16) << c.what;
    }
    // Unpaired surrogates from Java text.
    const std::u16string high = {u'x', 0xD83D, u'y'};
    const std::u16string low = {0xDE00};
    // Nothing follows this high surrogate, so the converter must check the length before it looks
    // for the second half.
    const std::u16string highAtEnd = {0xD83D};
    // The unit after a lone high surrogate is text of its own: the y must not be swallowed with
    // it.
    EXPECT_EQ(utf16ToUtf8(high.data(), high.size()), "x\xEF\xBF\xBDy");
    EXPECT_EQ(utf16ToUtf8(low.data(), low.size()), "\xEF\xBF\xBD");
    EXPECT_EQ(utf16ToUtf8(highAtEnd.data(), highAtEnd.size()), "\xEF\xBF\xBD");
}

TEST(TextConversionTest, NullJavaStringIsEmptyText) { EXPECT_EQ(Jni::jstring2string(nullptr, nullptr), ""); }

TEST(ScreenInfoExportTest, DesignSizeIsPixelsOverDensityAndBadDensitiesAreIgnored) {
    LogCapture log;
    Java_com_kestra_mapsdk_app_KestraMapFragment_nativeSetScreenInfo(nullptr, nullptr, 2.0f, 1080, 1920);
    EXPECT_FLOAT_EQ(App::androidScreenWidth, 540.0f);
    EXPECT_FLOAT_EQ(App::androidScreenHeight, 960.0f);
    // NaN fails every comparison, so a plain test for density <= 0 would let it through. After
    // each bad value the earlier 540 by 960 must still stand.
    for (float density : {0.0f, -1.5f, std::numeric_limits<float>::quiet_NaN()}) {
        Java_com_kestra_mapsdk_app_KestraMapActivity_nativeSetScreenInfo(nullptr, nullptr, density, 720, 1280);
        EXPECT_FLOAT_EQ(App::androidScreenWidth, 540.0f) << density;
        EXPECT_FLOAT_EQ(App::androidScreenHeight, 960.0f) << density;
    }
    EXPECT_TRUE(log.containsFragment("nativeSetScreenInfo: density"));
    // A good density is taken again after the bad ones: 720 / 3 = 240.
    Java_com_kestra_mapsdk_app_KestraMapActivity_nativeSetScreenInfo(nullptr, nullptr, 3.0f, 720, 1280);
    EXPECT_FLOAT_EQ(App::androidScreenWidth, 240.0f);
}

} // namespace
} // namespace Velm::Testing
