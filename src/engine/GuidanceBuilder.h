#pragma once
// The guidance decisions as functions over values: the route, the user's
// vertex, the heading and an area lookup go in; the look-ahead to the next
// transit, the step's text key and icon, and the transit step's texts come out.
// The engine applies the results; tests call these directly.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/Area.h"
#include "engine/TransitLookAhead.h"
#include "routing/PathNode.h"
#include "routing/Point.h"
#include "routing/RouteTail.h"
#include "routing/Vertex.h"

namespace Velm::Routing {
class VertexMap;
}

namespace Velm::Engine {

class WrongWayCheck;

class GuidanceBuilder {
public:
    using AreaLookup = std::function<Data::Area(float x, float y)>;
    // Read only when the wrong-way check needs it (reading may start the calibration).
    using HeadingReader = std::function<float()>;

    // The walking step towards the next transit.
    struct ApproachStep {
        std::string key; // localisation key of the step text
        std::string icon; // empty: the caller's icon stays
    };

    // Recomputes the look-ahead from the route and the user's vertex, and
    // decides the walking step: wrong way, straight on, or a turn. mapScale is
    // in map units per metre.
    // With a check, a wrong way found is excused just round a sharp bend and
    // told only at a second fix in a row. onOtherLeg, asked only once a wrong
    // way is found, vetoes it: the user walks a leg the route start cannot
    // follow (out through a checkpoint hall), whose direction counts.
    using OtherLegVeto = std::function<bool()>;
    static ApproachStep approach(const std::vector<Routing::PathNode>& nodes, const Routing::Vertex& here,
                                 const HeadingReader& heading, const AreaLookup& areaAt, double mapScale,
                                 TransitLookAhead& state, WrongWayCheck* check = nullptr,
                                 const OtherLegVeto& onOtherLeg = OtherLegVeto());
    // How near (metres) the start of a transit of this type the user is told
    // of it: further at checkpoints and the shuttle bus, anywhere for a people mover.
    static float maskingDistance(int transitType);

    // The step once the destination is reached (arrived) or passed.
    static ApproachStep destinationStep(bool arrived);

    // The heading (as the wrong-way check reads it) faces away from a walk of this bearing.
    static bool facesAway(float walkBearing, float heading);
    // ... and faces back along it, within 30 degrees.
    static bool facesBack(float walkBearing, float heading);

    // The route's step indicators: its start and end, and each change of path
    // type or floor a person would see as a step; mapName names a floor map.
    struct RouteStepIndicator {
        std::string name;
        int pathType = 0;
        int nodeValue = 0;
        Routing::Point position;
        int mapId = 0;
        int nextMapId = 0;
    };
    static std::vector<RouteStepIndicator> routeStepIndicators(const std::vector<Routing::PathNode>& nodes,
                                                               const std::function<std::string(int)>& mapName);

    // What the indicators of a route on a network (at its stamp) were made
    // from, so that those of the same route with its start moved on are made
    // from the first nodes and the rest taken over. Names are asked again.
    struct StepIndicatorMemo {
        struct At { // the walk just before a node of the tail
            int prevType = 0;
            int currentMap = 0;
            bool listed = false; // something was listed already
            std::size_t listedBefore = 0;
            bool backMapSet = false; // the tail on from here re-targets the entry listed last
            int backMap = 0;
        };
        Routing::RouteTail tail; // the route's last nodes, on the network they were read on
        std::vector<At> at; // one per tail node
        std::vector<RouteStepIndicator> list; // the whole route's
        std::vector<int> named; // per entry of list, the map its name is of
    };
    // The same indicators, through the memo (refilled when it does not fit).
    static std::vector<RouteStepIndicator> routeStepIndicators(const std::vector<Routing::PathNode>& nodes,
                                                               const std::function<std::string(int)>& mapName,
                                                               const Routing::VertexMap* network, uint64_t stamp,
                                                               StepIndicatorMemo& memo);

    // Texts in the interface language and, when the host speaks, the spoken language.
    struct Phrasebook {
        std::function<std::string(const std::string&)> localized;
        std::function<std::string(const std::string&)> spoken;
        bool speaks = false;
    };

    // The step shown while a transit is near. Fields the transit does not set keep their values.
    struct TransitStep {
        std::string text;
        std::string subText;
        std::string icon;
        std::string ttsText;
        float distanceA = 0.0f;
        float distanceB = 0.0f;
    };

    // Fills step for the transit of the given type, boarding towards floorName.
    static void transitStep(Routing::BaseEdge::PathType transitType, const std::string& floorName,
                            const Data::Area& transitArea, const Phrasebook& words, TransitStep& step);
};

} // namespace Velm::Engine
