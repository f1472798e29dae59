#pragma once
// Yen's k shortest loopless paths, with the deviation paths of each result
// taken from one backward shortest-path tree towards the target that is
// repaired vertex by vertex along the result (update_cost_forward /
// correct_cost_backward), so each result costs one Dijkstra run.
//
// Results come out in ascending weight; among candidates of equal weight the
// one generated first comes first. The deviations of a result are computed
// when the caller asks for more (has_next on an empty candidate set, or the
// following next), which never changes what is returned.
#include <cstdint>
#include <memory>
#include <queue>
#include <vector>

#include "routing/ksp/BasePath.h"
#include "routing/ksp/DijkstraShortestPathAlg.h"
#include "routing/ksp/Graph.h"

class YenTopKShortestPathsAlg {
public:
    // Works on its own copy of graph; source and target are looked up in it by id.
    YenTopKShortestPathsAlg(const Graph& graph, BaseVertex* source, BaseVertex* target);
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
    // The bounded backward search is an optimisation that never changes the
    // results; switching it off (before the first next) forces full trees.
    void set_bounded_search(bool on) { m_bounded = on; }
    // How many deviation rounds had to be redone with the full tree.
    int get_full_tree_retries() const { return m_retries; }
    int get_generated_path_size() const { return m_generated; }
    Graph& graph() { return m_graph; }

private:
    struct Candidate {
        double weight;
        uint64_t seq;
        uint32_t slot; // into m_candidatePaths
        int deviation; // position of the deviation vertex in the path
    };
    struct Later {
        bool operator()(const Candidate& a, const Candidate& b) const {
            return a.weight > b.weight || (a.weight == b.weight && a.seq > b.seq);
        }
    };

    void _init();
    void addCandidate(std::vector<int>&& path, double weight, int deviation);
    // Deviations of the result taken last; runs once per result.
    void expandLastResult();
    bool expandWithRadius(double radius);

    Graph m_graph;
    DijkstraShortestPathAlg m_dijkstra;
    BaseVertex* m_source = nullptr;
    BaseVertex* m_target = nullptr;

    std::vector<BasePath*> m_results;
    std::vector<std::vector<int>> m_resultIndices;
    std::vector<int> m_resultDeviation;
    std::priority_queue<Candidate, std::vector<Candidate>, Later> m_candidates;
    std::vector<std::vector<int>> m_candidatePaths;
    std::vector<uint32_t> m_freeSlots;
    uint64_t m_seq = 0;
    int m_generated = 0;
    bool m_pending = false;
    bool m_bounded = true;
    int m_retries = 0;

    // Scratch buffers reused between results.
    std::vector<double> m_prefixWeight;
    std::vector<int> m_chain;
    std::vector<int> m_pocket;
    std::vector<uint32_t> m_seen;
    uint32_t m_seenRun = 0;
    struct Pending {
        std::vector<int> path;
        double weight;
        int deviation;
    };
    std::vector<Pending> m_batch;
};
