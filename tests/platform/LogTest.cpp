/*
 * Sends formatted lines through the log and reads them back from a capture, which must exist
 * before the writes it is to see.
 */
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "support/LogCapture.h"

using Velm::Platform::Log;
using Velm::Platform::LogPriority;

TEST(Log, CaptureSeesTagPriorityAndFormattedText) {
    Velm::Testing::LogCapture capture;
    Log::write(LogPriority::Info, "JNICoreEngine", "vertDur: %d", 42);
    Log::console("selectd node id = %d", 7);
    auto records = capture.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].tag, "JNICoreEngine");
    EXPECT_EQ(records[0].priority, LogPriority::Info);
    EXPECT_EQ(records[0].message, "vertDur: 42");
    EXPECT_EQ(records[1].tag, Velm::Platform::kConsoleTag);
    EXPECT_EQ(records[1].message, "selectd node id = 7");
}

TEST(Log, LongLinesAreNotTruncated) {
    Velm::Testing::LogCapture capture;
    // 5000 characters would overrun a small fixed formatting buffer, and the size check below
    // would then show the cut.
    std::string longText(5000, 'x');
    Log::debug("main", "%s", longText.c_str());
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.messages()[0].size(), 5000u);
}
