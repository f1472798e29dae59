/*
 * Decides whether a list of opening-hours rules says open at the present moment and formats the
 * hours behind that answer. The entry points that take an id copy the schedules out of the store,
 * and all evaluation ends in evaluateSchedule, which reads the clock, applies weekly rules and
 * lets dated rules override them. The store mutex is taken for the copy and again for each date
 * group lookup, not for the evaluation as a whole. The replaceable clock has a mutex of its own.
 */
#include "data/ScheduleParser.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "data/DataManager.h"
#include "platform/Clock.h"
#include "platform/Log.h"

namespace Velm {

namespace {

constexpr const char* kTag = "ScheduleParser";

// Mutex and clock live in functions so that they are built on first use, which keeps setClock
// usable during static initialisation.
std::mutex& clockMutex() {
    static std::mutex m;
    return m;
}
std::function<std::time_t()>& clockSource() {
    static std::function<std::time_t()> source;
    return source;
}

int venueHour(int utcHour) { return (utcHour + 8) % 24; }

// A text that is not of the expected form is logged once and makes its rule
// (or date) not match, as if it were absent.
bool parseText(const std::string& text, const char* format, tm& out) {
    // strptime sets just the fields that its format names, so the rest must start at zero.
    std::memset(&out, 0, sizeof out);
    const char* end = strptime(text.c_str(), format, &out);
    if (end && *end == '\0') return true;
    static std::mutex reportedMutex;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> lock(reportedMutex);
    if (reported.size() >= 256) reported.clear(); // bounded: a stream of venues cannot grow it without end
    if (reported.insert(std::string(format) + '\n' + text).second) {
        Platform::Log::write(Platform::LogPriority::Warn, kTag,
                             "schedule text \"%s\" does not match %s; the rule is ignored", text.c_str(), format);
    }
    return false;
}

bool parseHours(const Data::Schedule& rule, tm& start, tm& end) {
    return parseText(rule.getStartsAt(), "%H:%M", start) && parseText(rule.getEndsAt(), "%H:%M", end);
}

} // namespace

tm ScheduleParser::convert_time(tm time) {
    time.tm_hour = venueHour(time.tm_hour);
    return time;
}

bool ScheduleParser::checkIfOpening(tm now, tm start, tm end) {
    // Hours are moved onto one line that may run past 24, so that a span over midnight compares as
    // plain minutes. For 18:00 to 02:00 venue time at 01:30, s is 18, e becomes 26 and n becomes
    // 25, giving 1080 < 1530 < 1560: open.
    int s = venueHour(start.tm_hour);
    if (s == 0) s = 24;
    int e = venueHour(end.tm_hour);
    int n = venueHour(now.tm_hour);
    // At venue hour 0 the present is written as 24, so a closing hour of 0 must become 24 as well.
    // For 18:00 to 00:30 at 00:15 that gives 1080 < 1455 < 1470: open.
    if (n == 0) {
        n = 24;
        if (e == 0) {
            e = 24;
        } else if (e < s) {
            e += 24;
        }
    } else {
        if (e == 0) e = 24;
        if (e < s) {
            e += 24;
            if (n < s) n += 24;
        }
    }
    const int opens = s * 60 + start.tm_min;
    const int at = n * 60 + now.tm_min;
    const int closes = e * 60 + end.tm_min;
    return opens < at && at < closes;
}

std::string ScheduleParser::convertToOpeningHrString(tm start, tm end) {
    char from[80];
    char to[80];
    const tm s = convert_time(start);
    const tm e = convert_time(end);
    std::strftime(from, sizeof from, "%H:%M", &s);
    std::strftime(to, sizeof to, "%H:%M", &e);
    char joined[170];
    std::snprintf(joined, sizeof joined, "%s - %s", from, to);
    return joined;
}

namespace {

// The text is only formatted for callers that show it: route search asks
// about every path with hours on each request.
void evaluateSchedule(const std::vector<Data::Schedule>& schedules, bool& isOpen, std::string* text) {
    const std::time_t t = ScheduleParser::now();
    tm today{};
    gmtime_r(&t, &today);
    isOpen = true;

    // Several rules may cover one weekday, such as morning and evening hours. The loop stops at
    // the first one that is open now; if none is, isOpen and text come from the last match.
    for (const Data::Schedule& rule : schedules) {
        if (rule.getDaysOfWeek().empty()) continue;
        bool matched = false;
        for (int day : rule.getDaysOfWeek()) {
            if (day == 7) day = 0;
            if (day != today.tm_wday) continue;
            tm start{}, end{};
            if (!parseHours(rule, start, end)) continue;
            isOpen = ScheduleParser::checkIfOpening(today, start, end);
            if (text) *text = ScheduleParser::convertToOpeningHrString(start, end);
            matched = true;
        }
        if (matched && isOpen) break;
    }

    // Dated rules run second because they overwrite the weekly result. There is no early stop
    // here, so if several match today the last one decides.
    for (const Data::Schedule& rule : schedules) {
        const Data::DateGroup group = rule.getDateGroup();
        for (const std::string& date : group.getDates()) {
            tm day{};
            if (!parseText(date, "%Y-%m-%d", day)) continue;
            if (day.tm_year != today.tm_year || day.tm_mon != today.tm_mon || day.tm_mday != today.tm_mday) continue;
            tm start{}, end{};
            if (!parseHours(rule, start, end)) continue;
            // Compared before the shift to venue time: 00:00 to 00:00 as written is the closed
            // mark, and text keeps what an earlier rule left there.
            if (start.tm_hour == 0 && start.tm_min == 0 && end.tm_hour == 0 && end.tm_min == 0) {
                isOpen = false; // closed all day
            } else {
                isOpen = ScheduleParser::checkIfOpening(today, start, end);
                if (text) *text = ScheduleParser::convertToOpeningHrString(start, end);
            }
        }
    }
}

} // namespace

void ScheduleParser::parseSchedule(std::vector<Data::Schedule> schedules, bool& isOpen, std::string& text) {
    evaluateSchedule(schedules, isOpen, &text);
}

void ScheduleParser::parseScheduleByPOIID(int poiId, bool& isOpen, std::string& text) {
    std::vector<Data::Schedule> schedules;
    {
        DataManager* store = DataManager::getInstance();
        std::lock_guard<std::recursive_mutex> lock(store->getStoreMutex());
        const Data::POI* found = store->findPoiById(poiId);
        if (!found) return;
        // Copied while the lock is held, since found points into the store.
        schedules = found->getSchedules();
    }
    parseSchedule(std::move(schedules), isOpen, text);
}

void ScheduleParser::parseScheduleByPromotionID(int promotionId, bool& isOpen, std::string& text) {
    std::vector<Data::Schedule> schedules;
    {
        DataManager* store = DataManager::getInstance();
        std::lock_guard<std::recursive_mutex> lock(store->getStoreMutex());
        const Data::Promotion* found = nullptr;
        for (const Data::Promotion& promotion : store->promotions) {
            if (promotion.getId() == promotionId) {
                found = &promotion;
                break;
            }
        }
        if (!found) return;
        schedules = found->getSchedules();
    }
    parseSchedule(std::move(schedules), isOpen, text);
}

void ScheduleParser::parseDailyScheduleByPromotionID(int promotionId, bool& isOpen, std::string& text) {
    parseScheduleByPromotionID(promotionId, isOpen, text);
}

bool ScheduleParser::isClosedNow(const std::vector<Data::Schedule>& schedules) {
    if (schedules.empty()) return false;
    bool open = true;
    evaluateSchedule(schedules, open, nullptr);
    return !open;
}

void ScheduleParser::setClock(std::function<std::time_t()> clock) {
    std::lock_guard<std::mutex> lock(clockMutex());
    clockSource() = std::move(clock);
}

std::time_t ScheduleParser::now() {
    std::function<std::time_t()> source;
    {
        std::lock_guard<std::mutex> lock(clockMutex());
        // Copied out so that the clock runs without the lock; a clock that called setClock would
        // otherwise wait for a mutex its own thread holds.
        source = clockSource();
    }
    return source ? source() : static_cast<std::time_t>(Platform::Clock::wallSeconds());
}

} // namespace Velm
