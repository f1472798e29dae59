/*
 * Exercises ScheduleParser, which decides whether a place is open and writes its hours as text.
 * Rules hold UTC times as "HH:MM"; they are shown and compared in venue time, eight hours ahead,
 * while weekdays and dates are matched on the UTC day. Weekly rules give a first answer and dated
 * rules, which name a DateGroup in the DataManager store, override it. The tests fix the time
 * through the parser's static clock, so the fixture resets that clock, the core clock and the
 * stored groups after each test.
 */
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/DataManager.h"
#include "data/ScheduleParser.h"
#include "platform/Clock.h"
#include "support/LogCapture.h"

using Velm::ScheduleParser;
using Velm::Data::DateGroup;
using Velm::Data::Schedule;

namespace {

// 2026-12-19 is a Saturday (UTC). Venue time is UTC+8.
std::time_t utc(int year, int month, int day, int hour, int minute) {
    tm t{};
    // tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // timegm reads the fields as UTC; mktime would make the result depend on the time zone of the
    // machine.
    return timegm(&t);
}

// Venue local time on Saturday 2026-12-19 (local hour minus 8, same UTC day
// for local hours 8..23).
std::time_t saturdayLocal(int hour, int minute) { return utc(2026, 12, 19, hour - 8, minute); }

// Sets just the time of day. The date fields stay zero, so the result suits the functions that
// compare or format hours, not those that need a day.
tm hm(int hour, int minute) {
    tm t{};
    t.tm_hour = hour;
    t.tm_min = minute;
    return t;
}

// Date group id 0 makes this a weekly rule; the dated rules in these tests pass a group id instead
// of weekdays.
Schedule weekly(const std::string& start, const std::string& end, std::vector<int> days) {
    return Schedule(start, end, 0, std::move(days));
}

class ScheduleParserTest : public ::testing::Test {
protected:
    void SetUp() override { saved = Velm::DataManager::getInstance()->dateGroups; }
    // Empty functions bring back the default clocks. Both are static, so a time left set here
    // would reach later tests.
    void TearDown() override {
        ScheduleParser::setClock({});
        Velm::Platform::Clock::setSource({});
        Velm::DataManager::getInstance()->dateGroups = saved;
    }
    void at(std::time_t t) {
        // Captures the time by value, so the clock stands still until the next call.
        ScheduleParser::setClock([t] { return t; });
    }
    // parseSchedule answers through its reference arguments. The flag starts false and the text at
    // a marker, so a result of true with the marker intact means that no rule applied.
    std::pair<bool, std::string> evaluate(const std::vector<Schedule>& rules, const std::string& before = "unset") {
        bool open = false;
        std::string text = before;
        ScheduleParser::parseSchedule(rules, open, text);
        return {open, text};
    }
    std::vector<DateGroup> saved;
};

} // namespace

TEST(ScheduleParserHours, ShiftAndFormatInVenueTime) {
    // 17:05 plus eight hours is 25:05, which wraps to 01:05.
    EXPECT_EQ(ScheduleParser::convert_time(hm(17, 5)).tm_hour, 1);
    EXPECT_EQ(ScheduleParser::convert_time(hm(17, 5)).tm_min, 5);
    EXPECT_EQ(ScheduleParser::convertToOpeningHrString(hm(1, 0), hm(14, 0)), "09:00 - 22:00");
    // 16:30 becomes 00:30 and 15:59 becomes 23:59, so a rule that crosses midnight in UTC can lie
    // within one venue day.
    EXPECT_EQ(ScheduleParser::convertToOpeningHrString(hm(16, 30), hm(15, 59)), "00:30 - 23:59");
}

TEST(ScheduleParserHours, OpenTestAtTheEdgesAndAcrossMidnight) {
    struct Case {
        int startUtc, endUtc; // whole hours, UTC
        int nowLocalHour, nowLocalMinute;
        bool open;
    };
    // Whether a rule wraps is decided in venue time. 16 to 18 UTC is local 00:00 to 02:00 and does
    // not wrap; 2 to 16 UTC is local 10:00 to 00:00, where the end has to count as 24:00 for 23:30
    // to be open.
    const Case cases[] = {
        // local 09:00 - 22:00: both edge minutes count as closed
        {1, 14, 21, 59, true},
        {1, 14, 22, 0, false},
        {1, 14, 9, 0, false},
        {1, 14, 9, 1, true},
        // local 00:00 - 02:00
        {16, 18, 1, 0, true},
        {16, 18, 3, 0, false},
        // local 22:00 - 10:00, wrapping midnight
        {14, 2, 23, 0, true},
        {14, 2, 3, 0, true},
        {14, 2, 12, 0, false},
        {14, 2, 0, 30, true},
        // local end 00:00 is midnight at the end of the day
        {2, 16, 23, 30, true},
        {2, 16, 0, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.startUtc) + "-" + std::to_string(c.endUtc) + " at local " +
                     std::to_string(c.nowLocalHour) + ":" + std::to_string(c.nowLocalMinute));
        // Adding 16 modulo 24 subtracts the eight hours without going negative: local 00:30
        // becomes 16:30 UTC and local 21:59 becomes 13:59.
        const tm now = hm((c.nowLocalHour + 16) % 24, c.nowLocalMinute);
        EXPECT_EQ(ScheduleParser::checkIfOpening(now, hm(c.startUtc, 0), hm(c.endUtc, 0)), c.open);
    }
}

TEST_F(ScheduleParserTest, WeekdayValuesMatchTheUtcWeekday) {
    struct Case {
        std::vector<int> days;
        std::time_t now;
        bool matches;
    };
    const std::time_t sunday = utc(2026, 12, 20, 4, 0); // local 12:00 Sunday
    // Sunday may be written as 0 or as 7. A value such as 8 matches no day and leaves the rule
    // out.
    const Case cases[] = {
        {{0}, sunday, true},
        {{7}, sunday, true},
        {{8}, sunday, false},
        {{1, 2, 3}, sunday, false},
        {{6}, sunday, false},
        // local 03:00 on Monday is still Sunday in UTC: Sunday's rule applies
        {{0}, utc(2026, 12, 20, 19, 0), true},
        {{1}, utc(2026, 12, 20, 19, 0), false},
    };
    for (const Case& c : cases) {
        at(c.now);
        // local 00:00-23:59 minus the edges: open whenever the rule applies
        const auto [open, text] = evaluate({weekly("16:00", "15:59", c.days)});
        if (c.matches) {
            EXPECT_EQ(text, "00:00 - 23:59");
        } else {
            EXPECT_EQ(text, "unset");
        }
        // True in every row: either the rule applies and the time lies within its hours, or no
        // rule applies and the place counts as open. Only the text tells the two apart.
        EXPECT_TRUE(open);
    }
}

TEST_F(ScheduleParserTest, WithoutItsOwnClockTheParserFollowsTheCoreClockAndItsOwnClockWins) {
    const std::vector<Schedule> saturdayMornings = {weekly("01:00", "04:00", {6})}; // local 09:00-12:00
    // Local 10:00 lies within 09:00 to 12:00, so the place is open as long as the parser reads the
    // core clock.
    Velm::Platform::Clock::setSource({[] { return static_cast<int64_t>(saturdayLocal(10, 0)); }, {}});
    EXPECT_EQ(ScheduleParser::now(), saturdayLocal(10, 0));
    EXPECT_FALSE(ScheduleParser::isClosedNow(saturdayMornings));
    // The core clock still says 10:00, so a closed answer can only come from the parser's own
    // clock.
    at(saturdayLocal(13, 0));
    EXPECT_TRUE(ScheduleParser::isClosedNow(saturdayMornings)) << "the parser's own clock comes first";
    ScheduleParser::setClock({});
    Velm::Platform::Clock::setSource({});
    EXPECT_FALSE(ScheduleParser::isClosedNow({})) << "no schedules: never closed";
}

TEST_F(ScheduleParserTest, LaterWeeklyRulesDecideOnlyAfterAClosedAnswer) {
    // On Saturday the first rule does not match the weekday, so the second decides: 02:00 to 10:00
    // UTC is 10:00 to 18:00 local.
    const std::vector<Schedule> workweekThenWeekend{weekly("01:00", "14:00", {1, 2, 3, 4, 5}),
                                                    weekly("02:00", "10:00", {6, 0})};
    at(saturdayLocal(12, 0));
    EXPECT_EQ(evaluate(workweekThenWeekend), std::make_pair(true, std::string("10:00 - 18:00")));

    // Same day, 09:00-12:00 and 14:00-18:00 local.
    const std::vector<Schedule> split{weekly("01:00", "04:00", {6}), weekly("06:00", "10:00", {6})};
    // The morning rule answers closed, so the afternoon rule is tried and answers open.
    at(saturdayLocal(15, 0));
    EXPECT_EQ(evaluate(split), std::make_pair(true, std::string("14:00 - 18:00")));
    // Falls in the gap, so both rules answer closed, and the text left is that of the last one
    // tried.
    at(saturdayLocal(13, 0));
    EXPECT_EQ(evaluate(split), std::make_pair(false, std::string("14:00 - 18:00")));
    // The morning rule answers open, which ends the search. If the afternoon rule were still
    // applied, it would turn this into closed with its own hours.
    at(saturdayLocal(10, 0));
    EXPECT_EQ(evaluate(split), std::make_pair(true, std::string("09:00 - 12:00")));
}

TEST_F(ScheduleParserTest, DatedRulesOverrideWeeklyOnes) {
    auto* store = Velm::DataManager::getInstance();
    // The 19th is in groups 5 and 6, so two dated rules can match the same day.
    store->dateGroups = {DateGroup(5, "holiday", {"2026-12-18", "2026-12-19"}), DateGroup(6, "late", {"2026-12-19"}),
                         DateGroup(7, "elsewhen", {"2027-01-01"})};
    const Schedule weekday = weekly("01:00", "14:00", {6});
    // At local noon the weekly rule alone answers open, so the closed results at this time come
    // from the dated rules.
    at(saturdayLocal(12, 0));
    // Closed all day, keeping the weekly text.
    EXPECT_EQ(evaluate({weekday, Schedule("00:00", "00:00", 5, {})}),
              std::make_pair(false, std::string("09:00 - 22:00")));
    // Open on shorter hours that day: the dated rule writes its own text.
    EXPECT_EQ(evaluate({weekday, Schedule("05:00", "08:00", 6, {})}),
              std::make_pair(false, std::string("13:00 - 16:00")));
    // A dated rule for another day changes nothing.
    EXPECT_EQ(evaluate({weekday, Schedule("00:00", "00:00", 7, {})}),
              std::make_pair(true, std::string("09:00 - 22:00")));
    // The last matching dated rule wins.
    EXPECT_EQ(evaluate({Schedule("00:00", "00:00", 5, {}), Schedule("03:00", "08:00", 6, {})}),
              std::make_pair(true, std::string("11:00 - 16:00")));
    // Local 02:00 on 2026-12-20 is still the 19th in UTC.
    at(utc(2026, 12, 19, 18, 0));
    // With no matching rule the flag would be true, so false shows that the dated rule was matched
    // on the UTC date.
    EXPECT_FALSE(evaluate({Schedule("00:00", "00:00", 6, {})}).first);
}

TEST_F(ScheduleParserTest, NoRuleForTodayMeansOpenAndTextUntouched) {
    at(saturdayLocal(12, 0));
    // Three ways to have no rule for today: an empty list, a rule for Monday only, and a group id
    // that the store does not hold. The flag starts false in evaluate, so true is actually
    // written.
    EXPECT_EQ(evaluate({}), std::make_pair(true, std::string("unset")));
    EXPECT_EQ(evaluate({weekly("01:00", "02:00", {1})}), std::make_pair(true, std::string("unset")));
    EXPECT_EQ(evaluate({Schedule("01:00", "02:00", 999, {})}), std::make_pair(true, std::string("unset")));
}

TEST_F(ScheduleParserTest, MalformedTextsMakeTheirRuleNotMatch) {
    // Has to exist before the first evaluation, so that the messages logged there are captured.
    Velm::Testing::LogCapture log;
    auto* store = Velm::DataManager::getInstance();
    // The second date has the right day followed by an extra character. If such a prefix counted
    // as a match, the 00:00 to 00:00 rule would close the day and the check for open would fail.
    store->dateGroups = {DateGroup(5, "bad", {"19/12/2026", "2026-12-19x"}), DateGroup(6, "ok", {"2026-12-19"})};
    at(saturdayLocal(12, 0));
    const struct {
        Schedule rule;
        const char* logged;
    } cases[] = {
        {weekly("9am", "14:00", {6}), "schedule text \"9am\" does not match %H:%M; the rule is ignored"},
        {weekly("01:00", "25:00", {6}), "schedule text \"25:00\" does not match %H:%M; the rule is ignored"},
        {weekly("", "14:00", {6}), "schedule text \"\" does not match %H:%M; the rule is ignored"},
        {Schedule("00:00", "00:00", 5, {}),
         "schedule text \"19/12/2026\" does not match %Y-%m-%d; the rule is ignored"},
        {Schedule("00:00", "oops", 6, {}), "schedule text \"oops\" does not match %H:%M; the rule is ignored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        // The same result as having no rule at all: a malformed rule never closes a place.
        EXPECT_EQ(evaluate({c.rule}), std::make_pair(true, std::string("unset")));
        EXPECT_TRUE(log.contains(c.logged));
    }
    // A good rule after a bad one still decides.
    EXPECT_EQ(evaluate({weekly("x", "y", {6}), weekly("01:00", "02:00", {6})}),
              std::make_pair(false, std::string("09:00 - 10:00")));
}

TEST_F(ScheduleParserTest, LookupByPoiAndPromotionIdUsesTheFirstRecordInStoreOrder) {
    auto* store = Velm::DataManager::getInstance();
    // The fixture saves only the date groups, so this test keeps the POIs and promotions itself.
    const auto savedPois = store->pois;
    const auto savedPromotions = store->promotions;
    // Only the id and the rules matter to the lookup; the other arguments are filler.
    auto poi = [](int id, std::vector<Schedule> rules) {
        return Velm::Data::POI(id, 1, {}, false, 0, 0, 0, 0, 0, 0, 0, 0, "", "", "", "", "", {}, {}, {},
                               std::move(rules), 0);
    };
    auto promotion = [](int id, std::vector<Schedule> rules) {
        return Velm::Data::Promotion(id, 0, 2, "", {}, {}, {}, "", "", 0, std::move(rules));
    };
    // Saturday, local 23:00: the first record with the id is closed, the second open.
    store->pois = {poi(41, {}), poi(42, {weekly("01:00", "14:00", {6})}), poi(42, {weekly("00:00", "23:00", {6})})};
    // The second promotion 7 has no rules and would count as open, so a closed result shows that
    // the first record was used.
    store->promotions = {promotion(7, {weekly("01:00", "14:00", {6})}), promotion(7, {})};
    at(saturdayLocal(23, 0));
    const std::pair<bool, std::string> closed{false, "09:00 - 22:00"};
    const std::pair<bool, std::string> untouched{true, "caller"};
    struct Case {
        const char* name;
        // The three lookups are static and share this signature, so one table can drive them all.
        void (*lookup)(int, bool&, std::string&);
        int id;
        std::pair<bool, std::string> expected;
    };
    const Case cases[] = {
        {"poi", &ScheduleParser::parseScheduleByPOIID, 42, closed},
        {"promotion", &ScheduleParser::parseScheduleByPromotionID, 7, closed},
        {"daily promotion", &ScheduleParser::parseDailyScheduleByPromotionID, 7, closed},
        {"unknown poi", &ScheduleParser::parseScheduleByPOIID, 99, untouched},
        {"unknown promotion", &ScheduleParser::parseScheduleByPromotionID, 99, untouched},
    };
    // The checks in this loop are EXPECTs, which do not leave the function, so a mismatch still
    // lets the store be restored below.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool open = true;
        std::string text = "caller";
        c.lookup(c.id, open, text);
        EXPECT_EQ(std::make_pair(open, text), c.expected);
    }
    store->pois = savedPois;
    store->promotions = savedPromotions;
}
