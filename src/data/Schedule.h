/*
 * Holds one rule as plain text and numbers; ScheduleParser turns the times into hours when it
 * evaluates the rule. VenueDocumentReader fills either the weekday list or the date group id, not
 * both.
 */
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "data/DateGroup.h"

namespace Velm::Data {

// One opening-hours rule.
class Schedule {
public:
    Schedule() = default;
    Schedule(std::string startsAt, std::string endsAt, int dateGroupId, std::vector<int> daysOfWeek)
        : startsAt(std::move(startsAt)),
          endsAt(std::move(endsAt)),
          dateGroupId(dateGroupId),
          daysOfWeek(std::move(daysOfWeek)) {}

    const std::string& getStartsAt() const { return startsAt; }
    const std::string& getEndsAt() const { return endsAt; }
    int getDateGroupId() const { return dateGroupId; }
    const std::vector<int>& getDaysOfWeek() const { return daysOfWeek; }
    // Copy of the store's date group with dateGroupId, or an empty group.
    DateGroup getDateGroup() const;

private:
    std::string startsAt;
    std::string endsAt;
    int dateGroupId = 0;
    // 0 is Sunday, and 7 is read as Sunday too.
    std::vector<int> daysOfWeek;
};

} // namespace Velm::Data
