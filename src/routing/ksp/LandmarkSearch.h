#pragma once
// Goal-directed point-to-point search: A* whose lower bounds come from the
// weights to and from a few landmarks (the triangle inequality through each).
// The tables are built once over a venue's shared structure; a request graph
// on that structure only leaves arcs out, so its weights are never below the
// structure's and the bounds stay valid (and consistent) for every request.
//
// Among routes of exactly equal weight, A* may settle vertices in another
// order than Dijkstra and so return another one. The search can resolve those
// ties afterwards to Dijkstra's choice, from the vertices it settled (or, where
// weightless arcs tie predecessors of one weight, by replaying a Dijkstra
// confined to them).
//
// Route requests do not use it: Yen's expansions confine their searches with
// the exact weights the Dijkstra first search settled from the source, which
// A* does not give, and without them a request costs two to six times more.
// The route benchmark measures it beside Dijkstra.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "routing/ksp/Graph.h"
#include "routing/ksp/SearchQueue.h"

class LandmarkTables {
public:
    // Single precision halves the tables; the bounds then give up a little
    // more (a few ten-millionths of the venue's largest weight).
    enum class Precision { Double, Single };
    // `count` landmarks by farthest-point selection, starting from the vertex
    // farthest from a seeded random one.
    LandmarkTables(std::shared_ptr<const Graph::Topology> topo, int count, unsigned seed,
                   Precision precision = Precision::Double);

    int count() const { return m_count; }
    int size() const { return m_size; }
    const std::vector<int>& landmarks() const { return m_landmarks; }
    const Graph::Topology& topology() const { return *m_topo; }
    size_t bytes() const {
        return (m_from.size() + m_to.size()) * sizeof(double) + (m_fromSingle.size() + m_toSingle.size()) * sizeof(float);
    }

    // A lower bound on the weight from v to t (vertex positions of the
    // structure); infinity when some landmark shows that v cannot reach t.
    double bound(uint32_t v, uint32_t t) const;
    // The landmark weights of a target, taken once per search.
    struct Target {
        std::vector<double> from, to;
    };
    void target(uint32_t t, Target& out) const;
    double bound(uint32_t v, const Target& t) const;

private:
    std::shared_ptr<const Graph::Topology> m_topo;
    int m_count = 0;
    int m_size = 0;
    std::vector<int> m_landmarks;
    // [v * count + i]: weight from landmark i to v, and from v to landmark i
    // (infinity: unreachable).
    std::vector<double> m_from, m_to;
    std::vector<float> m_fromSingle, m_toSingle; // the same, in single precision
    template <class T>
    double boundOver(const T* from, const T* to, const Target& t) const;
    // Slack taken off every bound: the differences of large sums are exact
    // only to a few units in the last place.
    double m_slack = 0.0;
};

class LandmarkSearch {
public:
    enum class Ties {
        Any, // the first route A* settles
        AsDijkstra, // the route a Dijkstra run on the same graph returns
    };
    struct Result {
        double weight = Graph::DISCONNECT;
        std::vector<int> vertices; // positions, source first; empty when unreached
        size_t settled = 0; // vertices taken out of the queue (a reopened one counts again)
        bool replayed = false; // ties resolved by replaying a confined Dijkstra
    };

    explicit LandmarkSearch(const LandmarkTables& tables) : m_tables(tables) {}
    // g: a request graph on the tables' structure; source and target are positions in g.
    Result route(const Graph& g, int source, int target, Ties ties);

private:
    using Entry = SearchQueueEntry;
    void prepare(size_t n);
    void push(uint32_t v, double key);
    Entry pop();
    double boundAt(uint32_t v);
    // Dijkstra's predecessor of v on its tree, among v's tight predecessors.
    int dijkstraPredecessor(uint32_t v);
    // Whether Dijkstra would settle a before b (both with final weights).
    bool settlesBefore(uint32_t a, uint32_t b);

    const LandmarkTables& m_tables;
    LandmarkTables::Target m_target;
    const Graph* m_graph = nullptr;
    uint32_t m_source = 0, m_sink = 0;
    std::vector<double> m_dist, m_bound, m_allowed;
    std::vector<int32_t> m_pred, m_dpred;
    std::vector<uint32_t> m_queued, m_touched, m_bounded;
    std::vector<Entry> m_heap;
    uint32_t m_seq = 0;
    bool m_levelTie = false;
};
