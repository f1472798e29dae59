#pragma once
#include <string>

namespace Velm::Engine {

// One route search as the planner takes it. fromId -1 starts at the user's
// position, maxResults -1 takes the venue's number of alternatives.
struct RouteRequest {
    int fromId = -1;
    int toId = -1;
    int maxResults = -1;
    // Plan through paths whose opening hours say closed now.
    bool ignoreSchedules = false;
    // When set, immigration queues of other areas take no part.
    std::string immigrationAreaKey;
};

} // namespace Velm::Engine
