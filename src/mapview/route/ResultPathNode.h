#pragma once
// The route on the floor map: the part of the route on the shown floor (every
// floor's part in path overview) as coloured stretches, with arrows gliding
// along it in the walking direction. A child of the floor node; all geometry
// is in floor-node points.
#include <memory>
#include <vector>

#include "mapview/route/PathDrawer.h"
#include "platform/Node.h"
#include "platform/Sprite.h"
#include "routing/PathResult.h"

namespace Velm::Engine {
class CoreEngine;
}

namespace Velm::MapView {

class ResultPathNode : public Platform::Node {
public:
    static constexpr float kGlobalOrder = 700.0f;
    static constexpr float kLineWidth = 6.0f;
    // Screen points of tolerance when simplifying the route at the current scale.
    static constexpr float kSimplificationPoints = 6.0f;
    // Arrow spacing in arrow heights on screen: one height plus a gap of one and a half.
    static constexpr float kArrowSpacingHeights = 2.5f;
    static constexpr const char* kArrowImage = "map_path_arrow_yellow@2x.png";
    static const Platform::Color4B kDefaultPathColor;
    // While riding a lift the route is not drawn.
    static constexpr int kLiftBeaconType = 4;
    // Navigation step in which the map scene clears the route instead of drawing it.
    static constexpr int kNavigatingStep = 2;

    // One arrow of the per-frame layout.
    struct Arrow {
        Platform::Vec2 position;
        float rotation = 0.0f; // degrees clockwise; an up-pointing image then points along the route
    };

    static std::shared_ptr<ResultPathNode> create();
    ResultPathNode();
    ~ResultPathNode() override;

    // Rebuilds the polylines; the map scene calls it every frame.
    void drawResultPath(const Routing::PathResult& result, int mapId, float scale, float rotation);
    void clearSearhResult();
    void hideSearchPath();
    void showSearchPath();
    bool isSearchPathHidden() const { return searchPathHidden; }
    void setCurrentMapId(int mapId) { currentMapId = mapId; }
    int getCurrentMapId() const { return currentMapId; }
    // The stored route cut into pieces wherever the floor changes.
    std::vector<Routing::PathResult> findAllSubpath() const;
    static std::vector<Routing::PathResult> findAllSubpath(const Routing::PathResult& route);

    const Routing::PathResult& getRoute() const { return route; }
    const std::shared_ptr<PathDrawer>& getDrawer() const { return drawer; }
    const std::shared_ptr<Platform::Sprite>& getArrowHolder() const { return arrowHolder; }
    void setArrowPhase(float phase) { arrowPhase = phase; }
    float getArrowPhase() const { return arrowPhase; }
    float getRouteScale() const { return routeScale; }

    // The colour a leg of this path type is drawn in, 0...1 per channel.
    static Platform::Color4F colorForPathType(int pathType);
    // Arrows along stretches: `spacing` apart in floor units, advanced by
    // phase x spacing; what a segment leaves over carries into the next one.
    static std::vector<Arrow> placeArrows(const std::vector<std::vector<Platform::Vec2>>& stretches, float spacing,
                                          float phase);

    // The navigation engine whose lift state hides the route; null is the process's engine.
    void setEngine(const Engine::CoreEngine* navigationEngine) { engine_ = navigationEngine; }

    // Re-lays the arrows from the drawer's stretches.
    void update(float dt) override;

private:
    bool searchPathHidden = false;
    int currentMapId = 0;
    Routing::PathResult route;
    std::shared_ptr<PathDrawer> drawer;
    std::shared_ptr<Platform::Sprite> arrowHolder;
    float arrowPhase = 0.0f;
    float routeScale = 1.0f;

    const Engine::CoreEngine* engine_ = nullptr;
};

} // namespace Velm::MapView
