/*
 * Computes shortest distances over a Graph, forward from a source or backward from a sink, and can
 * then adjust a backward result in place. The search entry points call prepare() to size and reset
 * the arrays, then pick the instantiation of run() that carries only the checks the request needs.
 * Distances and predecessors sit in arrays indexed by vertex index, and m_touched lists the
 * written entries so that a reset costs what the last run reached, not the graph's size.
 * relaxForwardAt and correctBackwardAt do not prepare: they build on the distances already held,
 * so a backward search has to come first.
 */
#include "routing/ksp/DijkstraShortestPathAlg.h"

#include <algorithm>

#include "routing/ksp/CleanStock.h"
#include "routing/ksp/RecycledBuffers.h"

DijkstraShortestPathAlg::DijkstraShortestPathAlg(Graph* graph) : m_graph(graph) {}

// The order matters: clear() needs m_touched to find the entries to restore, and CleanStock
// accepts an array only when every entry holds its type's one value. m_queued still carries old
// sequence numbers, so it goes to the other stock.
DijkstraShortestPathAlg::~DijkstraShortestPathAlg() {
    clear(); // every entry back to "none", so the arrays go back without a fill
    CleanStock<double>::give(m_dist);
    CleanStock<int32_t>::give(m_pred);
    CleanStock<uint32_t>::give(m_settled);
    RecycledBuffers<uint32_t>::give(m_queued);
    RecycledBuffers<uint32_t>::give(m_touched);
    RecycledBuffers<Entry>::give(m_heap);
}

void DijkstraShortestPathAlg::clear() {
    // Only what a run touched holds anything: resetting those entries leaves
    // the arrays as they were taken.
    for (uint32_t v : m_touched) {
        m_dist[v] = kNone;
        m_pred[v] = -1;
        m_settled[v] = 0;
    }
    m_touched.clear();
    m_heap.clear();
    m_seq = 0;
    m_start = -1;
    // Id 0 must never name a run, because an untouched vertex holds 0 in m_settled and would look
    // settled. When the counter wraps, the whole array is zeroed and counting restarts at 1.
    if (++m_runId == 0) {
        std::fill(m_settled.begin(), m_settled.end(), 0);
        m_runId = 1;
    }
}

// The graph may have gained vertices since the last run, so the arrays grow when too short and
// never shrink. Clearing comes after the growth: entries written by the previous run keep their
// indices when the arrays are resized, and m_touched still names them.
void DijkstraShortestPathAlg::prepare() {
    size_t n = static_cast<size_t>(m_graph->vertexSlots());
    if (m_dist.size() < n) {
        if (m_dist.empty()) {
            RecycledBuffers<uint32_t>::takeForOverwrite(m_queued, n); // read only where this run wrote
            RecycledBuffers<uint32_t>::take(m_touched, n / 4);
            RecycledBuffers<Entry>::take(m_heap, n / 8);
        }
        // Stocked arrays already hold "none" everywhere: no fill up to their size.
        CleanStock<double>::take(m_dist, n, kNone);
        CleanStock<int32_t>::take(m_pred, n, -1);
        CleanStock<uint32_t>::take(m_settled, n, 0);
        m_queued.resize(n, 0);
    }
    clear();
}

// Must run before the distance is written: kNone in m_dist is what tells a first write from a
// later one, and it keeps a vertex from being listed twice. An entry written without being listed
// would survive clear() and leak into the next run.
void DijkstraShortestPathAlg::touch(uint32_t v) {
    if (m_dist[v] == kNone) m_touched.push_back(v);
}

void DijkstraShortestPathAlg::setDistanceAt(int v, double d, int next) {
    touch(static_cast<uint32_t>(v));
    m_dist[v] = d;
    m_pred[v] = next;
}

// A 4-ary heap: half the depth of a binary one, and a node's children share a cache line.
void DijkstraShortestPathAlg::push(uint32_t v, double d) {
    // An improved vertex is pushed again instead of being moved inside the heap. m_queued keeps
    // the number of its newest entry, so run() can drop the older ones: pushed at 9 as number 4
    // and at 7 as number 6, the vertex is handled at 7, and number 4 is skipped when it surfaces.
    const Entry e{d, ++m_seq, v};
    m_queued[v] = e.seq;
    searchQueuePush(m_heap, e);
}

DijkstraShortestPathAlg::Entry DijkstraShortestPathAlg::pop() { return searchQueuePop(m_heap); }

// Forward follows outgoing edges, otherwise incoming ones. Marks honours removed edges and
// vertices, Prune drops vertices whose lower bound exceeds the limit, and Stops ends the run once
// m_stops is empty. As template flags, the unused checks cost nothing in the inner loop. exhausted
// becomes true only when the heap runs dry; on every early return, some vertices may hold
// tentative distances that are not yet shortest.
template <bool Forward, bool Marks, bool Prune, bool Stops>
void DijkstraShortestPathAlg::run(uint32_t start, int stop, double radius, bool& exhausted) {
    const Graph::Topology& t = m_graph->topology();
    const Graph& g = *m_graph;
    const uint32_t structure = static_cast<uint32_t>(g.structureSize());
    const uint32_t* rowStart = Forward ? t.outStart.data() : t.inStart.data();
    const uint32_t* nbr = Forward ? t.outTo.data() : t.inFrom.data();
    const double* weight = Forward ? t.outWeight.data() : t.inWeight.data();
    const uint32_t* slotOf = Forward ? nullptr : t.inEdge.data();
    // These raw pointers hold for the whole run because prepare() has already sized the arrays;
    // only the heap and m_touched grow from here on.
    double* dist = m_dist.data();
    int32_t* pred = m_pred.data();
    uint32_t* settled = m_settled.data();
    const uint32_t runId = m_runId;
    const uint32_t* vertexMark = g.vertexMarks();
    const uint32_t* edgeMark = g.edgeMarks();
    const uint32_t gen = g.markGeneration();
    const Bounds lowerBound = m_lowerBound;
    const double limit = m_limit;
    const std::vector<Graph::InArc>& sourceArcs = g.sourceArcsIn();
    const bool haveSourceArcs = !sourceArcs.empty();

    setDistanceAt(static_cast<int>(start), 0.0, -1);
    push(start, 0.0);
    exhausted = false;
    while (!m_heap.empty()) {
        // A key equal to the radius is still handled: with radius 10, a vertex at 10 is settled
        // and one at 10.5 ends the run.
        if (m_heap.front().key > radius) return;
        Entry e = pop();
        uint32_t c = e.vertex;
        if (m_queued[c] != e.seq || settled[c] == runId) continue; // superseded by a later, shorter entry
        // The stop vertex has its final distance here but is not marked settled, so takeSettled()
        // would leave it out.
        if (static_cast<int>(c) == stop) return;
        settled[c] = runId;
        if (Stops) {
            auto it = std::find(m_stops.begin(), m_stops.end(), c);
            if (it != m_stops.end()) {
                *it = m_stops.back();
                m_stops.pop_back();
                if (m_stops.empty()) {
                    m_stopRadius = dist[c];
                    return;
                }
            }
        }
        // Relaxing already rejects removed vertices, so this can only concern the start: it keeps
        // distance 0 but leads nowhere.
        if (Marks && vertexMark[c] >= gen) continue;
        const double dc = dist[c];
        // slot() is asked only for an edge that would be taken: marks sit in
        // arrays of their own and most edges improve nothing.
        auto relax = [&](uint32_t n, double w, auto slot) {
            // A settled distance is final, so an edge back into the settled part is ignored.
            if (settled[n] == runId) return;
            double d = dc + w;
            double dn = dist[n];
            if (dn == kNone || dn > d) {
                // Written as a negated <= so that a sum that is not a number is dropped as well.
                // With limit 30, a vertex reached at 18 whose lower bound is 13 totals 31 and is
                // left untouched.
                if (Prune && !(lowerBound.at(n) + d <= limit)) return;
                if (Marks && (edgeMark[slot()] >= gen || vertexMark[n] >= gen)) return;
                if (dn == kNone) m_touched.push_back(n);
                dist[n] = d;
                pred[n] = static_cast<int32_t>(c);
                push(n, d);
            }
        };
        if (c < structure) {
            for (uint32_t k = rowStart[c], end = rowStart[c + 1]; k < end; ++k)
                relax(nbr[k], weight[k], [&] { return Forward ? k : slotOf[k]; });
            if (!Forward && haveSourceArcs) {
                // Arcs out of the request's own vertices come after the structure's.
                for (const Graph::InArc& a : sourceArcs)
                    if (a.to == c) relax(a.from, a.weight, [&] { return a.slot; });
            }
        } else if (Forward) {
            // Vertices past the structure, the request's own, have no row in the topology arrays;
            // the graph supplies their outgoing row. A backward run does not expand them at all.
            const Graph::Row row = g.outRow(static_cast<int>(c));
            for (uint32_t k = row.firstSlot, end = row.firstSlot + row.size; k < end; ++k)
                relax(row.to[k - row.firstSlot], row.weight[k - row.firstSlot], [&] { return k; });
        }
    }
    exhausted = true;
}

// Forward grows the tree from source, otherwise from sink against the edge directions. A null far
// end means no early stop: filterVertexByDuration passes a null source to get the distance of
// every vertex that can reach its origin. A null near end leaves the arrays cleared, so nothing
// has a distance. The lower bound is applied to forward searches only.
void DijkstraShortestPathAlg::determine_shortest_paths(BaseVertex* source, BaseVertex* sink, bool forward) {
    prepare();
    BaseVertex* begin = forward ? source : sink;
    BaseVertex* end = forward ? sink : source;
    if (!begin) return;
    m_start = begin->index();
    int stop = end ? end->index() : -1;
    bool exhausted = false;
    const double radius = kNone; // no bound
    if (forward && m_lowerBound) {
        if (m_graph->anyRemoved())
            run<true, true, true>(static_cast<uint32_t>(m_start), stop, radius, exhausted);
        else
            run<true, false, true>(static_cast<uint32_t>(m_start), stop, radius, exhausted);
    } else if (forward) {
        if (m_graph->anyRemoved())
            run<true, true>(static_cast<uint32_t>(m_start), stop, radius, exhausted);
        else
            run<true, false>(static_cast<uint32_t>(m_start), stop, radius, exhausted);
    } else {
        if (m_graph->anyRemoved())
            run<false, true>(static_cast<uint32_t>(m_start), stop, radius, exhausted);
        else
            run<false, false>(static_cast<uint32_t>(m_start), stop, radius, exhausted);
    }
}

// Backward search that stops beyond radius. True means the heap ran dry without a lower bound in
// force, so a vertex lacking a distance cannot reach sink. After false, a missing distance proves
// nothing, and a present one may still be tentative.
bool DijkstraShortestPathAlg::backwardBounded(int sink, double radius) {
    prepare();
    m_start = sink;
    bool exhausted = false;
    const bool marks = m_graph->anyRemoved();
    if (m_lowerBound) {
        // A confined run may run dry without having reached everything.
        if (marks)
            run<false, true, true>(static_cast<uint32_t>(sink), -1, std::min(radius, m_limit), exhausted);
        else
            run<false, false, true>(static_cast<uint32_t>(sink), -1, std::min(radius, m_limit), exhausted);
        return false;
    }
    if (marks)
        run<false, true>(static_cast<uint32_t>(sink), -1, radius, exhausted);
    else
        run<false, false>(static_cast<uint32_t>(sink), -1, radius, exhausted);
    return exhausted;
}

// Backward search that ends when the last of the stops is settled and returns that vertex's
// distance. kNone comes back when there was no usable stop or when the search ran dry before
// reaching them all. For stops at distances 3 and 8 the result is 8.
double DijkstraShortestPathAlg::backwardUntil(int sink, const std::vector<int>& stops) {
    prepare();
    m_start = sink;
    m_stops.clear();
    // A negative index turns into a huge size_t and is dropped with the other out-of-range ones.
    // Duplicates must go too: run() strikes out one match per settled vertex, so a second copy
    // would keep the list from emptying.
    for (int v : stops)
        if (static_cast<size_t>(v) < m_dist.size() &&
            std::find(m_stops.begin(), m_stops.end(), static_cast<uint32_t>(v)) == m_stops.end())
            m_stops.push_back(static_cast<uint32_t>(v));
    m_stopRadius = kNone;
    bool exhausted = false;
    if (m_stops.empty()) {
        // Nothing to reach: the whole tree.
        determine_shortest_paths(nullptr, m_graph->vertexAt(sink), false);
        return kNone;
    }
    const bool marks = m_graph->anyRemoved();
    if (m_lowerBound) {
        if (marks)
            run<false, true, true, true>(static_cast<uint32_t>(sink), -1, kNone, exhausted);
        else
            run<false, false, true, true>(static_cast<uint32_t>(sink), -1, kNone, exhausted);
    } else if (marks) {
        run<false, true, false, true>(static_cast<uint32_t>(sink), -1, kNone, exhausted);
    } else {
        run<false, false, false, true>(static_cast<uint32_t>(sink), -1, kNone, exhausted);
    }
    return exhausted ? kNone : m_stopRadius;
}

// Copies out only settled distances, since a vertex that was touched but still queued may hold a
// value that is too large. The indices written are recorded so that release() can restore the
// array cheaply.
void DijkstraShortestPathAlg::takeSettled(SourceWeights& out, double beyond) const {
    out.release();
    CleanStock<double>::take(out.weights, static_cast<size_t>(m_graph->vertexSlots()), kNone);
    for (uint32_t v : m_touched)
        if (m_settled[v] == m_runId) {
            out.weights[v] = m_dist[v];
            out.written.push_back(v);
        }
    out.beyond = beyond;
}

DijkstraShortestPathAlg::SourceWeights& DijkstraShortestPathAlg::SourceWeights::operator=(
    SourceWeights&& other) noexcept {
    // Without this test, a self-assignment would release the very values it is meant to keep.
    if (this != &other) {
        release();
        weights = std::move(other.weights);
        written = std::move(other.written);
        beyond = other.beyond;
        // The source must end up with both lists empty: leftover indices in written would make its
        // release() write into an array it no longer has.
        other.weights.clear();
        other.written.clear();
    }
    return *this;
}

void DijkstraShortestPathAlg::SourceWeights::release() {
    // Puts every written entry back to kNone first, as CleanStock requires. give() may decline the
    // array, so the clear() below makes weights empty either way.
    for (uint32_t v : written) weights[v] = kNone;
    written.clear();
    CleanStock<double>::give(weights);
    weights.clear();
}

// The caller owns the returned path, which is never null. With a null end or no connection it has
// no vertices and weight DISCONNECT; with source equal to sink it holds that one vertex and weight
// 0. Forward predecessors lead back to the source, hence the reversal.
BasePath* DijkstraShortestPathAlg::get_shortest_path(BaseVertex* source, BaseVertex* sink) {
    determine_shortest_paths(source, sink, true);
    std::vector<BaseVertex*> vertices;
    double weight = Graph::DISCONNECT;
    if (source && sink && hasDistanceAt(sink->index()) && m_dist[sink->index()] < Graph::DISCONNECT) {
        weight = m_dist[sink->index()];
        std::vector<int> chain;
        appendChain(sink->index(), chain);
        std::reverse(chain.begin(), chain.end());
        for (int v : chain) vertices.push_back(m_graph->vertexAt(v));
    }
    return new BasePath(std::move(vertices), weight);
}

// Follows predecessors from v to the vertex the last search started at, both included. After a
// forward search that runs towards the source; after a backward one it is already in travel order
// towards the sink.
void DijkstraShortestPathAlg::appendChain(int v, std::vector<int>& out) const {
    // The step cap only guards against a corrupted chain; a sound run never reaches it.
    for (size_t steps = 0; v >= 0 && steps <= m_dist.size(); ++steps) {
        out.push_back(v);
        if (v == m_start) return;
        v = m_pred[v];
    }
}

// Recomputes v's distance to the sink from its outgoing neighbours, for use on a backward tree,
// and returns true only if it got shorter. If v has none and its neighbours lie at 4 and 2.5 over
// edges of 1 and 3, the sums are 5 and 5.5, so v gets 5 through the first. On equal sums the
// earlier edge stays. Vertices that route through v are not updated; correctBackwardAt() does
// that.
bool DijkstraShortestPathAlg::relaxForwardAt(int v) {
    const Graph& g = *m_graph;
    double cost = distanceAt(v);
    int next = -1;
    if (!g.isVertexRemoved(v)) {
        const Graph::Row row = g.outRow(v);
        for (uint32_t k = row.firstSlot, end = row.firstSlot + row.size; k < end; ++k) {
            uint32_t n = row.to[k - row.firstSlot];
            if (g.isEdgeRemoved(k) || g.isVertexRemoved(static_cast<int>(n))) continue;
            double sum = distanceAt(static_cast<int>(n)) + row.weight[k - row.firstSlot];
            if (sum < cost) {
                cost = sum;
                next = static_cast<int>(n);
            }
        }
    }
    if (next < 0 || !(cost < Graph::DISCONNECT)) return false;
    setDistanceAt(v, cost, next);
    return true;
}

void DijkstraShortestPathAlg::correctBackwardAt(int v, double bound) {
    const bool marks = m_graph->anyRemoved();
    if (m_lowerBound) {
        if (marks)
            correctBackward<true, true>(static_cast<uint32_t>(v), bound);
        else
            correctBackward<false, true>(static_cast<uint32_t>(v), bound);
    } else if (marks) {
        correctBackward<true, false>(static_cast<uint32_t>(v), bound);
    } else {
        correctBackward<false, false>(static_cast<uint32_t>(v), bound);
    }
}

// First in, first out over the incoming rows. The removal marks are read only
// for an edge that would lower a distance: most edges do not, and the marks
// sit in arrays of their own.
template <bool Marks, bool Prune>
void DijkstraShortestPathAlg::correctBackward(uint32_t v, double bound) {
    const Graph& g = *m_graph;
    const Graph::Topology& t = g.topology();
    const uint32_t structure = static_cast<uint32_t>(g.structureSize());
    const uint32_t* rowStart = t.inStart.data();
    const uint32_t* from = t.inFrom.data();
    const uint32_t* slotOf = t.inEdge.data();
    const double* weight = t.inWeight.data();
    const uint32_t* vertexMark = g.vertexMarks();
    const uint32_t* edgeMark = g.edgeMarks();
    const uint32_t gen = g.markGeneration();
    double* dist = m_dist.data();
    int32_t* pred = m_pred.data();
    const Bounds lowerBound = m_lowerBound;
    const double limit = m_limit;
    // A vertex without a distance counts as DISCONNECT here, as in distanceAt.
    auto known = [](double d) { return d == kNone ? Graph::DISCONNECT : d; };
    const std::vector<Graph::InArc>& sourceArcs = g.sourceArcsIn();

    m_work.clear();
    m_work.push_back(v);
    for (size_t head = 0; head < m_work.size(); ++head) {
        // Copied by value because spread() appends to m_work, which may move its storage.
        const uint32_t c = m_work[head];
        if (c >= structure || (Marks && vertexMark[c] >= gen)) continue;
        // Read at the vertex's turn, not when it was queued. A vertex lowered to 9 and then 7
        // while waiting stands in the list twice; its first turn already spreads 7, and the second
        // finds nothing left to improve.
        const double dc = known(dist[c]);
        // Lowers p's distance when going through c is strictly shorter and within bound, then
        // queues p so the gain travels further upstream. No vertex is ever final here, unlike in
        // run(), so one may be lowered repeatedly. Strictness is what ends the loop: equal sums
        // queue nothing.
        auto spread = [&](uint32_t p, double w, uint32_t slot) {
            const double sum = w + dc;
            if (!(sum <= bound)) return;
            const double dp = dist[p];
            if (!(known(dp) > sum)) return;
            if (Prune && !(lowerBound.at(p) + sum <= limit)) return;
            if (Marks && (edgeMark[slot] >= gen || vertexMark[p] >= gen)) return;
            if (dp == kNone) m_touched.push_back(p);
            dist[p] = sum;
            pred[p] = static_cast<int32_t>(c);
            m_work.push_back(p);
        };
        for (uint32_t k = rowStart[c], end = rowStart[c + 1]; k < end; ++k)
            spread(from[k], weight[k], Marks ? slotOf[k] : 0);
        for (const Graph::InArc& a : sourceArcs)
            if (a.to == c) spread(a.from, a.weight, a.slot);
    }
}

// Returns the route from vertex to the sink when its distance improved, owned by the caller, and
// null otherwise. No reversal is needed, as the backward tree's predecessors already point towards
// the sink.
BasePath* DijkstraShortestPathAlg::update_cost_forward(BaseVertex* vertex) {
    if (!vertex || !relaxForwardAt(vertex->index())) return nullptr;
    std::vector<int> chain;
    appendChain(vertex->index(), chain);
    std::vector<BaseVertex*> vertices;
    vertices.reserve(chain.size());
    for (int v : chain) vertices.push_back(m_graph->vertexAt(v));
    return new BasePath(std::move(vertices), m_dist[vertex->index()]);
}

void DijkstraShortestPathAlg::correct_cost_backward(BaseVertex* vertex) {
    if (vertex) correctBackwardAt(vertex->index());
}

double DijkstraShortestPathAlg::get_distance(const BaseVertex* vertex) const {
    return vertex ? distanceAt(vertex->index()) : Graph::DISCONNECT;
}

// Tells a vertex without a distance from one with a real value, which get_distance() alone reports
// as DISCONNECT. Null counts as having none, so the result of a failed lookup can be passed
// straight in.
bool DijkstraShortestPathAlg::has_distance(const BaseVertex* vertex) const {
    return vertex && hasDistanceAt(vertex->index());
}

// After a backward search this is the next vertex on the way to the sink, not the one before.
BaseVertex* DijkstraShortestPathAlg::get_predecessor(const BaseVertex* vertex) const {
    return vertex ? m_graph->vertexAt(predecessorAt(vertex->index())) : nullptr;
}
