/*
 * Turns a route into coloured stretches for the drawer and moves arrows along them.
 * drawResultPath() splits the route by map, converts its vertices to floor points and starts a new
 * stretch where the path type changes. update() rebuilds the arrow sprites from the drawer's
 * simplified points and the phase set by ArrowAnimator, so the arrows follow the line as drawn.
 * Both methods use routeScale and check searchPathHidden, and once the drawer is cleared the next
 * update() finds no stretches to put arrows on.
 */
#include "mapview/route/ResultPathNode.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "data/DataManager.h"
#include "engine/CoreEngine.h"
#include "mapview/MapController.h"
#include "mapview/route/ArrowAnimator.h"
#include "mapview/widgets/ColorUtils.h"
#include "platform/Actions.h"
#include "platform/Stage.h"
#include "platform/TextureCache.h"

namespace Velm::MapView {

using Platform::Vec2;

const Platform::Color4B ResultPathNode::kDefaultPathColor{43, 160, 219, 255};

std::shared_ptr<ResultPathNode> ResultPathNode::create() {
    auto node = std::make_shared<ResultPathNode>();
    // The repeating action drives arrowPhase; a node built through the constructor alone does not
    // get it.
    node->runAction(Platform::RepeatForever::create(ArrowAnimator::create(ArrowAnimator::kDuration)));
    return node;
}

ResultPathNode::ResultPathNode() {
    setGlobalZOrder(kGlobalOrder);
    drawer = PathDrawer::create();
    drawer->setGlobalZOrder(kGlobalOrder);
    arrowHolder = Platform::Sprite::create();
    // Same corner anchor as the drawer, so arrow positions and stretch points share one space.
    arrowHolder->setAnchorPoint(Vec2(0.0f, 0.0f));
    arrowHolder->setGlobalZOrder(kGlobalOrder);
    scheduleUpdate();
}

ResultPathNode::~ResultPathNode() = default;

std::vector<Routing::PathResult> ResultPathNode::findAllSubpath(const Routing::PathResult& whole) {
    std::vector<Routing::PathResult> pieces;
    int previousMap = 0;
    for (std::size_t i = 0; i < whole.nodes.size(); ++i) {
        const Routing::PathNode& step = whole.nodes[i];
        const int mapId = step.current ? step.current->getMapId() : 0;
        // The first node opens a piece whatever its map, so no piece is empty and callers may read
        // nodes.front(). Map ids 1, 1, 2, 1 give three pieces, since a map visited again starts a
        // new one. A node without a vertex counts as map 0.
        if (i == 0 || mapId != previousMap) {
            Routing::PathResult piece;
            piece.weight = whole.weight;
            piece.from = whole.from;
            piece.to = whole.to;
            pieces.push_back(std::move(piece));
        }
        pieces.back().nodes.push_back(step);
        previousMap = mapId;
    }
    return pieces;
}

std::vector<Routing::PathResult> ResultPathNode::findAllSubpath() const { return findAllSubpath(route); }

// Reads the store's index, so the caller should hold the store mutex, as drawResultPath() does. An
// unknown type or an empty colour gives the default.
Platform::Color4F ResultPathNode::colorForPathType(int pathType) {
    const DataManager* store = DataManager::getInstance();
    auto it = store->pathTypeIndex.find(pathType);
    if (it != store->pathTypeIndex.end() && !it->second.getColor().empty()) {
        int r = 0, g = 0, b = 0, a = 255;
        ColorUtils::getRGBAFromHexString(it->second.getColor(), &r, &g, &b, &a);
        return Platform::Color4F(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
    }
    return Platform::Color4F(kDefaultPathColor);
}

void ResultPathNode::drawResultPath(const Routing::PathResult& result, int mapId, float scale, float) {
    routeScale = scale;
    // The parent's height is needed below to flip y, so nothing can be laid out without a parent.
    if (!getParent()) {
        drawer->clear();
        return;
    }
    const Engine::CoreEngine* engine = engine_ ? engine_ : Engine::CoreEngine::getInstance();
    // These exits come before route is assigned, so it keeps the last route that was drawn.
    if (result.empty() || searchPathHidden || engine->getPreviousBeaconType() == kLiftBeaconType) {
        drawer->clear();
        return;
    }
    // clearSearhResult() and hideSearchPath() remove the children, so they are attached again here
    // when needed.
    if (drawer->getParent() != this) addChild(drawer);
    if (arrowHolder->getParent() != this) addChild(arrowHolder);
    route = result;
    drawer->clear();
    currentMapId = mapId;

    const float s = Platform::Stage::getInstance().getContentScaleFactor();
    const float parentHeight = getParent()->getContentSize().height;
    const bool overview = MapController::getInstance()->isEnablePathOverview();
    // Held through the loop because colorForPathType() looks up the store for each step.
    std::lock_guard<std::recursive_mutex> lock(DataManager::getInstance()->getStoreMutex());
    for (const Routing::PathResult& piece : findAllSubpath()) {
        const Routing::Vertex* first = piece.nodes.front().current;
        if (!overview && !(first && first->getMapId() == mapId)) continue;
        drawer->begin();
        // Divided by the scale so that the tolerance stays the same on screen at each zoom. It
        // must be set before end(), which simplifies with it.
        drawer->setSimplificationEpsilon(kSimplificationPoints / scale);
        drawer->setLineWidth(kLineWidth);
        drawer->setScaleDivisor(scale);
        int previousType = 0;
        for (std::size_t i = 0; i < piece.nodes.size(); ++i) {
            const Routing::PathNode& step = piece.nodes[i];
            if (!step.current) continue;
            const int type = step.nextPathType;
            const Platform::Color4F color = colorForPathType(type);
            // Vertex y grows downwards and node y upwards: with s 2 and a parent height of 500,
            // vertex (200, 300) becomes (100, 350).
            const Vec2 point(step.current->getX() / s, parentHeight - step.current->getY() / s);
            // The type belongs to the way leaving this node, so the old stretch ends at this point
            // and the new colour starts from it.
            if (i > 0 && type != previousType) {
                // Both stretches hold the boundary point, so the line has no gap.
                drawer->pushPoint(point);
                drawer->end();
                drawer->begin();
                drawer->pushPoint(point);
                drawer->setPathColor(color);
            } else {
                drawer->setPathColor(color);
                drawer->pushPoint(point);
            }
            previousType = type;
        }
        drawer->end();
    }
}

void ResultPathNode::clearSearhResult() {
    removeAllChildren();
    route = Routing::PathResult();
}

void ResultPathNode::hideSearchPath() {
    // The flag keeps drawResultPath() from filling the drawer again and stops update() from making
    // arrows.
    searchPathHidden = true;
    removeAllChildren();
    drawer->clear();
}

// Lowers the flag only; the line returns with the next drawResultPath(), which attaches the
// children and fills the drawer.
void ResultPathNode::showSearchPath() { searchPathHidden = false; }

std::vector<ResultPathNode::Arrow> ResultPathNode::placeArrows(const std::vector<std::vector<Vec2>>& stretches, float d,
                                                               float phase) {
    std::vector<Arrow> arrows;
    if (!(d > 0.0f) || !std::isfinite(d)) return arrows;
    for (const auto& pts : stretches) {
        if (pts.size() < 2) continue;
        float carry = 0.0f;
        for (std::size_t i = 1; i < pts.size(); ++i) {
            const Vec2& p = pts[i - 1];
            const Vec2& q = pts[i];
            const float length = glm::length(q - p);
            // A repeated point is no segment: it neither gets arrows nor eats the carry.
            if (!(length > 0.0f) || !std::isfinite(length)) continue;
            // The cap keeps the conversion to int in range when the spacing is tiny.
            const int count = static_cast<int>(std::min(length / d, 1.0e6f));
            // Length 25, spacing 10, phase 0.5 and no carry give two arrows, at 5 and 15, and
            // leave a carry of 5 for the next segment. A full phase moves an arrow by one spacing,
            // to where the one ahead of it started, so the restart at 0 doesn't show as a jump
            // between them.
            const float start = (carry + d * phase) / length;
            // With x mirrored and 90 taken off, a segment going up gives rotation 0, right 90,
            // down 180 and left -90.
            float angle = std::atan2(q.y - p.y, p.x - q.x);
            if (angle < 0.0f) angle += 6.2831855f;
            const float rotation = angle * 57.29578f - 90.0f;
            for (int j = 0; j < count; ++j) {
                float t = static_cast<float>(j) * d / length + start;
                if (t < 0.0f) t = 0.0f;
                // Carry and phase together can push the last arrows past the segment's end; those
                // are dropped.
                if (t > 1.0f) continue;
                arrows.push_back({p + (q - p) * t, rotation});
            }
            carry = length - static_cast<float>(count) * d;
        }
    }
    return arrows;
}

void ResultPathNode::update(float) {
    // Emptied before the checks below, so a hidden route keeps no arrows from the previous frame.
    arrowHolder->removeAllChildren();
    if (searchPathHidden) return;
    if (!(routeScale > 0.0f) || !std::isfinite(routeScale)) return;
    auto texture = Platform::Stage::getInstance().getTextureCache().addImage(kArrowImage);
    if (!texture) return;
    auto probe = Platform::Sprite::createWithTexture(texture);
    const float h = probe->getContentSize().height;
    // Spacing and sprite scale are both divided by routeScale, so arrows keep their size and
    // distance on screen while the map zooms.
    const float spacing = kArrowSpacingHeights * h / routeScale;
    std::vector<std::vector<Vec2>> stretches;
    for (int i = 0; i < drawer->getNumberOfSubPath(); ++i)
        stretches.push_back(drawer->getSubPathAtIndex(i)->simplifiedPoints);
    for (const Arrow& arrow : placeArrows(stretches, spacing, arrowPhase)) {
        auto sprite = Platform::Sprite::createWithTexture(texture);
        sprite->setPosition(arrow.position);
        sprite->setRotation(arrow.rotation);
        sprite->setScale(1.0f / routeScale);
        sprite->setGlobalZOrder(kGlobalOrder);
        arrowHolder->addChild(sprite);
    }
}

} // namespace Velm::MapView
