#pragma once
// Yen's k shortest loopless paths, with the deviation paths of each result
// taken from one backward shortest-path tree towards the target that is
// repaired vertex by vertex along the result (update_cost_forward /
// correct_cost_backward), so each result costs one Dijkstra run.
//
// Results come out in ascending weight; among candidates of equal weight the
// one generated first comes first. Two things are deferred without changing
// what is returned: the deviations of a result are computed when the caller
// asks for more, and each expansion searches only where a deviation slightly
// heavier than the result can run (a hundredth of the result's remainder past
// its deviation vertex, or less when the caller's wanted count says heavier
// ones cannot be among its paths) — the weights from the source found by the
// first search bound that region to an ellipse around the route. A deviation
// that may lie beyond is kept as a placeholder with a lower bound and its
// original place in the generation order; only if it ever becomes the least
// candidate is that result searched again, each time over a region eight
// times as wide, and at last (past a hundred times the remainder) with a full
// tree.
#include <cstdint>
#include <memory>
#include <vector>

#include "routing/ksp/BasePath.h"
#include "routing/ksp/DijkstraShortestPathAlg.h"
#include "routing/ksp/Graph.h"

class YenTopKShortestPathsAlg {
public:
    // Works on its own copy of graph; source and target are looked up in it by id.
    YenTopKShortestPathsAlg(const Graph& graph, BaseVertex* source, BaseVertex* target);
    // As above, with what is known of the target: toTarget (by vertex
    // position, every vertex of the graph's shared structure) bounds the weight
    // from each vertex to the target from below, and limit bounds the shortest
    // route's weight from above. The first search then keeps to the vertices
    // that can lie on a route within the limit; the results are the same.
    YenTopKShortestPathsAlg(const Graph& graph, BaseVertex* source, BaseVertex* target,
                            const DijkstraShortestPathAlg::Bounds& toTarget, double limit);
    ~YenTopKShortestPathsAlg();
    YenTopKShortestPathsAlg(const YenTopKShortestPathsAlg&) = delete;
    YenTopKShortestPathsAlg& operator=(const YenTopKShortestPathsAlg&) = delete;

    void clear();
    bool has_next();
    // The next shortest path, owned by this object; null when there is none.
    BasePath* next();
    // The shortest path on the algorithm's graph (owned by the caller).
    BasePath* get_shortest_path(BaseVertex* source, BaseVertex* target);

    const std::vector<BasePath*>& get_result_list() const { return m_results; }
    int get_generated_path_size() const { return m_generated; }
    // The bounded tree is an optimisation that never changes the results;
    // switching it off (before the first next) makes every tree a full one.
    void set_bounded_search(bool on) { m_bounded = on; }
    // How many paths the caller takes at most (0: unknown). Deviations that
    // cannot be among them are left as placeholders; asking for more still
    // returns exactly what an unhinted search returns.
    void set_wanted_paths(int count) { m_wanted = count; }
    // The first search's weights from the source (exact where it settled a
    // vertex, else at least the first route's weight), handed over once;
    // empty when that search was confined or the graph came with removals
    // of its own.
    DijkstraShortestPathAlg::SourceWeights take_source_weights();
    // How many times a result's deviations were searched again over a wider region.
    int get_search_retries() const { return m_retries; }

private:
    struct Candidate {
        double weight; // exact weight, or a lower bound for a placeholder
        uint64_t seq; // place in the generation order
        uint32_t slot; // into m_candidatePaths; a placeholder's result level
        int deviation; // position of the deviation vertex in the path
        int placeholderOf; // result whose deviation this stands for, or -1
    };
    struct Later {
        bool operator()(const Candidate& a, const Candidate& b) const {
            return a.weight > b.weight || (a.weight == b.weight && a.seq > b.seq);
        }
    };
    struct Result {
        std::vector<int> path;
        int deviation = 0;
        uint64_t seqBase = 0; // generation order of its deviation at position i: seqBase + (n - 2 - i)
        std::vector<int> deferred; // positions whose deviation is a placeholder, descending
        int level = 0; // searches again so far; a placeholder of an older level is stale
    };

    void _init(const DijkstraShortestPathAlg::Bounds& toTarget = {}, double limit = 0.0);
    void addCandidate(std::vector<int>&& path, double weight, int deviation, uint64_t seq);
    // Deviations of result j at its current level: the first search (every
    // position), or a wider one that supplies the deferred positions only.
    void expand(size_t j);
    // The weight of the count-th least exact candidate, or infinity.
    double nthExactWeight(int count) const;
    void expandPending();
    // Resolves placeholders until the least candidate is an exact one.
    void settleTop();

    Graph m_graph;
    DijkstraShortestPathAlg m_dijkstra;
    BaseVertex* m_source = nullptr;
    BaseVertex* m_target = nullptr;

    std::vector<BasePath*> m_results;
    std::vector<Result> m_taken;
    // A heap under Later (the least candidate at the front), kept as a plain
    // vector so that an expansion can look past its top.
    std::vector<Candidate> m_candidates;
    void pushCandidate(const Candidate& c);
    Candidate popCandidate();
    std::vector<std::vector<int>> m_candidatePaths;
    std::vector<uint32_t> m_freeSlots;
    uint64_t m_seq = 0;
    int m_generated = 0;
    bool m_pending = false;
    bool m_bounded = true;
    int m_retries = 0;
    int m_wanted = 0;

    // Weights from the source (exact where the first search settled them,
    // else at least the first route's weight): lower bounds that confine expansions.
    DijkstraShortestPathAlg::SourceWeights m_fromSource;
    bool m_haveBounds = false;

    // Scratch buffers reused between results.
    std::vector<double> m_prefixWeight;
    std::vector<int> m_chain;
};
