#pragma once
// The end of a route that position fixes leave alone. A fix moves only the
// route start (the current-location vertex) and trims the nodes behind the
// user, so what is made from a route's later nodes can be kept between fixes.
// This keeps those nodes with the network (at its stamp) they were read on,
// and tells whether a route seen again still ends with them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "routing/PathNode.h"
#include "routing/Vertex.h"

namespace Velm::Routing {

class VertexMap;

// Nodes are compared as bytes: no padding may hide a difference.
static_assert(sizeof(PathNode) == 3 * sizeof(Vertex*) + 2 * sizeof(int), "PathNode has padding");

class RouteTail {
public:
    using Nodes = std::vector<PathNode>;
    // The route's first nodes always change as its start moves on.
    static constexpr std::size_t kLiveHead = 2;

    // Whether nodes, on network at stamp, still end with the kept nodes
    // (compared as bytes from firstKept(nodes) on).
    bool matches(const Nodes& nodes, const VertexMap* on, std::uint64_t now) const {
        const std::size_t n = nodes.size();
        if (!on || now == 0 || on != network || now != stamp || kept.empty() || n <= kLiveHead) return false;
        const std::size_t from = firstKept(nodes);
        return std::memcmp(static_cast<const void*>(&nodes[from]), static_cast<const void*>(&kept[keptIndex(nodes, from)]),
                           (n - from) * sizeof(PathNode)) == 0;
    }

    // Keeps the nodes after the last one that touches the current-location
    // vertex (as current or next, and as previous when readsPrevious), never
    // the first kLiveHead. Returns the index the kept part starts at in nodes;
    // nodes.size() when nothing is kept (no network or stamp, nothing left).
    std::size_t keep(const Nodes& nodes, const VertexMap* on, std::uint64_t now, bool readsPrevious) {
        clear();
        const std::size_t n = nodes.size();
        if (!on || now == 0 || n <= kLiveHead) return n;
        std::size_t head = kLiveHead;
        for (std::size_t i = n; i-- > kLiveHead;) {
            const PathNode& node = nodes[i];
            if (isUser(node.current) || isUser(node.next) || (readsPrevious && isUser(node.previous))) {
                head = i + 1;
                break;
            }
        }
        if (head >= n) return n;
        network = on;
        stamp = now;
        kept.assign(nodes.begin() + static_cast<std::ptrdiff_t>(head), nodes.end());
        return head;
    }

    void clear() {
        network = nullptr;
        stamp = 0;
        kept.clear();
    }

    // The first index of nodes the kept part answers for (nodes.size() when none).
    std::size_t firstKept(const Nodes& nodes) const {
        const std::size_t n = nodes.size();
        const std::size_t m = kept.size();
        if (m == 0 || n < kLiveHead) return n;
        return std::max(kLiveHead, n >= m ? n - m : 0);
    }
    // The kept node nodes[k] stands for, for k from firstKept(nodes) on.
    std::size_t keptIndex(const Nodes& nodes, std::size_t k) const { return k + kept.size() - nodes.size(); }

    const Nodes& nodes() const { return kept; }
    std::size_t size() const { return kept.size(); }

private:
    static bool isUser(const Vertex* v) { return v && v->id == Vertex::kCurrentLocationId; }

    const VertexMap* network = nullptr;
    std::uint64_t stamp = 0;
    Nodes kept;
};

} // namespace Velm::Routing
