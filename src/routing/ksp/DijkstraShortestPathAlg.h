#pragma once
// Dijkstra's algorithm over a Graph's flat arrays. Distances, next/previous
// vertices and the settled set live in arrays indexed by vertex position and
// are reused between runs (only the vertices a run touched are reset).
//
// The queue is a 4-ary heap keyed by (distance, insertion sequence): among
// equal distances the vertex queued first comes out first, and a vertex whose
// distance improves is queued anew behind its equals.
#include <cstdint>
#include <limits>
#include <vector>

#include "routing/ksp/BasePath.h"
#include "routing/ksp/Graph.h"
#include "routing/ksp/SearchQueue.h"

class DijkstraShortestPathAlg {
public:
    // Lower bounds by vertex position. An infinite value stands for a rule,
    // so that a bound array need only be written where it knows more:
    // max(0, min(radius, cap - offset[v])), or radius when there is no offset.
    struct Bounds {
        const double* values = nullptr;
        const double* offset = nullptr;
        double radius = std::numeric_limits<double>::infinity();
        double cap = std::numeric_limits<double>::infinity();
        Bounds() = default;
        Bounds(const double* v) : values(v) {} // NOLINT(google-explicit-constructor): a plain array of bounds
        Bounds(const double* v, const double* o, double r, double c) : values(v), offset(o), radius(r), cap(c) {}
        explicit operator bool() const { return values != nullptr; }
        double at(uint32_t v) const {
            const double b = values[v];
            if (b != std::numeric_limits<double>::infinity()) return b;
            if (!offset) return radius;
            const double rule = cap - offset[v];
            return rule < radius ? (rule > 0.0 ? rule : 0.0) : radius;
        }
    };

    explicit DijkstraShortestPathAlg(Graph* graph);
    ~DijkstraShortestPathAlg();
    DijkstraShortestPathAlg(const DijkstraShortestPathAlg&) = delete;
    DijkstraShortestPathAlg& operator=(const DijkstraShortestPathAlg&) = delete;

    // Forward: from source, stopping at sink. Backward: from sink over incoming
    // edges, stopping at source (null: never stops early).
    void determine_shortest_paths(BaseVertex* source, BaseVertex* sink, bool forward);
    // A new path (owned by the caller); empty with weight DISCONNECT when sink is unreached.
    BasePath* get_shortest_path(BaseVertex* source, BaseVertex* sink);
    // After a backward run: relaxes vertex over its successors; a new path to
    // the run's target when its distance improved, else null.
    BasePath* update_cost_forward(BaseVertex* vertex);
    // After a backward run: spreads vertex's distance to its predecessors (first in, first out).
    void correct_cost_backward(BaseVertex* vertex);
    void clear();

    // Distance of a vertex in the last run, or DISCONNECT when it has none.
    double get_distance(const BaseVertex* vertex) const;
    bool has_distance(const BaseVertex* vertex) const;
    // The vertex before (forward run) or after (backward run) vertex on its best path; null when none.
    BaseVertex* get_predecessor(const BaseVertex* vertex) const;

    // --- flat interface used by Yen's algorithm ---
    // Backward run from sink that stops once the least queued distance exceeds
    // radius; returns true when the queue ran dry (every distance is final),
    // which a confined run (setPruning) never claims.
    bool backwardBounded(int sink, double radius);
    // Backward run from sink that stops once every vertex of stops is settled;
    // returns the distance of the last one (every vertex left unsettled is at
    // least that far), or infinity when the queue ran dry first (every
    // distance is final, vertices without one have no way to sink). A run
    // confined by setPruning may run dry with stops unsettled (see settledAt).
    double backwardUntil(int sink, const std::vector<int>& stops);
    bool settledAt(int v) const { return static_cast<size_t>(v) < m_settled.size() && m_settled[v] == m_runId; }
    // The vertices the last run gave a distance, settled or not.
    const std::vector<uint32_t>& touched() const { return m_touched; }
    bool hasDistanceAt(int v) const { return static_cast<size_t>(v) < m_dist.size() && m_dist[v] != kNone; }
    double distanceAt(int v) const { return hasDistanceAt(v) ? m_dist[v] : Graph::DISCONNECT; }
    void setDistanceAt(int v, double d, int next);
    int predecessorAt(int v) const { return static_cast<size_t>(v) < m_pred.size() ? m_pred[v] : -1; }
    // update_cost_forward by index: true when v's distance improved (a path exists).
    bool relaxForwardAt(int v);
    // Distances above bound are not spread (a bounded tree only keeps those up to its radius exact).
    void correctBackwardAt(int v, double bound = std::numeric_limits<double>::infinity());
    // Confines later backward runs and corrections to vertices x that can still
    // lie on a path of weight at most limit: x takes a distance d only while
    // lowerBound[x] + d <= limit, lowerBound being a lower bound on the weight
    // from the source to x (null: no confinement). A forward run is confined
    // the same way, lowerBound then bounding the weight from x to the sink:
    // with limit at least the shortest route's weight, the route found (and
    // which of equal routes) is the one an unconfined run finds, but the
    // distances of other vertices it settles need not be exact.
    void setPruning(const Bounds& lowerBound, double limit) {
        m_lowerBound = lowerBound;
        m_limit = limit;
    }
    // What a forward run learned of the weights from its start, by vertex
    // position: exact where it settled a vertex, infinity elsewhere (standing
    // for `beyond`, which every such vertex weighs at least). The array comes
    // from the thread's stock of clean ones and goes back clean.
    struct SourceWeights {
        std::vector<double> weights;
        std::vector<uint32_t> written; // the exact entries
        double beyond = 0.0;
        SourceWeights() = default;
        SourceWeights(SourceWeights&&) noexcept = default;
        SourceWeights& operator=(SourceWeights&& other) noexcept;
        SourceWeights(const SourceWeights&) = delete;
        SourceWeights& operator=(const SourceWeights&) = delete;
        ~SourceWeights() { release(); }
        void release();
        bool empty() const { return weights.empty(); }
        double at(uint32_t v) const {
            const double w = weights[v];
            return w == std::numeric_limits<double>::infinity() ? beyond : w;
        }
        Bounds bounds() const { return {weights.data(), nullptr, beyond, std::numeric_limits<double>::infinity()}; }
    };
    // The last run's settled distances, every other vertex at least `beyond`.
    void takeSettled(SourceWeights& out, double beyond) const;
    // Appends v, next(v), ... up to the run's start vertex.
    void appendChain(int v, std::vector<int>& out) const;
    int runStart() const { return m_start; }

private:
    static constexpr double kNone = std::numeric_limits<double>::infinity();
    using Entry = SearchQueueEntry;
    void prepare();
    void push(uint32_t v, double d);
    Entry pop();
    void touch(uint32_t v);
    template <bool Marks, bool Prune>
    void correctBackward(uint32_t v, double bound);
    template <bool Forward, bool Marks, bool Prune = false, bool Stops = false>
    void run(uint32_t start, int stop, double radius, bool& exhausted);

    Graph* m_graph;
    std::vector<double> m_dist; // kNone: no distance
    std::vector<int32_t> m_pred; // -1: none
    std::vector<uint32_t> m_queued; // sequence of the live queue entry of each vertex
    std::vector<uint32_t> m_settled;
    uint32_t m_runId = 0;
    std::vector<uint32_t> m_touched;
    std::vector<Entry> m_heap;
    uint32_t m_seq = 0;
    std::vector<uint32_t> m_work; // correct_cost_backward's list
    int m_start = -1;
    Bounds m_lowerBound;
    double m_limit = std::numeric_limits<double>::infinity();
    std::vector<uint32_t> m_stops; // backwardUntil's stops not yet settled (a few)
    double m_stopRadius = kNone;
};
