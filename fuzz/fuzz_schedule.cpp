// Opening-hours rules come from the venue document as free texts: any text
// must evaluate without crashing. Input: "start\nend\ndays\ndate\ndate..."
// with the first bytes of the input also choosing "now".
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "data/DataManager.h"
#include "data/ScheduleParser.h"
#include "platform/Log.h"

// Builds three rules, a date group and a fixed clock from the input bytes and evaluates them once.
// The result is not checked, so only a crash counts as a failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Velm::Platform::Log::setEchoToStderr(false), true);
    (void)quiet;
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            fields.emplace_back();
        } else {
            fields.back().push_back(static_cast<char>(data[i]));
        }
    }
    while (fields.size() < 3) fields.emplace_back();

    std::uint32_t seconds = 0;
    // Copies at most four bytes; shorter input leaves the rest zero.
    std::memcpy(&seconds, data, size < sizeof seconds ? size : sizeof seconds);
    const std::time_t now = static_cast<std::time_t>(seconds);
    Velm::ScheduleParser::setClock([now] { return now; });

    std::vector<int> days;
    // Out-of-range days are let through: '3' gives 3, but a space gives -16.
    for (unsigned char c : fields[2]) days.push_back(static_cast<int>(c) - '0');
    // The padding to three fields keeps begin() + 3 valid; without dates the list is empty.
    std::vector<std::string> dates(fields.begin() + 3, fields.end());
    Velm::DataManager::getInstance()->dateGroups = {Velm::Data::DateGroup(1, "fuzz", dates)};

    // The third rule swaps start and end, so reversed time ranges are tried too.
    const std::vector<Velm::Data::Schedule> rules{Velm::Data::Schedule(fields[0], fields[1], 0, days),
                                                  Velm::Data::Schedule(fields[0], fields[1], 1, {}),
                                                  Velm::Data::Schedule(fields[1], fields[0], 1, days)};
    bool open = false;
    std::string text;
    Velm::ScheduleParser::parseSchedule(rules, open, text);
    return 0;
}
