#pragma once
// The search structure of a venue, built once per path list and step-free
// mode and shared read-only by route requests. A request adds only what is its
// own: the paths it leaves out become base removals, the position's legs
// become arcs beside the shared rows. The graph it gets searches exactly like
// one built from the filtered path list with the legs appended.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "routing/ksp/DijkstraShortestPathAlg.h"
#include "routing/ksp/Graph.h"
#include "routing/ksp/RecycledBuffers.h"

namespace Velm::Data {
class Path;
}

class VenueSearchGraph {
public:
    struct Request {
        // The request's "leave this path out" test, asked once per path it
        // could pick, in list order.
        Graph::PathSkip skip;
        // The test picks only paths with opening hours or a queue key, and,
        // when split is set, paths touching both ends of the split walkway.
        bool split = false;
        int splitA = 0, splitB = 0;
        // Appended after the venue's paths; the skip test is not applied to them.
        const std::vector<Velm::Data::Path>* legs = nullptr;
        // When set: also hand out the destination tree of this node id.
        bool wantTree = false;
        int treeTargetId = 0;
        // The route's start: the tree grows until it reaches this node, or,
        // when the venue lacks it, the node of every leg.
        int treeSourceId = 0;
    };

    // The weight from the vertices of the shared structure to one target,
    // over the venue's graph with a request's left-out paths but not its
    // split walkway (a graph with more arcs than any request at that position,
    // so lower bounds for the request), and each vertex's next vertex towards
    // the target. Grown only until the request's source is reached: exact up
    // to radius, and radius itself (still a lower bound) for every vertex
    // beyond (or, for a tree confined by kept source weights, the least of
    // the radius and what the confinement leaves). Kept for the last target
    // asked for and reused while the
    // structure and the left-out paths stay the same, the split walkway aside
    // (a new version, a step-free toggle or a schedule boundary make a new
    // one), and while it reaches the source; one farther out grows a new one.
    struct DestinationTree {
        std::shared_ptr<const Graph::Topology> topo;
        int target = -1; // vertex position
        std::vector<uint32_t> removed; // left-out slots it was built with, ascending
        // Exact weights where the tree reaches (infinity elsewhere: see
        // lowerBound) and next vertices (-1: none); only those entries are
        // written, so that a tree costs what it reaches, not the venue's size.
        std::vector<double> toTarget;
        std::vector<int32_t> next;
        std::vector<uint32_t> written;
        double radius = std::numeric_limits<double>::infinity(); // infinity: every vertex exact
        // A tree confined by source weights: beyond it, cap less those weights.
        std::shared_ptr<const void> offsetOwner;
        const double* offset = nullptr;
        double cap = std::numeric_limits<double>::infinity();
        DestinationTree() = default;
        DestinationTree(const DestinationTree&) = delete;
        DestinationTree& operator=(const DestinationTree&) = delete;
        // The arrays go back clean to the stock of the thread that drops the
        // tree last: the next tree takes them without faulting in fresh pages.
        ~DestinationTree();
        // Whether v's weight and next vertex are exact.
        bool reaches(int v) const {
            return std::isinf(radius) || v == target ||
                   (static_cast<size_t>(v) < next.size() && next[static_cast<size_t>(v)] >= 0);
        }
        // A lower bound on v's weight to the target (exact where it reaches).
        DijkstraShortestPathAlg::Bounds bounds() const { return {toTarget.data(), offset, radius, cap}; }
        double lowerBound(int v) const { return bounds().at(static_cast<uint32_t>(v)); }
    };
    // An upper bound on the weight of the shortest route from `source` in the
    // request graph: the best tree route out of the source (over each of its
    // legs, when the source is the request's own vertex) whose arcs the request
    // keeps; infinity when there is none.
    static double routeBound(const Graph& request, int source, const DestinationTree& tree);

    // Keeps what a request's first search learned on the way from its source
    // to `target` (vertex position): the weights from the source, as Yen's
    // algorithm hands them over (`beyond` being the shortest route's weight).
    // The next destination tree to that target then grows only over the
    // vertices that can lie on a route from that source a little heavier than
    // the shortest: a user who left the route is still near it. Replaced by
    // the next call; ignored for another structure or target.
    void keepSourceWeights(const Graph& request, int target, DijkstraShortestPathAlg::SourceWeights fromSource);

    // `version` identifies the state of `paths` (and of the path types): the
    // structure is rebuilt when it, the list or the step-free mode changes.
    Graph requestGraph(const std::vector<Velm::Data::Path>& paths, uint64_t version, const Request& request,
                       std::shared_ptr<const DestinationTree>* tree = nullptr);
    // Drops every kept structure.
    void clear();

    // Structures built and requests that had to build a graph of their own
    // (a left-out path sharing its slot with a kept one, legs that cannot sit
    // beside the shared rows), since construction.
    int builds() const { return m_builds; }
    int fallbacks() const { return m_fallbacks; }
    int treesBuilt() const { return m_trees; }

    // The instance the engine's route requests share.
    static VenueSearchGraph& shared();

private:
    struct Entry {
        std::shared_ptr<const Graph::Topology> topo;
        // Paths with opening hours or a queue key, ascending: the only ones a
        // request's test is asked about besides the split walkway.
        std::shared_ptr<const std::vector<uint32_t>> candidates;
        const void* data = nullptr;
        size_t size = 0;
        uint64_t version = 0;
        bool valid = false;
    };
    Entry& entryFor(const std::vector<Velm::Data::Path>& paths, uint64_t version, bool stepFree);

    // removed: what the tree leaves out; all: everything the request leaves
    // out (ascending); stops: the vertex positions the tree must reach.
    std::shared_ptr<const DestinationTree> treeFor(const std::shared_ptr<const Graph::Topology>& topo, int target,
                                                   std::vector<uint32_t> removed, const std::vector<uint32_t>& all,
                                                   const std::vector<int>& stops);

    struct KeptStart {
        std::shared_ptr<const Graph::Topology> topo;
        int target = -1;
        std::vector<uint32_t> removed; // the request's left-out slots, ascending
        DijkstraShortestPathAlg::SourceWeights fromSource;
    };
    // Confines a new tree's growth by the kept source weights, when they
    // serve (same structure and target, and they stay a feasible potential
    // on every arc the tree's graph has and their request lacked): a limit
    // and the bounds, else null.
    std::shared_ptr<const KeptStart> keptStartFor(const Graph::Topology& topo, int target,
                                                  const std::vector<uint32_t>& removed);

    std::mutex m_mutex;
    std::shared_ptr<const KeptStart> m_start;
    std::shared_ptr<const DestinationTree> m_tree;
    int m_trees = 0;
    Entry m_entries[2]; // plain, step-free
    int m_builds = 0;
    int m_fallbacks = 0;
};
