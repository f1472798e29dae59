/*
 * Measures the legs at a route's settled end once and answers nearest-point, totals and
 * next-checkpoint questions from those tables. refresh must run first with the same nodes: it
 * fills legs, after, stops and boxes in step with tail, and the queries turn a route index into a
 * table index through tail.keptIndex. Nodes ahead of the kept part are read live. When nothing is
 * kept, tail.firstKept gives the route's length, so nearest and totals walk the whole route live.
 */
#include "routing/RouteLegs.h"

#include <algorithm>

#include "routing/NearestLeg.h"
#include "routing/VertexMap.h"

namespace Velm::Routing {

RouteLegs::Leg RouteLegs::measure(const PathNode& node) {
    Leg leg;
    const Vertex* current = node.current;
    const Vertex* next = node.next;
    if (!current || !next) return leg;
    const Edge* e = current->outgoingEdges.firstTo(next);
    leg.edge = e != nullptr;
    if (e) {
        leg.distance = e->getDistance();
        leg.weight = e->getWeight();
        leg.apiDuration = e->isApiDuration();
    }
    // The walkable test reads the type stored in the route node, not the edge's own. A leg between
    // two maps adds no walkway length, though its edge still counts for the totals.
    leg.walkway = e && BaseEdge::isWalkable(node.nextPathType) && current->mapId == next->mapId;
    leg.ax = current->x;
    leg.ay = current->y;
    leg.az = current->z;
    leg.bx = next->x;
    leg.by = next->y;
    leg.bz = next->z;
    leg.toMapId = next->mapId;
    leg.length = NearestLeg::planarLength(Point(leg.ax, leg.ay, leg.az), Point(leg.bx, leg.by, leg.bz));
    return leg;
}

void RouteLegs::clear() {
    tail.clear();
    legs.clear();
    after.clear();
    boxes.clear();
    stops.clear();
}

void RouteLegs::refresh(const Nodes& nodes, const VertexMap* on) {
    // Legs at or next to the user's vertex change with every fix: never kept.
    const std::uint64_t now = on ? on->stamp() : 0;
    if (tail.matches(nodes, on, now)) return;
    clear();
    // A leg is made from current and next alone, hence false for readsPrevious. With nothing kept
    // the tables stay empty.
    if (tail.keep(nodes, on, now, false) >= nodes.size()) return;
    const std::size_t m = tail.size();
    legs.resize(m);
    for (std::size_t c = 0; c < m; ++c) legs[c] = measure(tail.nodes()[c]);
    // Summed from the route's end, as the nearest-point walk sums them.
    after.assign(m + 1, 0.0f);
    float sum = 0.0f;
    for (std::size_t c = m; c-- > 0;) {
        if (legs[c].walkway) sum += legs[c].length;
        after[c] = sum;
    }
    // Filled from the back, so a leg that is no stop copies its successor's answer. With five kept
    // legs and the only stop at index 3, stops reads 3, 3, 3, 3, 5, where 5 means past the last
    // node.
    stops.assign(m, static_cast<std::uint32_t>(m));
    for (std::size_t c = m; c-- > 0;) {
        const PathNode& node = tail.nodes()[c];
        const bool stop = !node.current || !node.next || BaseEdge::isCheckpoint(node.nextPathType);
        stops[c] = stop ? static_cast<std::uint32_t>(c) : (c + 1 < m ? stops[c + 1] : static_cast<std::uint32_t>(m));
    }
    // Rounds up so that a short last block gets its box: 40 legs give 3 boxes, and leg 39 falls in
    // box 2.
    boxes.assign((m + kBlock - 1) / kBlock, Box());
    for (std::size_t c = 0; c < m; ++c) {
        const Leg& leg = legs[c];
        if (!leg.walkway) continue;
        Box& box = boxes[c / kBlock];
        const float loX = std::min(leg.ax, leg.bx), hiX = std::max(leg.ax, leg.bx);
        const float loY = std::min(leg.ay, leg.by), hiY = std::max(leg.ay, leg.by);
        if (!box.any) {
            box = Box{true, loX, loY, hiX, hiY};
            continue;
        }
        box.minX = std::min(box.minX, loX);
        box.minY = std::min(box.minY, loY);
        box.maxX = std::max(box.maxX, hiX);
        box.maxY = std::max(box.maxY, hiY);
    }
}

Point RouteLegs::nearest(const Nodes& nodes, Point p, int mapId, double* distance, double* remaining, Vertex** fromOut,
                         Vertex** toOut) const {
    const std::size_t n = nodes.size();
    const std::size_t k = tail.firstKept(nodes);
    // Trimming the route's front shifts the tables: with 40 kept nodes and 30 left in the route, k
    // is 2 and c0 is 12.
    const std::size_t c0 = tail.keptIndex(nodes, k);
    // The legs before the kept ones, from the last back to the start: the
    // same walk and sum as the plain one, continued from the kept sum.
    NearestLeg walk(p, mapId, k < n ? after[c0] : 0.0f);
    walk.walkBack(nodes, k);
    // The kept legs lie further along: on a tie they win (the plain walk,
    // from the end, keeps the first of equals it meets).
    const std::size_t m = tail.size();
    for (std::size_t c = c0; c < m;) {
        // The box is tested only at a block's first leg: from c0 = 12, legs 12 to 15 are tried one
        // by one and block 1 is the first that can be skipped. A block exactly as near as the best
        // must still be visited, since its legs win ties.
        if (c % kBlock == 0) {
            const Box& box = boxes[c / kBlock];
            if (!box.any ||
                NearestLeg::boxFartherThan(p, box.minX, box.minY, box.maxX, box.maxY, walk.nearestSoFar())) {
                c += kBlock;
                continue;
            }
        }
        const std::size_t end = std::min(m, (c / kBlock + 1) * kBlock);
        for (; c < end; ++c) {
            const Leg& leg = legs[c];
            if (!leg.walkway) continue;
            const PathNode& node = tail.nodes()[c];
            walk.offerLater(Point(leg.ax, leg.ay, leg.az), Point(leg.bx, leg.by, leg.bz), leg.toMapId, node.current,
                            node.next);
        }
    }
    return walk.result(distance, remaining, fromOut, toOut);
}

std::size_t RouteLegs::nextCheckpointOrEnd(const Nodes& nodes, std::size_t k) const {
    const std::size_t n = nodes.size();
    if (k < tail.firstKept(nodes) || k >= n) return k;
    const std::size_t c = tail.keptIndex(nodes, k);
    return k + (stops[c] - c);
}

RouteLegs::Totals RouteLegs::totals(const Nodes& nodes) const {
    Totals totals;
    // Each sum is rounded back to float after every leg; keeping it in double would change the
    // last bits. apiSeconds holds the last API leg's time, not a sum.
    const auto add = [&totals](double metres, double seconds, bool api) {
        totals.metres = static_cast<float>(static_cast<double>(totals.metres) + metres);
        totals.seconds = static_cast<float>(static_cast<double>(totals.seconds) + seconds);
        if (api) {
            totals.apiTime = true;
            totals.apiSeconds = seconds;
        }
    };
    const std::size_t k = tail.firstKept(nodes);
    for (std::size_t i = 0; i < k; ++i) {
        const PathNode& node = nodes[i];
        if (!node.next || !node.current) continue;
        const Edge* e = node.current->outgoingEdges.firstTo(node.next);
        if (e) add(e->getDistance(), e->getWeight(), e->isApiDuration());
    }
    const std::size_t m = tail.size();
    for (std::size_t c = tail.keptIndex(nodes, k); c < m; ++c) {
        const Leg& leg = legs[c];
        if (leg.edge) add(leg.distance, leg.weight, leg.apiDuration);
    }
    return totals;
}

} // namespace Velm::Routing
