#include "routing/ksp/YenTopKShortestPathsAlg.h"

#include <algorithm>
#include <limits>

namespace {

// Vertices with no distance left when a previous vertex is relaxed are treated
// as this far away, as floats.
constexpr double kLargestFloat = static_cast<double>(std::numeric_limits<float>::max());
// How many vertices a dead-end check may visit before it gives up.
constexpr size_t kPocketLimit = 512;

} // namespace

YenTopKShortestPathsAlg::YenTopKShortestPathsAlg(const Graph& graph, BaseVertex* source, BaseVertex* target)
    : m_graph(graph), m_dijkstra(&m_graph) {
    m_source = source ? m_graph.find_vertex(source->getID()) : nullptr;
    m_target = target ? m_graph.find_vertex(target->getID()) : nullptr;
    _init();
}

YenTopKShortestPathsAlg::~YenTopKShortestPathsAlg() { clear(); }

void YenTopKShortestPathsAlg::clear() {
    for (BasePath* p : m_results)
        delete p;
    m_results.clear();
    m_resultIndices.clear();
    m_resultDeviation.clear();
    m_candidates = {};
    m_candidatePaths.clear();
    m_freeSlots.clear();
    m_seq = 0;
    m_generated = 0;
    m_pending = false;
}

void YenTopKShortestPathsAlg::_init() {
    clear();
    if (!m_source || !m_target)
        return;
    m_dijkstra.determine_shortest_paths(m_source, m_target, true);
    int sink = m_target->index();
    if (!m_dijkstra.hasDistanceAt(sink) || !(m_dijkstra.distanceAt(sink) < Graph::DISCONNECT))
        return;
    std::vector<int> path;
    m_dijkstra.appendChain(sink, path);
    std::reverse(path.begin(), path.end());
    if (path.size() > 1) {
        ++m_generated;
        addCandidate(std::move(path), m_dijkstra.distanceAt(sink), 0);
    }
}

BasePath* YenTopKShortestPathsAlg::get_shortest_path(BaseVertex* source, BaseVertex* target) {
    DijkstraShortestPathAlg dijkstra(&m_graph);
    return dijkstra.get_shortest_path(source, target);
}

void YenTopKShortestPathsAlg::addCandidate(std::vector<int>&& path, double weight, int deviation) {
    uint32_t slot;
    if (!m_freeSlots.empty()) {
        slot = m_freeSlots.back();
        m_freeSlots.pop_back();
        m_candidatePaths[slot] = std::move(path);
    } else {
        slot = static_cast<uint32_t>(m_candidatePaths.size());
        m_candidatePaths.push_back(std::move(path));
    }
    m_candidates.push(Candidate{weight, m_seq++, slot, deviation});
}

bool YenTopKShortestPathsAlg::has_next() {
    if (m_candidates.empty() && m_pending) {
        m_pending = false;
        expandLastResult();
    }
    return !m_candidates.empty();
}

BasePath* YenTopKShortestPathsAlg::next() {
    if (m_pending) {
        m_pending = false;
        expandLastResult();
    }
    if (m_candidates.empty())
        return nullptr;
    Candidate best = m_candidates.top();
    m_candidates.pop();
    std::vector<int> path = std::move(m_candidatePaths[best.slot]);
    m_freeSlots.push_back(best.slot);

    std::vector<BaseVertex*> vertices;
    vertices.reserve(path.size());
    for (int v : path)
        vertices.push_back(m_graph.vertexAt(v));
    auto* result = new BasePath(std::move(vertices), best.weight);
    m_results.push_back(result);
    m_resultIndices.push_back(std::move(path));
    m_resultDeviation.push_back(best.deviation);
    m_pending = true;
    return result;
}

void YenTopKShortestPathsAlg::expandLastResult() {
    if (m_resultIndices.empty())
        return;
    // A search bounded a little beyond the rest of the taken path settles far
    // fewer vertices than a full one; when a deviation might reach past that
    // bound the deviations are recomputed with the full tree.
    const std::vector<int>& path = m_resultIndices.back();
    const int d = m_resultDeviation.back();
    const Graph::Topology& t = m_graph.topology();
    double suffix = 0.0;
    for (size_t i = static_cast<size_t>(d); i + 1 < path.size(); ++i) {
        int slot = t.edgeSlot(static_cast<uint32_t>(path[i]), static_cast<uint32_t>(path[i + 1]));
        suffix += slot < 0 ? 0.0 : t.outWeight[static_cast<size_t>(slot)];
    }
    const double radius = suffix * 1.5 + 1e-9;
    if (m_bounded && expandWithRadius(radius))
        return;
    if (m_bounded)
        ++m_retries;
    expandWithRadius(std::numeric_limits<double>::infinity());
}

bool YenTopKShortestPathsAlg::expandWithRadius(double radius) {
    const std::vector<int>& path = m_resultIndices.back();
    const int d = m_resultDeviation.back();
    const int n = static_cast<int>(path.size());
    const Graph::Topology& t = m_graph.topology();
    auto slotOf = [&](int u, int v) { return t.edgeSlot(static_cast<uint32_t>(u), static_cast<uint32_t>(v)); };

    m_graph.recover_removed_edges();
    // Edges by which earlier results with the same prefix left the deviation vertex.
    for (size_t r = 0; r + 1 < m_resultIndices.size(); ++r) {
        const std::vector<int>& other = m_resultIndices[r];
        if (static_cast<int>(other.size()) <= d + 1 || other[d] != path[d])
            continue;
        if (!std::equal(path.begin(), path.begin() + d, other.begin()))
            continue;
        int slot = slotOf(other[d], other[d + 1]);
        if (slot >= 0)
            m_graph.removeEdgeSlot(slot);
    }
    // The taken path itself, all but its last vertex.
    for (int i = 0; i + 1 < n; ++i) {
        m_graph.removeVertexAt(path[i]);
        int slot = slotOf(path[i], path[i + 1]);
        if (slot >= 0)
            m_graph.removeEdgeSlot(slot);
    }

    const bool exhausted = m_dijkstra.backwardBounded(m_target->index(), radius);

    m_prefixWeight.assign(static_cast<size_t>(n), 0.0);
    for (int i = 0; i + 1 < n; ++i) {
        int slot = slotOf(path[i], path[i + 1]);
        m_prefixWeight[i + 1] = m_prefixWeight[i] + (slot < 0 ? Graph::DISCONNECT : t.outWeight[slot]);
    }

    // Without a distance, a successor is known to be cut off from the target
    // only if nothing with a distance can be reached from it (v excluded).
    std::vector<int>& pocket = m_pocket;
    if (m_seen.size() < static_cast<size_t>(m_graph.structureSize()))
        m_seen.resize(static_cast<size_t>(m_graph.structureSize()), 0);
    auto reachesTree = [&](int v) {
        if (v >= m_graph.structureSize())
            return false;
        for (uint32_t k = t.outStart[v]; k < t.outStart[v + 1]; ++k) {
            int first = static_cast<int>(t.outTo[k]);
            if (m_graph.isEdgeRemoved(k) || m_graph.isVertexRemoved(first))
                continue;
            pocket.assign(1, first);
            if (++m_seenRun == 0) {
                std::fill(m_seen.begin(), m_seen.end(), 0);
                m_seenRun = 1;
            }
            m_seen[first] = m_seenRun;
            m_seen[v] = m_seenRun;
            for (size_t head = 0; head < pocket.size(); ++head) {
                int c = pocket[head];
                if (m_dijkstra.hasDistanceAt(c) || pocket.size() > kPocketLimit)
                    return true;
                for (uint32_t j = t.outStart[c]; j < t.outStart[c + 1]; ++j) {
                    int x = static_cast<int>(t.outTo[j]);
                    if (m_seen[x] == m_seenRun || m_graph.isEdgeRemoved(j) || m_graph.isVertexRemoved(x))
                        continue;
                    m_seen[x] = m_seenRun;
                    pocket.push_back(x);
                }
            }
        }
        return false;
    };

    m_batch.clear();
    bool exact = true;
    for (int i = n - 2; i >= d && exact; --i) {
        const int v = path[i];
        m_graph.recoverVertexAt(v);
        if (m_dijkstra.relaxForwardAt(v)) {
            if (!exhausted && m_dijkstra.distanceAt(v) > radius) {
                exact = false;
                break;
            }
            Pending p;
            p.path.assign(path.begin(), path.begin() + i);
            m_chain.clear();
            m_dijkstra.appendChain(v, m_chain);
            p.path.insert(p.path.end(), m_chain.begin(), m_chain.end());
            p.weight = m_prefixWeight[i] + m_dijkstra.distanceAt(v);
            p.deviation = i;
            m_batch.push_back(std::move(p));
            m_dijkstra.correctBackwardAt(v);
        } else if (!exhausted && reachesTree(v)) {
            exact = false;
            break;
        }
        const int next = path[i + 1];
        int slot = slotOf(v, next);
        if (slot < 0)
            continue;
        m_graph.recoverEdgeSlot(slot);
        double through = t.outWeight[slot] + m_dijkstra.distanceAt(next);
        double current = m_dijkstra.hasDistanceAt(v) ? m_dijkstra.distanceAt(v) : kLargestFloat;
        if (through < current) {
            m_dijkstra.setDistanceAt(v, through, next);
            m_dijkstra.correctBackwardAt(v);
        }
    }
    m_graph.recover_removed_edges();
    if (!exact)
        return false;
    for (Pending& p : m_batch) {
        ++m_generated;
        addCandidate(std::move(p.path), p.weight, p.deviation);
    }
    return true;
}
