#pragma once
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "data/Schedule.h"

namespace Velm {

// Opening hours. Rule hours are UTC and shown in venue time (UTC+8, no
// daylight saving); the weekday and date a rule is matched against stay
// those of the current UTC time.
class ScheduleParser {
public:
    // A copy whose hour is shifted to venue time; every other field unchanged.
    static tm convert_time(tm time);
    // Open strictly after the opening minute and strictly before the closing one.
    static bool checkIfOpening(tm now, tm start, tm end);
    // "HH:MM - HH:MM" in venue time.
    static std::string convertToOpeningHrString(tm start, tm end);

    // Weekly rules for today, then dated rules for today (which override).
    // isOpen starts true; text is only written by a matching rule.
    static void parseSchedule(std::vector<Data::Schedule> schedules, bool& isOpen, std::string& text);
    // Whether these opening hours say closed now; no schedules is never closed.
    // The one "closed now" of route search, travel times and the tools.
    static bool isClosedNow(const std::vector<Data::Schedule>& schedules);
    // The same over the schedules of the store's first POI / promotion with
    // this id; nothing is written when there is none.
    static void parseScheduleByPOIID(int poiId, bool& isOpen, std::string& text);
    static void parseScheduleByPromotionID(int promotionId, bool& isOpen, std::string& text);
    static void parseDailyScheduleByPromotionID(int promotionId, bool& isOpen, std::string& text);

    // The clock "now" is read from (seconds since the epoch); an empty
    // function falls back to the core's clock seam (Platform::Clock).
    static void setClock(std::function<std::time_t()> clock);
    static std::time_t now();
};

} // namespace Velm
