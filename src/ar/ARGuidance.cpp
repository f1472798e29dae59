/*
 * Turns a route and the user's position into the choices the AR view displays. Route nodes are
 * first converted from map pixels to world units; findJunction and findTransitCheckpoint then
 * search them from the start for the next turn and the next transit. The bearing functions compare
 * the camera heading with a target, and the text functions lay out a sign. Nothing is kept between
 * calls, so a caller that wants earlier results must store them.
 */
#include "ar/ARGuidance.h"

#include <cmath>

#include "engine/CoreEngine.h"
#include "platform/Camera.h"
#include "platform/Stage.h"
#include "routing/BaseEdge.h"
#include "routing/DouglasPeucker.h"
#include "util/MeasurementHelper.h"

namespace Velm::AR {

using Util::MeasurementHelper;

WorldPoint resolveWorldPosition(float x, float y, float mapHeight, float worldScale) {
    // On a map 1000 high at scale 1, pixel (300, 200) becomes world point (300, 800).
    return WorldPoint(x * worldScale, (mapHeight - y) * worldScale);
}

Platform::Vec2 projectToScreen(const Platform::Camera& camera, const Platform::Vec3& world, bool flip) {
    Platform::Vec2 p = camera.project(world);
    if (flip) p.y = Platform::Stage::getInstance().getWinSize().height - p.y;
    return Platform::Vec2(std::round(p.x), std::round(p.y));
}

namespace {

bool walkable(int type) { return Routing::BaseEdge::isWalkable(type); }

Routing::Point flat(const WorldPoint& p) { return Routing::Point(p.x, p.y, 0.0f); }

} // namespace

JunctionSearch findJunction(const Routing::PathResult& route, float mapHeight, float worldScale) {
    JunctionSearch r;
    std::vector<glm::vec2> line;
    for (const Routing::PathNode& node : route.nodes) {
        // The node that starts a non-walking step is left out as well, so the line ends at the
        // last node that is left on foot.
        if (!walkable(node.nextPathType)) break;
        if (!node.current) continue;
        line.push_back(resolveWorldPosition(node.current->getX(), node.current->getY(), mapHeight, worldScale));
    }
    const std::vector<glm::vec2> p = Routing::DouglasPeucker::douglasPeucker(line, ARThresholds::kSimplifyTolerance);
    const std::size_t n = p.size();
    if (n >= 1) r.afterJunctionPoint = p[n - 1];
    if (n >= 3) {
        // Direction 1 counts as going straight on. With directions 1, 3, 1, 2 at p[1] to p[4], the
        // turn is p[2] with p[3] as the point after it. The search then passes p[3] as a straight
        // following point and stops at p[4], the following turn.
        for (std::size_t i = 0; i + 2 < n; ++i) {
            const int direction = Engine::CoreEngine::getDirection(flat(p[i]), flat(p[i + 1]), flat(p[i + 2]));
            if (r.junctionDirection == 1) {
                r.junctionPoint = p[i + 1];
                r.junctionDirection = direction;
                r.afterJunctionPoint = p[i + 2];
            } else {
                r.followingPoint = p[i + 1];
                r.followingDirection = direction;
                if (direction != 1) break;
            }
        }
        if (r.junctionDirection < 2) r.afterJunctionPoint = p[1];
    } else if (n == 2 && r.junctionDirection < 2) {
        r.afterJunctionPoint = p[1];
    }
    if (r.junctionDirection == 1) return r;

    // A turn that ends the walk (10 or less to go after it) is not worth a marker.
    for (std::size_t i = 0; i < route.nodes.size(); ++i) {
        const Routing::PathNode& node = route.nodes[i];
        if (!node.current) continue;
        // The comparison is exact, which works as long as the simplified line reuses the converted
        // node positions unchanged. Both sides must therefore go through the same conversion with
        // the same height and scale.
        if (resolveWorldPosition(node.current->getX(), node.current->getY(), mapHeight, worldScale) != r.junctionPoint)
            continue;
        double remaining = 0.0;
        for (std::size_t j = i; j < route.nodes.size() && walkable(route.nodes[j].nextPathType); ++j) {
            if (const Routing::Edge* edge = route.nodes[j].getNextEdge()) remaining += edge->getDistance();
        }
        // Edges of 6 and 4 after the turn sum to 10 and suppress it; 6 and 5 would show it. The
        // direction and points stay filled in even when shown is false.
        if (remaining <= ARThresholds::kMinWalkAfterTurn) return r;
        break;
    }
    r.shown = true;
    return r;
}

TransitCheckpoint findTransitCheckpoint(const Routing::PathResult& route, const WorldPoint& user, float mapHeight,
                                        float worldScale, double mapScale) {
    TransitCheckpoint r;
    if (route.nodes.size() < 2) return r;
    for (std::size_t i = 0; i + 1 < route.nodes.size(); ++i) {
        const Routing::PathNode& node = route.nodes[i];
        if (!node.next || !node.current) continue;
        const std::string key = transitTextKey(node.nextPathType);
        if (key.empty()) continue;
        r.found = true;
        r.anchor = resolveWorldPosition(node.current->getX(), node.current->getY(), mapHeight, worldScale);
        r.distance = static_cast<float>(glm::length(user - r.anchor) / worldScale / mapScale);
        // World length is divided by both scales to get metres. At exactly 30 m the sign still has
        // the general text and type -1; below that it names the transit.
        if (r.distance >= ARThresholds::kTransitNear) {
            r.textKey = "KESTRA_JUNCTION_MESSAGE";
            r.type = -1;
        } else {
            r.textKey = key;
            r.type = node.nextPathType;
        }
        return r;
    }
    return r;
}

bool isNearDestination(float distanceRemaining) { return distanceRemaining <= ARThresholds::kDestinationNear; }

std::optional<WorldPoint> junctionMarkerPoint(const WorldPoint& user, const WorldPoint& junction,
                                              const WorldPoint& afterJunction, double mapScale) {
    const double dj = glm::length(user - junction) / mapScale;
    // Written as a negated comparison so that a distance that is not a number also yields no
    // marker.
    if (!(dj <= ARThresholds::kJunctionMarkerRange)) return std::nullopt;
    const double ahead = ARThresholds::kJunctionMarkerAhead;
    // The factor stretches the vector to the junction to 20 m. At 10 m away it is 2, so the marker
    // lies 10 m beyond the junction; it keeps the same distance from the user as they approach.
    if (dj > 0.0) return WorldPoint(user + (junction - user) * static_cast<float>(ahead / dj));
    // On the junction itself the direction to it is undefined; look along the walk after the turn.
    const double along = glm::length(afterJunction - junction) / mapScale;
    if (!(along > 0.0)) return std::nullopt;
    return WorldPoint(junction + (afterJunction - junction) * static_cast<float>(ahead / along));
}

ClueSide clueFor(float cam, float tb) {
    const float x = MeasurementHelper::roundDegree(cam - tb);
    // With cam 90 and tb 30 the difference is 60, so the target is to the left. With cam 30 and tb
    // 90 it wraps to 300, so it is to the right. Exactly 25 or 335 already shows a clue.
    if (x < ARThresholds::kClueAheadBelow || x > ARThresholds::kClueAheadAbove) return ClueSide::None;
    return x < 180.0f ? ClueSide::Left : ClueSide::Right;
}

bool isJunctionBehind(float cam, float junctionBearing) {
    const float jb = MeasurementHelper::roundDegree(cam - junctionBearing);
    // Both limits are inclusive: a camera bearing of 200 and a junction at 20 differ by 180, which
    // counts as behind.
    return jb >= ARThresholds::kJunctionBehindFrom && jb <= ARThresholds::kJunctionBehindTo;
}

bool isTargetBehind(float cam, float tb) {
    return MeasurementHelper::roundDegree(MeasurementHelper::differenceBetweenTwoDegree(cam, tb)) >
           ARThresholds::kTargetBehind;
}

int cameraDirectionState(bool leftClueVisible, bool rightClueVisible) {
    if (!leftClueVisible && !rightClueVisible) return 1;
    return leftClueVisible ? 2 : 3;
}

const char* cameraDirectionText(int state) {
    switch (state) {
    case 2:
        return "right";
    case 3:
        return "left";
    default:
        return "forward";
    }
}

std::string twoLineText(const std::string& text, float maxWidth,
                        const std::function<float(const std::string&)>& measure) {
    // The added blank makes the last word end at a blank too, so the loop measures it like the
    // others. With one unit per character and a width of 5, "AA BB CC DD" breaks at the blank
    // before CC and gives "AA BB" and "CC DD". A further "EE" would turn the second line into "CC
    // DD...".
    const std::string s = text + " ";
    std::size_t previous = 0; // index of the last blank that still fitted; 0 for none
    bool havePrevious = false;
    std::string first, rest;
    bool broken = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != ' ') continue;
        // A first word wider than the line has no earlier blank to break at, so it stays whole and
        // the break comes after it.
        if (measure(s.substr(0, i)) > maxWidth && havePrevious && previous > 0) {
            first = s.substr(0, previous) + "\n";
            rest = s.substr(previous + 1);
            broken = true;
            break;
        }
        previous = i;
        havePrevious = true;
    }
    if (!broken) return text;

    std::size_t last = 0;
    bool haveLast = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != ' ') continue;
        if (measure(rest.substr(0, i)) > maxWidth) {
            // When the first word of the second line is already too wide, the dots alone remain.
            rest = (haveLast ? rest.substr(0, last) : std::string()) + "...";
            return first + rest;
        }
        last = i;
        haveLast = true;
    }
    // The rest fits: drop the blank added for the walk.
    if (!rest.empty() && rest.back() == ' ') rest.pop_back();
    return first + rest;
}

int signCentrePieceCount(float labelWidth, float pieceWidth) {
    // Keeps a zero width out of the division and a non-finite value out of the conversion to int.
    // Otherwise a label of 100 with pieces of 30 needs 4 to cover it, plus 3, so 7.
    if (!(pieceWidth > 0.0f) || !(labelWidth > 0.0f) || !std::isfinite(labelWidth)) return 3;
    return static_cast<int>(std::ceil(labelWidth / pieceWidth)) + 3;
}

std::string pathTypeImageName(int pathType) {
    switch (pathType) {
    case 2:
    case 3:
        return "ar_icon_escalators@2x.png";
    case 4:
    case 5:
        return "icon_stair_blue@2x.png";
    case 6:
    case 7:
        return "ar_icon_lift@2x.png";
    case 9:
        return "ar_icon_departures@2x.png";
    case 10:
        return "ar_icon_apm@2x.png";
    case 11:
        return "ar_icon_shuttle@2x.png";
    case 13:
    case 15:
        return "ar_icon_immi@2x.png";
    case 14:
        return "ar_icon_customs@2x.png";
    default:
        return "icon_location@2x.png";
    }
}

// The types listed here are the ones that have a picture in pathTypeImageName, so extend both
// together. A type without a key is passed over by findTransitCheckpoint, while one without a
// picture falls back to the location icon.
std::string transitTextKey(int pathType) {
    switch (pathType) {
    case 2:
    case 3:
        return "KESTRAMAP_NAV_TAKING_ESCALATOR";
    case 4:
    case 5:
        return "KESTRAMAP_NAV_TAKING_STAIR";
    case 6:
    case 7:
        return "KESTRAMAP_NAV_TAKING_LIFT";
    case 9:
        return "KESTRAMAP_NAV_STEP_IMMIGRATION_CHECK";
    case 10:
        return "KESTRAMAP_NAV_TAKING_APM";
    case 11:
        return "KESTRAMAP_NAV_TAKING_SHUTTLE_BUS";
    case 13:
        return "KESTRAMAP_NAV_STEP_SECURITY_CHECK";
    case 14:
        return "KESTRAMAP_NAV_STEP_CUSTOM_CHECK";
    case 15:
        return "KESTRAMAP_NAV_STEP_ARR_IMMIGRATION_CHECK";
    default:
        return std::string();
    }
}

} // namespace Velm::AR
