#include "routing/ksp/YenTopKShortestPathsAlg.h"

#include <algorithm>
#include <limits>

#include "routing/ksp/RecycledBuffers.h"

namespace {

// A vertex without a distance, when its edge along the result is restored,
// counts as this far from the target (the largest float).
constexpr double kLargestFloat = static_cast<double>(std::numeric_limits<float>::max());
constexpr double kUnbounded = std::numeric_limits<double>::infinity();
// A first expansion makes exact the deviations up to this share of the
// result's remainder above it; each search again widens the share eightfold,
// and past kWidestSlack it takes a full tree. Random weights give second
// routes a hair heavier than the first; venues with long detours pay a few
// widening searches, each cheaper than the full tree (a short trip whose
// second route is ten times as long keeps to a disc around the target
// rather than searching the whole venue).
constexpr double kFirstSlack = 0.01;
constexpr double kWidening = 8.0;
constexpr double kWidestSlack = 100.0;

} // namespace

YenTopKShortestPathsAlg::YenTopKShortestPathsAlg(const Graph& graph, BaseVertex* source, BaseVertex* target)
    : m_graph(graph), m_dijkstra(&m_graph) {
    m_source = source ? m_graph.find_vertex(source->getID()) : nullptr;
    m_target = target ? m_graph.find_vertex(target->getID()) : nullptr;
    _init();
}

YenTopKShortestPathsAlg::YenTopKShortestPathsAlg(const Graph& graph, BaseVertex* source, BaseVertex* target,
                                                 const DijkstraShortestPathAlg::Bounds& toTarget, double limit)
    : m_graph(graph), m_dijkstra(&m_graph) {
    m_source = source ? m_graph.find_vertex(source->getID()) : nullptr;
    m_target = target ? m_graph.find_vertex(target->getID()) : nullptr;
    _init(toTarget, limit);
}

YenTopKShortestPathsAlg::~YenTopKShortestPathsAlg() { clear(); }

void YenTopKShortestPathsAlg::clear() {
    for (BasePath* p : m_results) delete p;
    m_results.clear();
    m_taken.clear();
    m_candidates.clear();
    m_candidatePaths.clear();
    m_freeSlots.clear();
    m_seq = 0;
    m_generated = 0;
    m_pending = false;
}

void YenTopKShortestPathsAlg::_init(const DijkstraShortestPathAlg::Bounds& toTarget, double limit) {
    clear();
    if (!m_source || !m_target) return;
    if (toTarget) m_dijkstra.setPruning(toTarget, limit);
    m_dijkstra.determine_shortest_paths(m_source, m_target, true);
    m_dijkstra.setPruning(nullptr, kUnbounded);
    int sink = m_target->index();
    if (!m_dijkstra.hasDistanceAt(sink) || !(m_dijkstra.distanceAt(sink) < Graph::DISCONNECT)) return;
    // What the forward run settled are exact weights from the source in the
    // whole graph, the rest weigh at least the first route: lower bounds that
    // stay valid under every removal later expansions make. Only a graph that
    // came with removals of its own would not be the whole graph (a request's
    // base removals are part of its graph: the forward run saw them too).
    // A confined first search settles some vertices at more than their weight.
    m_haveBounds = !m_graph.anyTransientRemoved() && !toTarget;
    if (m_haveBounds) {
        m_dijkstra.takeSettled(m_fromSource, m_dijkstra.distanceAt(sink));
    }
    std::vector<int> path;
    m_dijkstra.appendChain(sink, path);
    std::reverse(path.begin(), path.end());
    if (path.size() > 1) {
        ++m_generated;
        addCandidate(std::move(path), m_dijkstra.distanceAt(sink), 0, m_seq++);
    }
}

DijkstraShortestPathAlg::SourceWeights YenTopKShortestPathsAlg::take_source_weights() {
    if (!m_haveBounds) return {};
    // Later expansions of this search go without the bounds.
    m_haveBounds = false;
    return std::move(m_fromSource);
}

BasePath* YenTopKShortestPathsAlg::get_shortest_path(BaseVertex* source, BaseVertex* target) {
    DijkstraShortestPathAlg dijkstra(&m_graph);
    return dijkstra.get_shortest_path(source, target);
}

void YenTopKShortestPathsAlg::addCandidate(std::vector<int>&& path, double weight, int deviation, uint64_t seq) {
    uint32_t slot;
    if (!m_freeSlots.empty()) {
        slot = m_freeSlots.back();
        m_freeSlots.pop_back();
        m_candidatePaths[slot] = std::move(path);
    } else {
        slot = static_cast<uint32_t>(m_candidatePaths.size());
        m_candidatePaths.push_back(std::move(path));
    }
    pushCandidate(Candidate{weight, seq, slot, deviation, -1});
}

void YenTopKShortestPathsAlg::pushCandidate(const Candidate& c) {
    m_candidates.push_back(c);
    std::push_heap(m_candidates.begin(), m_candidates.end(), Later());
}

YenTopKShortestPathsAlg::Candidate YenTopKShortestPathsAlg::popCandidate() {
    std::pop_heap(m_candidates.begin(), m_candidates.end(), Later());
    Candidate c = m_candidates.back();
    m_candidates.pop_back();
    return c;
}

double YenTopKShortestPathsAlg::nthExactWeight(int count) const {
    if (count <= 0) return kUnbounded;
    std::vector<double> weights;
    for (const Candidate& c : m_candidates)
        if (c.placeholderOf < 0) weights.push_back(c.weight);
    if (static_cast<int>(weights.size()) < count) return kUnbounded;
    std::nth_element(weights.begin(), weights.begin() + (count - 1), weights.end());
    return weights[static_cast<size_t>(count - 1)];
}

void YenTopKShortestPathsAlg::expandPending() {
    if (!m_pending) return;
    m_pending = false;
    expand(m_taken.size() - 1);
}

void YenTopKShortestPathsAlg::settleTop() {
    while (!m_candidates.empty() && m_candidates.front().placeholderOf >= 0) {
        Candidate c = popCandidate();
        Result& r = m_taken[static_cast<size_t>(c.placeholderOf)];
        // A later search of that result has already queued what this stood for.
        if (static_cast<int>(c.slot) != r.level || r.deferred.empty()) continue;
        ++m_retries;
        ++r.level;
        expand(static_cast<size_t>(c.placeholderOf));
    }
}

bool YenTopKShortestPathsAlg::has_next() {
    settleTop();
    if (m_candidates.empty()) {
        expandPending();
        settleTop();
    }
    return !m_candidates.empty();
}

BasePath* YenTopKShortestPathsAlg::next() {
    expandPending();
    settleTop();
    if (m_candidates.empty()) return nullptr;
    Candidate best = popCandidate();
    std::vector<int> path = std::move(m_candidatePaths[best.slot]);
    m_freeSlots.push_back(best.slot);

    std::vector<BaseVertex*> vertices;
    vertices.reserve(path.size());
    for (int v : path) vertices.push_back(m_graph.vertexAt(v));
    auto* result = new BasePath(std::move(vertices), best.weight);
    m_results.push_back(result);
    Result taken;
    taken.path = std::move(path);
    taken.deviation = best.deviation;
    m_taken.push_back(std::move(taken));
    m_pending = true;
    return result;
}

void YenTopKShortestPathsAlg::expand(size_t j) {
    Result& result = m_taken[j];
    const std::vector<int>& path = result.path;
    const int d = result.deviation;
    const int n = static_cast<int>(path.size());
    const bool resolving = result.level > 0;
    auto slotOf = [&](int u, int v) { return m_graph.slotOf(u, v); };

    m_prefixWeight.assign(static_cast<size_t>(n), 0.0);
    for (int i = 0; i + 1 < n; ++i) {
        int slot = slotOf(path[i], path[i + 1]);
        m_prefixWeight[i + 1] = m_prefixWeight[i] + (slot < 0 ? Graph::DISCONNECT : m_graph.slotWeight(slot));
    }
    if (!resolving) {
        result.seqBase = m_seq;
        m_seq += static_cast<uint64_t>(std::max(0, n - 1 - d));
    }
    // Every deviation up to the result's weight plus a share of its remainder
    // past the deviation vertex is made exact. With lower bounds from the
    // source the search keeps to the vertices that can lie on such a path (an
    // ellipse around the route rather than a disc around the target); without
    // them the tree is grown to that radius around the target.
    const double remainder = m_prefixWeight[n - 1] - m_prefixWeight[d];
    double share = kFirstSlack;
    for (int l = 0; l < result.level; ++l) share *= kWidening;
    const bool bounded = m_bounded && share <= kWidestSlack;
    const bool confined = bounded && m_haveBounds;
    double radius = kUnbounded;
    double limit = kUnbounded;
    if (bounded) {
        const double slack = remainder * share + 1e-9;
        limit = m_prefixWeight[n - 1] + slack;
        radius = remainder + slack;
        if (confined && !resolving && m_wanted > 0) {
            // A deviation heavier than every queued candidate the caller will
            // still take cannot be among its paths.
            const double cap = nthExactWeight(m_wanted - static_cast<int>(m_results.size()));
            if (cap < limit) limit = std::max(cap, m_prefixWeight[n - 1] + 1e-9);
        }
    }
    m_graph.recover_removed_edges();
    // Edges by which earlier results with the same prefix left the deviation vertex.
    for (size_t r = 0; r < j; ++r) {
        const std::vector<int>& other = m_taken[r].path;
        if (static_cast<int>(other.size()) <= d + 1 || other[d] != path[d]) continue;
        if (!std::equal(path.begin(), path.begin() + d, other.begin())) continue;
        int slot = slotOf(other[d], other[d + 1]);
        if (slot >= 0) m_graph.removeEdgeSlot(slot);
    }
    // The result itself, all but its last vertex.
    for (int i = 0; i + 1 < n; ++i) {
        m_graph.removeVertexAt(path[i]);
        int slot = slotOf(path[i], path[i + 1]);
        if (slot >= 0) m_graph.removeEdgeSlot(slot);
    }

    if (confined) m_dijkstra.setPruning(m_fromSource.bounds(), limit);
    const bool exhausted = m_dijkstra.backwardBounded(m_target->index(), radius);
    // Distances beyond the radius are upper bounds that no exact candidate
    // depends on; spreading them would flood the unsearched rest of the graph.
    const double bound = exhausted ? kUnbounded : radius;

    auto hasUsableSuccessor = [&](int v) {
        const Graph::Row row = m_graph.outRow(v);
        for (uint32_t k = row.firstSlot, end = row.firstSlot + row.size; k < end; ++k)
            if (!m_graph.isEdgeRemoved(k) && !m_graph.isVertexRemoved(static_cast<int>(row.to[k - row.firstSlot])))
                return true;
        return false;
    };

    std::vector<int> deferred; // descending, as the positions are visited
    size_t nextDeferred = 0;
    for (int i = n - 2; i >= d; --i) {
        const int v = path[i];
        m_graph.recoverVertexAt(v);
        bool needed = !resolving;
        if (resolving && nextDeferred < result.deferred.size() && result.deferred[nextDeferred] == i) {
            needed = true;
            ++nextDeferred;
        }
        const bool improved = m_dijkstra.relaxForwardAt(v);
        // Whatever is within the radius is final; without an improvement the
        // answer is only known when no usable successor exists at all.
        const bool within =
            confined ? m_prefixWeight[i] + m_dijkstra.distanceAt(v) <= limit : m_dijkstra.distanceAt(v) <= radius;
        const bool exact = exhausted || (improved ? within : !hasUsableSuccessor(v));
        const uint64_t seq = result.seqBase + static_cast<uint64_t>(n - 2 - i);
        if (improved) {
            if (exact && needed) {
                std::vector<int> candidate(path.begin(), path.begin() + i);
                m_chain.clear();
                m_dijkstra.appendChain(v, m_chain);
                candidate.insert(candidate.end(), m_chain.begin(), m_chain.end());
                ++m_generated;
                addCandidate(std::move(candidate), m_prefixWeight[i] + m_dijkstra.distanceAt(v), i, seq);
            }
            m_dijkstra.correctBackwardAt(v, bound);
        }
        if (!exact && needed) {
            // Out of reach: the deviation, if it exists, weighs more than the limit
            // (confined) or than prefix + radius.
            deferred.push_back(i);
            const double lowerBound = confined ? limit : m_prefixWeight[i] + radius;
            pushCandidate(Candidate{lowerBound, seq, static_cast<uint32_t>(result.level), i, static_cast<int>(j)});
        }
        // A search again is done once its last deferred position is.
        if (resolving && nextDeferred == result.deferred.size()) break;
        const int after = path[i + 1];
        int slot = slotOf(v, after);
        if (slot < 0) continue;
        m_graph.recoverEdgeSlot(slot);
        double through = m_graph.slotWeight(slot) + m_dijkstra.distanceAt(after);
        double current = m_dijkstra.hasDistanceAt(v) ? m_dijkstra.distanceAt(v) : kLargestFloat;
        if (through < current) {
            m_dijkstra.setDistanceAt(v, through, after);
            m_dijkstra.correctBackwardAt(v, bound);
        }
    }
    result.deferred = std::move(deferred);
    m_dijkstra.setPruning(nullptr, kUnbounded);
    m_graph.recover_removed_edges();
}
