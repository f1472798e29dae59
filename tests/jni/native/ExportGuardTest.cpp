// An export's body that throws gives the export's neutral value and a log line.
#include <gtest/gtest.h>

#include <stdexcept>

#include "jni/JniSupport.h"
#include "support/LogCapture.h"

namespace Velm::Testing {
namespace {

TEST(ExportGuardTest, ThrownExceptionsBecomeTheNeutralValue) {
    LogCapture log;
    // The third argument is the neutral value, here -1. The environment may be null, as these
    // bodies make no Java call.
    EXPECT_EQ(Jni::guarded<int>(nullptr, "nativeGetMapMode", -1, []() -> int { throw std::runtime_error("boom"); }),
              -1);
    EXPECT_TRUE(log.contains("nativeGetMapMode stopped: boom"));
    // An int carries no message, so only the export's name can be logged; catching std::exception
    // alone would let it through.
    EXPECT_EQ(Jni::guarded<int>(nullptr, "nativeGetMapMode", -1, []() -> int { throw 42; }), -1);
    EXPECT_TRUE(log.contains("nativeGetMapMode stopped"));
    bool ran = false;
    Jni::guardedVoid(nullptr, "nativeClearSearchResult", [&] {
        ran = true;
        throw std::logic_error("late");
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(log.contains("nativeClearSearchResult stopped: late"));
    // Without an exception the body's own result is passed on.
    EXPECT_EQ(Jni::guarded<int>(nullptr, "nativeGetMapMode", -1, [] { return 2; }), 2);
}

} // namespace
} // namespace Velm::Testing
