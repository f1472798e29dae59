// The spatial index must answer exactly what the linear scans answer, ties
// included; these tests compare both on random networks built to tie often.
#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "routing/GeoCoordinate.h"
#include "routing/VertexMap.h"
#include "support/scans/ReferenceScans.h"

using Velm::Data::Node;
using Velm::Data::Path;
using Velm::Routing::BaseEdge;
using Velm::Routing::Point;
using Velm::Routing::Vertex;
using Velm::Routing::VertexMap;
using Velm::Testing::findNearbyBetweenVertexLinear;
using Velm::Testing::nearestPolylineLocationToCoordinateLinear;

namespace {

struct RandomNetwork {
    std::vector<Node> nodes;
    std::vector<Path> paths;
};

// Integer coordinates on a small grid, repeated positions, parallel and
// reversed paths, mixed types and maps, odd ids (0, negative) and the odd
// node at infinity: everything that makes two candidates tie.
RandomNetwork makeNetwork(std::mt19937& rng, int nodeCount, int pathCount, bool withOddIds) {
    RandomNetwork net;
    std::uniform_int_distribution<int> coord(0, 60);
    std::uniform_int_distribution<int> mapPick(1, 3);
    for (int i = 0; i < nodeCount; ++i) {
        int id = i + 1;
        if (withOddIds && i == 0) id = 0;
        if (withOddIds && i == 1) id = -3;
        float x = static_cast<float>(coord(rng)) * 2.5f;
        float y = static_cast<float>(coord(rng)) * 2.5f;
        if (withOddIds && i == 2) x = std::numeric_limits<float>::infinity();
        net.nodes.emplace_back(id, mapPick(rng) == 3 ? 2 : 1, x, y, 0.0f, 1, std::vector<int>{});
    }
    const int types[] = {1, 1, 1, 8, 12, 2, 4, 13};
    std::uniform_int_distribution<int> nodePick(0, nodeCount - 1);
    std::uniform_int_distribution<int> typePick(0, 7);
    std::uniform_int_distribution<int> weightPick(1, 4);
    for (int i = 0; i < pathCount; ++i) {
        const Node& a = net.nodes[nodePick(rng)];
        const Node& b = net.nodes[nodePick(rng)];
        const int type = types[typePick(rng)];
        const double w = weightPick(rng);
        const int pid = 1000 + i;
        net.paths.emplace_back(pid, type, a.getId(), b.getId(), true, w, w, 0.0f, false, false, w, w, pid, "",
                               std::vector<Velm::Data::Schedule>{});
        if (i % 5 == 0) { // the reverse direction, and now and then a parallel twin of another type
            net.paths.emplace_back(pid + 50000, type, b.getId(), a.getId(), true, w, w, 0.0f, false, false, w, w,
                                   pid + 50000, "", std::vector<Velm::Data::Schedule>{});
        }
        if (i % 7 == 0) {
            net.paths.emplace_back(pid + 90000, 8, a.getId(), b.getId(), true, w + 1, w + 1, 0.0f, false, false, w + 1,
                                   w + 1, pid + 90000, "", std::vector<Velm::Data::Schedule>{});
        }
    }
    return net;
}

std::vector<Point> queryPoints(std::mt19937& rng, const RandomNetwork& net, int count) {
    std::vector<Point> points;
    std::uniform_real_distribution<float> any(-20.0f, 170.0f);
    std::uniform_int_distribution<int> grid(0, 120);
    std::uniform_int_distribution<std::size_t> nodePick(0, net.nodes.size() - 1);
    for (int i = 0; i < count; ++i) {
        switch (i % 4) {
        case 0:
            points.emplace_back(any(rng), any(rng), 0.0f);
            break;
        case 1:
            points.emplace_back(grid(rng) * 1.25f, grid(rng) * 1.25f, 0.0f);
            break; // on grid lines and midpoints
        case 2: {
            const Node& n = net.nodes[nodePick(rng)];
            points.emplace_back(n.getX(), n.getY(), 7.0f); // exactly on a node
            break;
        }
        default: {
            const Node& a = net.nodes[nodePick(rng)];
            const Node& b = net.nodes[nodePick(rng)];
            points.emplace_back((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2, 0.0f);
        }
        }
    }
    return points;
}

// The walkways nearest to p in scan order, to explain a disagreement.
std::string nearestCandidates(const VertexMap& map, const Point& p, int mapId) {
    std::string out;
    for (const auto& [id, u] : map.getVertices()) {
        if (!u || u->mapId != mapId) continue;
        int pos = 0;
        for (const auto* e : u->outgoingEdges) {
            const Vertex* w = e->getToVertex();
            ++pos;
            if (!BaseEdge::isWalkable(e->getPathType()) || !w || w->mapId != mapId) continue;
            float d = 0;
            Velm::Routing::GeoCoordinate::nearestPointToPointOnLineSegment(p, Point(u->x, u->y, 0),
                                                                           Point(w->x, w->y, 0), &d);
            if (d < 40)
                out += " [u" + std::to_string(id) + "#" + std::to_string(pos - 1) + " e" + std::to_string(e->getId()) +
                       " d=" + std::to_string(d) + "]";
        }
    }
    return out;
}

void expectSameSnap(VertexMap& map, const Point& p, int mapId) {
    double dIndex = -1, dLinear = -1;
    map.lastBlueDotStayTime = -7;
    const Point a = map.nearestPolylineLocationToCoordinate(p, mapId, BaseEdge::WALKWAY, &dIndex);
    const int blueIndex = map.getLastBlueDotStayTime();
    map.lastBlueDotStayTime = -7;
    const Point b = nearestPolylineLocationToCoordinateLinear(map, p, mapId, BaseEdge::WALKWAY, &dLinear);
    ASSERT_EQ(a, b) << "p=(" << p.x << "," << p.y << ") map " << mapId;
    ASSERT_EQ(dIndex, dLinear);
    ASSERT_EQ(blueIndex, map.getLastBlueDotStayTime())
        << "p=(" << p.x << "," << p.y << ") map " << mapId << nearestCandidates(map, p, mapId);
}

struct NearbyOut {
    Vertex* from = nullptr;
    Vertex* to = nullptr;
    double fromRatio = -1, toRatio = -1;
    int reverseId = -1, forwardId = -1;
    bool operator==(const NearbyOut& o) const {
        auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        return from == o.from && to == o.to && same(fromRatio, o.fromRatio) && same(toRatio, o.toRatio) &&
               reverseId == o.reverseId && forwardId == o.forwardId;
    }
};

void expectSameNearby(const VertexMap& map, Vertex* v) {
    NearbyOut a, b;
    map.findNearbyBetweenVertex(v, &a.from, &a.fromRatio, &a.to, &a.toRatio, &a.reverseId, &a.forwardId);
    findNearbyBetweenVertexLinear(map, v, &b.from, &b.fromRatio, &b.to, &b.toRatio, &b.reverseId, &b.forwardId);
    ASSERT_TRUE(a == b) << "vertex " << v->id << " at (" << v->x << "," << v->y << "): index from "
                        << (a.from ? a.from->id : 0) << " edge " << a.forwardId << ", linear from "
                        << (b.from ? b.from->id : 0) << " edge " << b.forwardId;
}

} // namespace

TEST(WalkwayIndexAgreement, RandomNetworksSnapAndSpliceLikeTheLinearScan) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const bool odd = seed % 3 == 0;
        RandomNetwork net = makeNetwork(rng, 20 + static_cast<int>(seed) * 5, 30 + static_cast<int>(seed) * 12, odd);
        VertexMap map(net.nodes, net.paths);
        const auto points = queryPoints(rng, net, 120);
        for (const Point& p : points) {
            for (int mapId : {1, 2, 5}) ASSERT_NO_FATAL_FAILURE(expectSameSnap(map, p, mapId));
        }
        // Splice queries from arbitrary positions and from the network's own vertices.
        Vertex here(Vertex::kCurrentLocationId, 0, 0, 0, 1);
        for (const Point& p : points) {
            here.x = p.x;
            here.y = p.y;
            here.mapId = p.z > 0 ? 2 : 1;
            ASSERT_NO_FATAL_FAILURE(expectSameNearby(map, &here));
        }
        for (const auto& [id, v] : map.getVertices()) ASSERT_NO_FATAL_FAILURE(expectSameNearby(map, v));

        // With the current-location vertex spliced in, its own legs are candidates too.
        for (std::size_t i = 0; i < points.size(); i += 10) {
            here.x = points[i].x;
            here.y = points[i].y;
            here.mapId = 1;
            map.removeCustomVertex(&here);
            map.addCustomVertex(&here, true);
            for (std::size_t j = 0; j < points.size(); j += 7)
                ASSERT_NO_FATAL_FAILURE(expectSameSnap(map, points[j], 1));
            ASSERT_NO_FATAL_FAILURE(expectSameSnap(map, Point(here.x, here.y, 0), 1));
        }
        map.removeCustomVertex(&here);
    }
}

TEST(WalkwayIndexAgreement, CustomVertexThatHidesANetworkVertex) {
    std::mt19937 rng(99);
    RandomNetwork net = makeNetwork(rng, 60, 150, false);
    VertexMap map(net.nodes, net.paths);
    const auto points = queryPoints(rng, net, 60);
    // A caller splices a vertex under an id the network already uses: the
    // hidden vertex drops out of every scan until the next rebuild.
    Vertex impostor(5, 10, 10, 0, 1);
    map.addCustomVertex(&impostor, true);
    for (const Point& p : points) ASSERT_NO_FATAL_FAILURE(expectSameSnap(map, p, 1));
    map.removeCustomVertex(&impostor);
    for (const Point& p : points) ASSERT_NO_FATAL_FAILURE(expectSameSnap(map, p, 1));
    // A network vertex passed in as custom keeps its own edges until removed.
    Vertex* seven = map.getVertexByID(7);
    map.addCustomVertex(seven, false);
    for (const Point& p : points) ASSERT_NO_FATAL_FAILURE(expectSameSnap(map, p, seven->mapId));
    map.removeCustomVertex(seven);
    for (const Point& p : points) ASSERT_NO_FATAL_FAILURE(expectSameSnap(map, p, 1));
    map.updateByNodesAndPaths(net.nodes, net.paths);
    for (const Point& p : points) ASSERT_NO_FATAL_FAILURE(expectSameSnap(map, p, 1));
}

TEST(WalkwayIndexAgreement, PointsThatAreNotFiniteFindNothing) {
    std::mt19937 rng(5);
    RandomNetwork net = makeNetwork(rng, 30, 60, true);
    VertexMap map(net.nodes, net.paths);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Point& p : {Point(nan, 1, 0), Point(inf, 3, 0), Point(2, -inf, 0)}) {
        ASSERT_NO_FATAL_FAILURE(expectSameSnap(map, p, 1));
    }
}

TEST(WalkwayIndexAgreement, ManyWalkwaysTiedAtAHub) {
    // 24 walkways meet at the hub: a fix on the hub is at distance 0 from all
    // of them, and the scan order alone decides (lowest from-vertex id first).
    std::vector<Node> nodes{Node(50, 1, 100, 100, 0, 1, {})};
    std::vector<Path> paths;
    for (int i = 0; i < 12; ++i) {
        const float angle = static_cast<float>(i) * 0.5236f;
        const int leaf = 60 - i; // ids below and above the hub's
        nodes.emplace_back(leaf + (i % 2 ? 0 : 20), 1, 100 + 40 * std::cos(angle), 100 + 40 * std::sin(angle), 0, 1,
                           std::vector<int>{});
        const int id = nodes.back().getId();
        paths.emplace_back(100 + i, 1, 50, id, true, 1, 1, 0.0f, false, false, 1, 1, 100 + i, "",
                           std::vector<Velm::Data::Schedule>{});
        paths.emplace_back(200 + i, 1, id, 50, true, 1, 1, 0.0f, false, false, 1, 1, 200 + i, "",
                           std::vector<Velm::Data::Schedule>{});
    }
    VertexMap map(nodes, paths);
    for (const Point& p : {Point(100, 100, 0), Point(100, 100, 3), Point(100.0001f, 100, 0)}) {
        ASSERT_NO_FATAL_FAILURE(expectSameSnap(map, p, 1));
    }
    Vertex here(Vertex::kCurrentLocationId, 100, 100, 0, 1);
    ASSERT_NO_FATAL_FAILURE(expectSameNearby(map, &here));
}

TEST(WalkwayIndexAgreement, RebuildWhileAPositionIsSpliced) {
    std::mt19937 rng(11);
    RandomNetwork net = makeNetwork(rng, 80, 200, false);
    VertexMap map(net.nodes, net.paths);
    const auto points = queryPoints(rng, net, 80);
    Vertex here(Vertex::kCurrentLocationId, points[0].x, points[0].y, 0, 1);
    map.addCustomVertex(&here, true);
    // Live times change the durations; the network is rebuilt under the spliced position.
    for (auto& p : net.paths) p.setDurationTime(p.getDuration() + 1);
    map.updateByNodesAndPaths(net.nodes, net.paths);
    EXPECT_EQ(map.getVertexByID(-999), &here);
    for (const Point& p : points) ASSERT_NO_FATAL_FAILURE(expectSameSnap(map, p, 1));
    Vertex other(77777, points[1].x, points[1].y, 0, 1);
    ASSERT_NO_FATAL_FAILURE(expectSameNearby(map, &other));
    map.removeCustomVertex(&here);
}

TEST(WalkwayIndexAgreement, WalksOfNearbyFixesAgreeWithTheScanAcrossRebuilds) {
    // Each query remembers the walkways it gathered; the next one close by may
    // answer from them. Walks in small and large steps, snap and splice taking
    // turns as a fix does, with the network moved and rebuilt mid-walk.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        RandomNetwork net = makeNetwork(rng, 40 + static_cast<int>(seed) * 10, 80 + static_cast<int>(seed) * 20,
                                        seed % 4 == 0);
        VertexMap map(net.nodes, net.paths);
        std::uniform_real_distribution<float> step(-1.5f, 1.5f);
        std::uniform_int_distribution<int> half(0, 240);
        Vertex here(Vertex::kCurrentLocationId, 70, 70, 0, 1);
        for (int k = 0; k < 600; ++k) {
            if (k % 97 == 0) { // a jump across the venue
                here.x = 0.625f * static_cast<float>(half(rng));
                here.y = 0.625f * static_cast<float>(half(rng));
            } else {
                here.x += step(rng);
                here.y += step(rng);
            }
            if (k % 150 == 75) {
                // The same ids somewhere else: what was remembered no longer holds.
                for (auto& n : net.nodes)
                    n = Node(n.getId(), n.getMapId(), n.getX() + 3.75f, n.getY() - 1.25f, 0.0f, 1, std::vector<int>{});
                map.updateByNodesAndPaths(net.nodes, net.paths);
            }
            ASSERT_NO_FATAL_FAILURE(expectSameSnap(map, Point(here.x, here.y, 0), 1)) << "fix " << k;
            ASSERT_NO_FATAL_FAILURE(expectSameNearby(map, &here)) << "fix " << k;
        }
    }
}
