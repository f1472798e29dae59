/*
 * Holds an id, a name and a list of dates as plain strings, stored as given and without setters,
 * so changing a group means assigning a whole new object.
 */
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace Velm::Data {

// A named list of dates used by schedules.
class DateGroup {
public:
    DateGroup() = default;
    DateGroup(int id, std::string name, std::vector<std::string> dates)
        : id(id), name(std::move(name)), dates(std::move(dates)) {}

    int getId() const { return id; }
    const std::string& getName() const { return name; }
    const std::vector<std::string>& getDates() const { return dates; }

private:
    int id = 0;
    std::string name;
    std::vector<std::string> dates;
};

} // namespace Velm::Data
