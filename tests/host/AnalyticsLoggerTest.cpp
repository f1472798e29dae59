/*
 * Checks how AnalyticsLogger turns an event's loosely typed parameters into host values and passes
 * the event to the installed HostServices. The fixture installs a RecordingHost, the tests log
 * through the shared logger instance, and what arrived is read back from the host's events list.
 * The installed host is global state, so the fixture puts the earlier one back after each test.
 * Failure paths are covered too: values of unsupported types, a null text pointer, no host at all
 * and a host that throws.
 */
#include "host/AnalyticsLogger.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "support/LogCapture.h"

namespace Velm::Host {
namespace {

struct RecordedEvent {
    std::string name;
    HostParameters parameters;
};

class RecordingHost : public HostServices {
public:
    // The throw comes before the push_back, so a failing call records nothing.
    bool logEvent(const std::string& eventName, const HostParameters& parameters) override {
        if (throwOnLog) {
            throw std::runtime_error("host failure");
        }
        events.push_back({eventName, parameters});
        return true;
    }
    std::vector<RecordedEvent> events;
    bool throwOnLog = false;
};

class AnalyticsLoggerTest : public ::testing::Test {
protected:
    // setHostServices returns the host it replaces. Keeping that one lets TearDown restore it,
    // even after a test that installed nullptr in between.
    void SetUp() override {
        host = std::make_shared<RecordingHost>();
        previous = setHostServices(host);
    }
    void TearDown() override { setHostServices(previous); }

    std::shared_ptr<RecordingHost> host;
    std::shared_ptr<HostServices> previous;
};

struct OddValue {
    int a = 1;
};

TEST_F(AnalyticsLoggerTest, ConvertsEachSupportedHeldTypeToItsHostType) {
    char mutableText[] = "abc";
    // Text that looks like a number, so a conversion by content instead of by held type would show
    // up.
    const char* constText = "1";
    AnalyticsParameters params{
        {"a_int", 7},
        {"b_long", 5000000000L},
        {"c_double", 2.25},
        {"d_float", 1.5f},
        {"e_bool", true},
        {"f_string", std::string("gate")},
        {"g_const_text", constText},
        {"h_text", static_cast<char*>(mutableText)},
    };
    AnalyticsLogger::getInstance()->logEvent("Typed", params);

    ASSERT_EQ(host->events.size(), 1u);
    // std::get throws when the variant holds another alternative and at() throws on a missing key,
    // so each line below checks presence, type and value together.
    const auto& got = host->events[0].parameters;
    ASSERT_EQ(got.size(), 8u);
    EXPECT_EQ(std::get<int32_t>(got.at("a_int")), 7);
    EXPECT_EQ(std::get<int64_t>(got.at("b_long")), 5000000000LL);
    EXPECT_EQ(std::get<double>(got.at("c_double")), 2.25);
    // A float stays a float: it must not be widened into the double slot.
    EXPECT_EQ(std::get<float>(got.at("d_float")), 1.5f);
    EXPECT_EQ(std::get<bool>(got.at("e_bool")), true);
    EXPECT_EQ(std::get<std::string>(got.at("f_string")), "gate");
    // A text pointer arrives as text, never as a number.
    EXPECT_EQ(std::get<std::string>(got.at("g_const_text")), "1");
    EXPECT_EQ(std::get<std::string>(got.at("h_text")), "abc");
}

TEST_F(AnalyticsLoggerTest, UnsupportedValuesAreSkippedWithALineNamingKeyAndType) {
    AnalyticsParameters params{
        {"z_vector", std::vector<int>{1, 2}},
        {"m_point", OddValue{}},
        {"keep", 3},
        {"a_unsigned", 4u},
    };
    // Stdout is captured around this one call, because the exact comparison below would fail on
    // output from anything else.
    testing::internal::CaptureStdout();
    AnalyticsLogger::getInstance()->logEvent("Mixed", params);
    const std::string out = testing::internal::GetCapturedStdout();

    // Lines come in ascending key order, one per skipped entry.
    const std::string expected = std::string("[a_unsigned]Unknow type[") + typeid(unsigned).name() + "]/n" +
                                 "[m_point]Unknow type[" + typeid(OddValue).name() + "]/n" + "[z_vector]Unknow type[" +
                                 typeid(std::vector<int>).name() + "]/n";
    EXPECT_EQ(out, expected);
    // Skipped entries do not cost the event: of four parameters, the int under "keep" is the one
    // that gets through.
    ASSERT_EQ(host->events.size(), 1u);
    ASSERT_EQ(host->events[0].parameters.size(), 1u);
    EXPECT_EQ(std::get<int32_t>(host->events[0].parameters.at("keep")), 3);
}

TEST_F(AnalyticsLoggerTest, EmptyParametersStillDeliverTheEvent) {
    Testing::LogCapture logs;
    AnalyticsLogger::getInstance()->logEvent("Main_Toggle_Compass", {});
    ASSERT_EQ(host->events.size(), 1u);
    EXPECT_EQ(host->events[0].name, "Main_Toggle_Compass");
    EXPECT_TRUE(host->events[0].parameters.empty());
    // The "logEvent" line is logged on the successful path as well; the test without a host
    // expects the same line first.
    EXPECT_EQ(logs.count("logEvent"), 1u);
    EXPECT_FALSE(logs.contains("AnalyticsLogger not found"));
}

TEST_F(AnalyticsLoggerTest, NullTextPointerDropsOnlyThatEntry) {
    const char* none = nullptr;
    // The null is held as a const char*, so its type is supported and only its value rules it out.
    AnalyticsParameters params{{"missing", none}, {"state", "1"}};
    AnalyticsLogger::getInstance()->logEvent("Nulls", params);
    ASSERT_EQ(host->events.size(), 1u);
    ASSERT_EQ(host->events[0].parameters.size(), 1u);
    EXPECT_EQ(std::get<std::string>(host->events[0].parameters.at("state")), "1");
}

// With no host the call still returns normally and leaves exactly two debug lines, in this order.
TEST_F(AnalyticsLoggerTest, EventWithoutAnalyticsServiceIsDroppedWithItsLogLines) {
    setHostServices(nullptr);
    Testing::LogCapture logs;
    AnalyticsLogger::getInstance()->logEvent("Ar_Calibrate_Start", {{"px1", 1.0f}});
    const auto records = logs.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message, "logEvent");
    EXPECT_EQ(records[1].message, "AnalyticsLogger not found");
    for (const auto& r : records) {
        EXPECT_EQ(r.tag, "JniWrapper");
        EXPECT_EQ(r.priority, Platform::LogPriority::Debug);
    }
    // The fixture's host is still alive but no longer installed, so it must have received nothing.
    EXPECT_TRUE(host->events.empty());
}

TEST_F(AnalyticsLoggerTest, HostFailureNeverReachesTheCaller) {
    host->throwOnLog = true;
    Testing::LogCapture logs;
    // The parameter is valid, so the exception can come only from the host; the logger has to
    // catch it and log the event's name.
    EXPECT_NO_THROW(AnalyticsLogger::getInstance()->logEvent("Main_Gesture", {{"endZoom", 2.0f}}));
    EXPECT_TRUE(logs.containsFragment("Main_Gesture dropped"));
}

} // namespace
} // namespace Velm::Host
