#pragma once
// The AR view's decisions as plain functions: where the user and the targets
// sit in world space, which turn, transit or destination the sign shows, where
// the turn marker goes, which edge clue shows and how a sign text breaks.
// The scene only applies their results to its nodes.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "routing/PathResult.h"

namespace Velm::Platform {
class Camera;
}

namespace Velm::AR {

using WorldPoint = Platform::Vec2;

struct ARThresholds {
    static constexpr float kJunctionMarkerRange = 15.0f; // metres
    static constexpr float kJunctionMarkerAhead = 20.0f; // metres
    static constexpr float kTransitNear = 30.0f; // metres
    static constexpr float kDestinationNear = 40.0f; // metres
    static constexpr double kMinWalkAfterTurn = 10.0; // edge distance units
    static constexpr float kSimplifyTolerance = 9.8f;
    static constexpr float kClueAheadBelow = 25.0f; // degrees
    static constexpr float kClueAheadAbove = 335.0f;
    static constexpr float kJunctionBehindFrom = 110.0f;
    static constexpr float kJunctionBehindTo = 290.0f;
    static constexpr float kTargetBehind = 120.0f;
};

// Map pixels (y down) to world units (y up) on a map of the given height.
WorldPoint resolveWorldPosition(float x, float y, float mapHeight, float worldScale);

// The camera's projection to the window (origin top-left); with flip the y axis
// points up. Both coordinates are rounded half away from zero.
Platform::Vec2 projectToScreen(const Platform::Camera& camera, const Platform::Vec3& world, bool flip);

// The first turn ahead along the walking stretch at the start of the route.
struct JunctionSearch {
    bool shown = false; // a turn worth showing was found
    int junctionDirection = 1;
    int followingDirection = 0;
    WorldPoint junctionPoint{0.0f, 0.0f};
    WorldPoint followingPoint{0.0f, 0.0f};
    // Unset when the route has no walking stretch; the caller keeps its previous value.
    std::optional<WorldPoint> afterJunctionPoint;
};
JunctionSearch findJunction(const Routing::PathResult& route, float mapHeight, float worldScale);

// The next transit (lift, escalator, checkpoint ...) of the route.
struct TransitCheckpoint {
    bool found = false;
    WorldPoint anchor{0.0f, 0.0f};
    float distance = 0.0f; // metres from the user
    int type = -1; // -1 when far: the sign then shows the plain junction text
    std::string textKey;
};
TransitCheckpoint findTransitCheckpoint(const Routing::PathResult& route, const WorldPoint& user, float mapHeight,
                                        float worldScale, double mapScale);

bool isNearDestination(float distanceRemaining);

// Where the turn marker goes: 20 m from the user towards the junction, when the
// junction is at most 15 m away. Standing on the junction puts it 20 m along
// the walk after the turn, or nowhere when there is no such direction.
std::optional<WorldPoint> junctionMarkerPoint(const WorldPoint& user, const WorldPoint& junction,
                                              const WorldPoint& afterJunction, double mapScale);

enum class ClueSide { None, Left, Right };
// cam and tb are bearings in degrees; the clue points to where the target lies.
ClueSide clueFor(float cam, float tb);
bool isJunctionBehind(float cam, float junctionBearing);
bool isTargetBehind(float cam, float tb);
// 1 forward, 2 right (the target is off to the left), 3 left.
int cameraDirectionState(bool leftClueVisible, bool rightClueVisible);
const char* cameraDirectionText(int state);

// Breaks a sign text into at most two lines of the given width, the second
// shortened with "...". `measure` gives the width of a text.
std::string twoLineText(const std::string& text, float maxWidth,
                        const std::function<float(const std::string&)>& measure);

// How many centre pieces of width `pieceWidth` a sign needs around a label;
// none extra for an image that failed to load (width 0).
int signCentrePieceCount(float labelWidth, float pieceWidth);

std::string pathTypeImageName(int pathType);
// The localisation key of a transit sign; empty for types without one.
std::string transitTextKey(int pathType);

} // namespace Velm::AR
