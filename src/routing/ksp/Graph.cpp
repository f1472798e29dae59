/*
 * Turns a list of weighted arcs into a directed graph stored as flat rows, and lets searches hide
 * vertices and edges without touching those rows. A build numbers the ids, lays out outgoing and
 * incoming rows and merges repeated pairs; the result is shared by copies and by graphs that add
 * source vertices of their own. Each edge has one slot number, used for its weight and its removal
 * mark from either end. Removals are generation numbers in per-graph arrays, so undoing a search's
 * removals usually just advances a counter, while base removals carry a fixed mark and stay.
 */
#include "routing/ksp/Graph.h"

#include <algorithm>
#include <iostream>
#include <limits>

#include "platform/Log.h"
#include "routing/ksp/CleanStock.h"
#include "routing/ksp/RecycledBuffers.h"

// Hands the flat arrays back for reuse by later builds when recycle is set; otherwise they are
// freed in the ordinary way.
Graph::Topology::~Topology() {
    if (!recycle) return;
    RecycledBuffers<BaseVertex>::give(vertices);
    RecycledBuffers<int32_t>::give(denseIndex);
    for (std::vector<uint32_t>* v : {&outStart, &outTo, &inStart, &inFrom, &inEdge})
        RecycledBuffers<uint32_t>::give(*v);
    RecycledBuffers<double>::give(outWeight);
    RecycledBuffers<double>::give(inWeight);
}

// Clean mark arrays must go back all zero. The three lists name the entries that may be nonzero,
// so clearing costs as much as was marked, not as much as the graph is large. A new write to the
// marks has to be recorded in one of them.
Graph::~Graph() {
    if (m_cleanMarks) {
        for (uint32_t slot : m_baseSlots) m_edgeMark[slot] = 0;
        for (uint32_t slot : m_markedEdges) m_edgeMark[slot] = 0;
        for (uint32_t v : m_markedVertices) m_vertexMark[v] = 0;
        CleanStock<uint32_t>::give(m_vertexMark);
        CleanStock<uint32_t>::give(m_edgeMark);
        return;
    }
    RecycledBuffers<uint32_t>::give(m_vertexMark);
    RecycledBuffers<uint32_t>::give(m_edgeMark);
}

int Graph::Topology::find(int id) const {
    if (dense) {
        // Subtracting in 64 bits keeps ids far apart from overflowing. With idBase 100 and five
        // entries, id 103 reads entry 3, and id 99 gives -1 and is rejected. An id inside the
        // range that no arc named reads the stored -1.
        long long k = static_cast<long long>(id) - idBase;
        if (k < 0 || k >= static_cast<long long>(denseIndex.size())) return -1;
        return denseIndex[static_cast<size_t>(k)];
    }
    auto it = sparseIndex.find(id);
    return it == sparseIndex.end() ? -1 : it->second;
}

int Graph::Topology::edgeSlot(uint32_t u, uint32_t v) const {
    // Rejects vertices past the structure, such as a graph's own sources, and also every vertex of
    // an empty topology, whose outStart has a single entry.
    if (u + 1 >= outStart.size()) return -1;
    for (uint32_t k = outStart[u], end = outStart[u + 1]; k < end; ++k)
        if (outTo[k] == v) return static_cast<int>(k);
    return -1;
}

// An empty graph still keeps the rule that the start arrays have one entry more than there are
// vertices.
Graph::Graph() : m_topo(std::make_shared<Topology>()) {
    m_topo->outStart.assign(1, 0);
    m_topo->inStart.assign(1, 0);
}

void Graph::ArcBuffer::reset(size_t capacity) {
    // Same size as the last build on this thread: nothing to allocate or fill.
    if (from.size() < capacity) {
        // The arrays grow but do not shrink, so they may be longer than the current list: count,
        // not size(), says how many arcs are valid.
        from.resize(capacity);
        to.resize(capacity);
        weight.resize(capacity);
    }
    count = 0;
    dropped = 0;
    lo = hi = 0;
}

// One buffer per thread: a reset for the next build discards the arcs of the previous one, so two
// lists cannot be gathered side by side on a thread.
Graph::ArcBuffer& Graph::arcBuffer() {
    thread_local ArcBuffer buffer;
    return buffer;
}

// The arcs are copied into the buffer because build overwrites the ids it is given with vertex
// indexes.
Graph::Graph(const std::vector<Arc>& arcs) : m_topo(std::make_shared<Topology>()) {
    ArcBuffer& buffer = arcBuffer();
    buffer.reset(arcs.size());
    for (const Arc& a : arcs) buffer.add(a.from, a.to, a.weight);
    build(buffer);
}

// Puts a request's own sources and removals on top of a shared structure without copying it.
// Sources are numbered after the structure's vertices and their arcs after its slots, so an index
// or slot alone tells which part it belongs to.
Graph::Graph(std::shared_ptr<const Topology> base, const std::vector<uint32_t>& removedSlots,
             const std::vector<Arc>& sources)
    : m_topo(std::const_pointer_cast<Topology>(std::move(base))) { // never written after its build
    const Topology& t = *m_topo;
    const size_t structure = t.vertices.size();
    const size_t m = t.outTo.size();
    // The source vertices in first-seen order, each row in list order; a
    // repeated pair keeps its first place and the later weight, as in a build.
    std::vector<std::vector<std::pair<uint32_t, double>>> rows;
    std::vector<std::pair<uint32_t, uint32_t>> firstSeen; // (row, position in row) per kept arc
    size_t dropped = 0;
    for (const Arc& a : sources) {
        // Written as a negation so that NaN, which fails every comparison, is left out along with
        // negative weights.
        if (!(a.weight >= 0.0)) {
            ++dropped;
            continue;
        }
        const int to = t.find(a.to);
        // Accepted arcs lead from an id the structure lacks to one it has. The sources added here
        // therefore have no incoming arcs, which get_precedent_vertices relies on.
        if (t.find(a.from) >= 0 || to < 0) {
            Velm::Platform::Log::debug("main",
                                       "Search graph: the request's arc %d -> %d does not leave a vertex of its own "
                                       "for one of the venue's; left out",
                                       a.from, a.to);
            continue;
        }
        // The index offered is used only for a new id; a known one keeps its own. With 100
        // structure vertices the first source becomes 100 and the second 101.
        auto ins = m_extraIndex.emplace(a.from, static_cast<int>(structure + m_extra.size()));
        if (ins.second) {
            m_extra.emplace_back(a.from, ins.first->second);
            rows.emplace_back();
        }
        auto& row = rows[static_cast<size_t>(ins.first->second) - structure];
        auto same = std::find_if(row.begin(), row.end(), [to](const std::pair<uint32_t, double>& e) {
            return e.first == static_cast<uint32_t>(to);
        });
        // Only the weight changes for a repeat. firstSeen gets no second entry, so the pair also
        // appears once among the incoming arcs.
        if (same != row.end()) {
            same->second = a.weight;
        } else {
            firstSeen.emplace_back(static_cast<uint32_t>(ins.first->second - static_cast<int>(structure)),
                                   static_cast<uint32_t>(row.size()));
            row.emplace_back(static_cast<uint32_t>(to), a.weight);
        }
    }
    if (dropped)
        Velm::Platform::Log::debug("main", "Search graph: %zu edge(s) with a negative or undefined weight left out",
                                   dropped);
    // Running sums of the row lengths: rows of 2 and 3 arcs give starts 0, 2, 5.
    m_extraOutStart.assign(rows.size() + 1, 0);
    for (size_t r = 0; r < rows.size(); ++r) {
        m_extraOutStart[r + 1] = m_extraOutStart[r] + static_cast<uint32_t>(rows[r].size());
        for (const auto& e : rows[r]) {
            m_extraOutTo.push_back(e.first);
            m_extraOutWeight.push_back(e.second);
        }
    }
    // Seen from their ends, each pair at its first occurrence in list order,
    // after every arc of the structure.
    for (const auto& at : firstSeen) {
        // This slot counts within the extra arrays; adding m makes it graph-wide. With m = 500, a
        // row starting at 2 and position 1 give local slot 3 and graph slot 503.
        const uint32_t slot = m_extraOutStart[at.first] + at.second;
        m_extraIn.push_back(InArc{m_extraOutTo[slot], static_cast<uint32_t>(structure + at.first),
                                  static_cast<uint32_t>(m + slot), m_extraOutWeight[slot]});
    }
    m_sourceVertices = static_cast<int>(rows.size());

    // Removed slots refer to the structure's edges; numbers past them are ignored, or they would
    // mark a source's arc or write outside the array.
    for (uint32_t slot : removedSlots)
        if (slot < m) m_baseSlots.push_back(slot);
    // Sorted and made unique so that m_baseRemovedCount counts each edge once.
    std::sort(m_baseSlots.begin(), m_baseSlots.end());
    m_baseSlots.erase(std::unique(m_baseSlots.begin(), m_baseSlots.end()), m_baseSlots.end());
    // Without base removals no mark arrays are taken here; ensureMarks gets them at the first
    // removal.
    if (m_baseSlots.empty()) return;
    // All-zero arrays from the thread's stock: only the base marks are written
    // (and cleared again when this graph ends).
    takeCleanMarks();
    // removeEdgeSlot and recoverEdgeSlot both leave this value alone, so a search can neither
    // replace nor lift a base removal.
    for (uint32_t slot : m_baseSlots) m_edgeMark[slot] = kBaseMark;
    m_baseRemovedCount = static_cast<int>(m_baseSlots.size());
    m_hasBase = true;
    m_anyRemoved = true;
}

namespace {

template <class T>
void copyRecycled(std::vector<T>& to, const std::vector<T>& from) {
    // An empty source leaves the target empty, which ensureMarks later reads as having no arrays
    // yet.
    if (from.empty()) return;
    RecycledBuffers<T>::takeForOverwrite(to, from.size());
    std::copy(from.begin(), from.end(), to.begin());
}

} // namespace

Graph::Graph(const Graph& other)
    : m_topo(other.m_topo),
      m_extra(other.m_extra),
      m_extraIndex(other.m_extraIndex),
      m_extraOutStart(other.m_extraOutStart),
      m_extraOutTo(other.m_extraOutTo),
      m_extraOutWeight(other.m_extraOutWeight),
      m_extraIn(other.m_extraIn),
      m_removedUnknownIds(other.m_removedUnknownIds),
      m_markGen(other.m_markGen),
      m_anyRemoved(other.m_anyRemoved),
      m_transient(other.m_transient),
      m_hasBase(other.m_hasBase),
      m_baseRemovedCount(other.m_baseRemovedCount),
      m_sourceVertices(other.m_sourceVertices),
      m_baseSlots(other.m_baseSlots),
      m_consistent(other.m_consistent) {
    // Marks are as large as the graph: a copy of marks that hold only the base
    // ones writes just those into clean stocked arrays, others copy into
    // stocked storage (sparing the page faults).
    if (other.m_cleanMarks && !other.m_transient) {
        // The other graph may still hold numbers from earlier searches, but with m_transient unset
        // their generation has passed, so leaving them behind changes nothing.
        takeCleanMarks();
        for (uint32_t slot : m_baseSlots) m_edgeMark[slot] = kBaseMark;
        return;
    }
    // Removals still in force are copied together with m_markGen and so hold in the copy too. The
    // clean flag is not carried over, since these arrays arrive with entries that no list of this
    // graph records.
    copyRecycled(m_vertexMark, other.m_vertexMark);
    copyRecycled(m_edgeMark, other.m_edgeMark);
}

// Takes one zeroed entry per vertex and per edge slot, the graph's own sources included. Once the
// flag is set, each nonzero write must be recorded for the destructor.
void Graph::takeCleanMarks() {
    CleanStock<uint32_t>::take(m_vertexMark, static_cast<size_t>(vertexSlots()), 0);
    CleanStock<uint32_t>::take(m_edgeMark, m_topo->outTo.size() + m_extraOutTo.size(), 0);
    m_cleanMarks = true;
}

Graph& Graph::operator=(const Graph& other) {
    if (this != &other) {
        // The copy is finished before this graph changes, so an exception while copying leaves it
        // as it was.
        Graph copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Works in two passes: the first numbers the ids and counts degrees, the second drops each arc
// into its row. The ids in arcs are replaced by vertex indexes on the way, so a buffer serves for
// one build. arcSlot, when given, receives the final slot of each arc, in list order.
void Graph::build(ArcBuffer& arcs, std::vector<uint32_t>* arcSlot) {
    int* fromIds = arcs.from.data();
    int* toIds = arcs.to.data();
    const double* weights = arcs.weight.data();
    const size_t m = arcs.count;
    Topology& t = *m_topo;
    // Scratch reused between builds on this thread; a venue's build (once per
    // load, recording slots) keeps none.
    thread_local std::vector<uint32_t> threadFill;
    std::vector<uint32_t> ownFill;
    std::vector<uint32_t>& fill = arcSlot ? ownFill : threadFill;
    if (arcs.dropped)
        Velm::Platform::Log::debug(
            "main", "Search graph: %zu edge(s) with a negative or undefined weight left out (first %d -> %d)",
            arcs.dropped, arcs.firstDroppedFrom, arcs.firstDroppedTo);
    // Held in 64 bits so that hi - lo cannot overflow when ids lie at both ends of the int range.
    const long long lo = arcs.lo, hi = arcs.hi;

    // Distinct ids, in first-seen order (start before end), become the
    // vertices; out- and in-degrees are counted in the same pass.
    t.dense = m == 0 || hi - lo <= static_cast<long long>(4 * m + 1024);
    const size_t idRange = m ? static_cast<size_t>(hi - lo + 1) : 0;
    // An upper bound, as the true number is not known yet: m arcs name at most 2m ids, and no more
    // than the range holds. Ten arcs over ids 1 to 5 give min(5, 20) = 5.
    const size_t maxVertices = std::min(idRange, 2 * m);
    RecycledBuffers<BaseVertex>::take(t.vertices, maxVertices);
    t.vertices.clear();
    t.vertices.reserve(maxVertices);
    RecycledBuffers<uint32_t>::take(t.outStart, maxVertices + 1);
    RecycledBuffers<uint32_t>::take(t.inStart, maxVertices + 1);
    t.outStart.assign(maxVertices + 1, 0);
    t.inStart.assign(maxVertices + 1, 0);
    // Degrees are counted one place to the right, so that the running sums below turn them into
    // row starts in place. Out-degrees 2, 0, 3 are stored as 0, 2, 0, 3 and become 0, 2, 2, 5.
    uint32_t* outCount = t.outStart.data() + 1;
    uint32_t* inCount = t.inStart.data() + 1;
    std::vector<BaseVertex>& vertices = t.vertices;
    auto newVertex = [&vertices](int id) {
        const int32_t slot = static_cast<int32_t>(vertices.size());
        vertices.emplace_back(id, slot);
        return slot;
    };
    // A direct table is used while the id range is modest for the number of arcs. Ten arcs allow a
    // spread of 4 * 10 + 1024 = 1064: ids 1000 to 2000 get a table, ids 0 to 5000 go to the hash
    // map.
    if (t.dense) {
        t.idBase = static_cast<int>(lo);
        RecycledBuffers<int32_t>::take(t.denseIndex, idRange);
        t.denseIndex.assign(idRange, -1);
        int32_t* index = t.denseIndex.data();
        for (size_t i = 0; i < m; ++i) {
            int32_t& a = index[static_cast<size_t>(fromIds[i] - lo)];
            if (a < 0) a = newVertex(fromIds[i]);
            fromIds[i] = a;
            // Read after the start's entry is written, so an arc from an id to itself finds the
            // vertex just made instead of making a second.
            int32_t& b = index[static_cast<size_t>(toIds[i] - lo)];
            if (b < 0) b = newVertex(toIds[i]);
            toIds[i] = b;
            ++outCount[fromIds[i]];
            ++inCount[b];
        }
    } else {
        t.sparseIndex.reserve(m);
        for (size_t i = 0; i < m; ++i) {
            for (int* id : {&fromIds[i], &toIds[i]}) {
                // The size taken before newVertex runs is the very index newVertex will give.
                // Start before end keeps the numbering equal to that of the table branch.
                auto ins = t.sparseIndex.emplace(*id, static_cast<int32_t>(vertices.size()));
                if (ins.second) newVertex(*id);
                *id = ins.first->second;
            }
            ++outCount[fromIds[i]];
            ++inCount[toIds[i]];
        }
    }
    t.vertexCount = static_cast<int>(vertices.size());
    const size_t n = vertices.size();
    if (static_cast<int>(n) != t.vertexCount) {
        std::cerr << "The number of nodes in the graph is " << n << " instead of " << t.vertexCount << std::endl;
        m_consistent = false;
        if (arcSlot) arcSlot->assign(m, kNoSlot);
        *m_topo = Topology();
        m_topo->outStart.assign(1, 0);
        m_topo->inStart.assign(1, 0);
        return;
    }
    // Cut from the upper bound to the real count; edgeSlot uses this size to tell which vertices
    // have a row.
    t.outStart.resize(n + 1);
    t.inStart.resize(n + 1);
    for (size_t i = 0; i < n; ++i) {
        t.outStart[i + 1] += t.outStart[i];
        t.inStart[i + 1] += t.inStart[i];
    }

    // Both row sets in one pass over the arcs in list order. A repeated pair
    // is looked for along the short row written so far; rows that grow long
    // are checked once at the end instead, and only a repeat (rare) runs the
    // merge and lays out the incoming rows again.
    RecycledBuffers<uint32_t>::takeForOverwrite(t.outTo, m);
    RecycledBuffers<double>::takeForOverwrite(t.outWeight, m);
    RecycledBuffers<uint32_t>::takeForOverwrite(t.inFrom, m);
    RecycledBuffers<uint32_t>::takeForOverwrite(t.inEdge, m);
    RecycledBuffers<double>::takeForOverwrite(t.inWeight, m);
    // Two sets of write positions in one array: the first n for outgoing rows, the next n for
    // incoming ones.
    fill.resize(2 * n);
    bool repeated = false, longRows = false;
    {
        uint32_t* outPos = fill.data();
        uint32_t* inPos = fill.data() + n;
        std::copy(t.outStart.begin(), t.outStart.end() - 1, outPos);
        std::copy(t.inStart.begin(), t.inStart.end() - 1, inPos);
        const uint32_t* outStart = t.outStart.data();
        uint32_t* outTo = t.outTo.data();
        double* outWeight = t.outWeight.data();
        uint32_t* inFrom = t.inFrom.data();
        uint32_t* inEdge = t.inEdge.data();
        double* inWeight = t.inWeight.data();
        constexpr uint32_t kShortRow = 8;
        uint32_t* slotOut = nullptr;
        if (arcSlot) {
            arcSlot->resize(m);
            slotOut = arcSlot->data();
        }
        for (size_t i = 0; i < m; ++i) {
            const uint32_t u = static_cast<uint32_t>(fromIds[i]);
            const uint32_t v = static_cast<uint32_t>(toIds[i]);
            const double w = weights[i];
            // Arcs of a row take consecutive slots in list order. buildIncoming replays exactly
            // this step, so the two must stay alike.
            const uint32_t k = outPos[u]++;
            if (slotOut) slotOut[i] = k;
            const uint32_t rowBegin = outStart[u];
            // Limits the search to eight earlier entries per arc. The ninth arc of a row is still
            // compared with all before it; the tenth sets longRows and leaves the check to
            // hasRepeatedPair.
            if (k - rowBegin <= kShortRow) {
                for (uint32_t j = rowBegin; j < k; ++j) repeated |= outTo[j] == v;
            } else {
                longRows = true;
            }
            outTo[k] = v;
            outWeight[k] = w;
            // inEdge points back to the outgoing slot, so one mark hides the edge from both ends.
            // The weight is stored a second time, for reading along incoming rows.
            const uint32_t at = inPos[v]++;
            inFrom[at] = u;
            inEdge[at] = k;
            inWeight[at] = w;
        }
    }
    if (!repeated && longRows) repeated = hasRepeatedPair();
    if (repeated) {
        thread_local std::vector<uint32_t> newSlot;
        // The row starts must be saved before the merge, which rewrites outStart.
        fill.assign(t.outStart.begin(), t.outStart.end() - 1);
        mergeRepeatedPairs(newSlot);
        buildIncoming(fromIds, toIds, m, fill, newSlot);
        // Arcs of a repeated pair end up with the same slot, so arcSlot may hold a number more
        // than once.
        if (arcSlot)
            for (uint32_t& slot : *arcSlot) slot = newSlot[slot];
    }
}

// rowOf remembers the last row in which each end vertex was seen; meeting it again in the same row
// is a repeat. Row numbers differ, so nothing needs clearing between rows, and the check takes one
// pass.
bool Graph::hasRepeatedPair() const {
    const Topology& t = *m_topo;
    const size_t n = t.vertices.size();
    thread_local std::vector<uint32_t> rowOf;
    rowOf.assign(n, UINT32_MAX);
    for (uint32_t u = 0; u < n; ++u)
        for (uint32_t k = t.outStart[u], end = t.outStart[u + 1]; k < end; ++k) {
            if (rowOf[t.outTo[k]] == u) return true;
            rowOf[t.outTo[k]] = u;
        }
    return false;
}

// Packs the rows in place. The write position never passes the read position, so no unread arc is
// lost. A first row with ends 5, 7, 5 and weights 2, 3, 4 becomes 5, 7 with weights 4, 3, and
// newSlot starts 0, 1, 0.
void Graph::mergeRepeatedPairs(std::vector<uint32_t>& newSlot) {
    Topology& t = *m_topo;
    const size_t n = t.vertices.size();
    thread_local std::vector<uint32_t> rowOf, slotOf;
    // A repeated pair keeps its first place in the row and the later weight;
    // newSlot maps every slot before the merge to the slot of its pair after it.
    rowOf.assign(n, UINT32_MAX);
    slotOf.resize(n);
    newSlot.resize(t.outTo.size());
    size_t out = 0;
    uint32_t rowBegin = 0;
    for (uint32_t u = 0; u < n; ++u) {
        // Still the old value, since entries up to u - 1 are all that has been rewritten. The old
        // start of the row comes from rowBegin for the same reason.
        uint32_t end = t.outStart[u + 1];
        uint32_t newBegin = static_cast<uint32_t>(out);
        for (uint32_t k = rowBegin; k < end; ++k) {
            uint32_t v = t.outTo[k];
            if (rowOf[v] == u) {
                t.outWeight[slotOf[v]] = t.outWeight[k];
                newSlot[k] = slotOf[v];
                continue;
            }
            rowOf[v] = u;
            slotOf[v] = static_cast<uint32_t>(out);
            newSlot[k] = static_cast<uint32_t>(out);
            t.outTo[out] = v;
            t.outWeight[out] = t.outWeight[k];
            ++out;
        }
        rowBegin = end;
        t.outStart[u] = newBegin;
    }
    // Closes the last row, which the loop does not do, as it writes starts only.
    t.outStart[n] = static_cast<uint32_t>(out);
    t.outTo.resize(out);
    t.outWeight.resize(out);
}

void Graph::buildIncoming(const int* fromIds, const int* toIds, size_t m, std::vector<uint32_t>& rowFill,
                          const std::vector<uint32_t>& newSlot) {
    // The arcs again in list order, each pair at its first occurrence, so
    // predecessors keep the order they have without repeats. rowFill holds the
    // row starts from before the merge: replaying them gives each arc's old slot.
    Topology& t = *m_topo;
    const uint32_t n = static_cast<uint32_t>(t.vertices.size());
    const size_t e = t.outTo.size();
    thread_local std::vector<uint32_t> fill;
    thread_local std::vector<unsigned char> placed;
    t.inStart.assign(n + 1, 0);
    // Counted from the merged rows, so a repeated pair adds one incoming arc.
    for (size_t k = 0; k < e; ++k) ++t.inStart[t.outTo[k] + 1];
    for (size_t i = 0; i < n; ++i) t.inStart[i + 1] += t.inStart[i];
    t.inFrom.resize(e);
    t.inEdge.resize(e);
    t.inWeight.resize(e);
    fill.assign(t.inStart.begin(), t.inStart.end() - 1);
    placed.assign(e, 0);
    for (size_t i = 0; i < m; ++i) {
        const uint32_t u = static_cast<uint32_t>(fromIds[i]);
        const uint32_t v = static_cast<uint32_t>(toIds[i]);
        // With row start 0 and newSlot 0, 1, 0, the three arcs of that row give slots 0, 1 and 0;
        // the third is already placed and is skipped.
        const uint32_t slot = newSlot[rowFill[u]++];
        if (placed[slot]) continue;
        placed[slot] = 1;
        const uint32_t at = fill[v]++;
        t.inFrom[at] = u;
        t.inEdge[at] = slot;
        // Taken from the merged row, not from the arc: the first occurrence gives the position but
        // a later one may have given the weight.
        t.inWeight[at] = t.outWeight[slot];
    }
}

int Graph::indexOf(int id) const {
    int index = m_topo->find(id);
    if (index >= 0) return index;
    auto it = m_extraIndex.find(id);
    return it == m_extraIndex.end() ? -1 : it->second;
}

BaseVertex* Graph::vertexAt(int index) const {
    if (index < 0) return nullptr;
    // These vertices belong to the shared topology, so a change through the returned pointer would
    // show in the other graphs using it.
    if (index < structureSize()) return const_cast<BaseVertex*>(&m_topo->vertices[static_cast<size_t>(index)]);
    size_t k = static_cast<size_t>(index - structureSize());
    return k < m_extra.size() ? const_cast<BaseVertex*>(&m_extra[k]) : nullptr;
}

BaseVertex* Graph::find_vertex(int id) const { return vertexAt(indexOf(id)); }

// Unlike find_vertex, this makes a vertex for an unknown id and returns null for a removed one.
BaseVertex* Graph::get_vertex(int id) {
    int index = indexOf(id);
    if (index < 0) {
        // An id removed before it had a vertex stays hidden until it is recovered.
        if (m_anyRemoved && m_removedUnknownIds.count(id)) return nullptr;
        index = vertexSlots();
        m_extra.emplace_back(id, index);
        m_extraIndex.emplace(id, index);
        // Keeps one mark per vertex while marks are in use. Otherwise ensureMarks notices the
        // difference in size at the next removal.
        if (m_anyRemoved) m_vertexMark.push_back(0);
        return &m_extra.back();
    }
    if (isVertexRemoved(index)) return nullptr;
    return vertexAt(index);
}

int Graph::slotOf(int u, int v) const {
    // Accepts the -1 of a failed indexOf, so lookups can be passed straight in.
    if (u < 0 || v < 0) return -1;
    if (u < structureSize()) return m_topo->edgeSlot(static_cast<uint32_t>(u), static_cast<uint32_t>(v));
    const Row row = outRow(u);
    for (uint32_t i = 0; i < row.size; ++i)
        if (row.to[i] == static_cast<uint32_t>(v)) return static_cast<int>(row.firstSlot + i);
    return -1;
}

// Ignores removals, whereas get_edge_weight treats a removed edge or end as no edge.
double Graph::get_original_edge_weight(const BaseVertex* from, const BaseVertex* to) const {
    if (!from || !to) return DISCONNECT;
    int slot = slotOf(from->index(), to->index());
    return slot < 0 ? DISCONNECT : slotWeight(slot);
}

double Graph::get_edge_weight(const BaseVertex* from, const BaseVertex* to) const {
    if (!from || !to || isVertexRemoved(from->index()) || isVertexRemoved(to->index())) return DISCONNECT;
    int slot = slotOf(from->index(), to->index());
    if (slot < 0 || isEdgeRemoved(static_cast<uint32_t>(slot))) return DISCONNECT;
    return slotWeight(slot);
}

void Graph::get_adjacent_vertices(const BaseVertex* vertex, std::vector<BaseVertex*>& out) const {
    if (!vertex || isVertexRemoved(vertex->index())) return;
    const Row row = outRow(vertex->index());
    // k is the graph-wide slot that the marks need, while row.to counts from the row's start,
    // hence the subtraction. Results are appended; what out already holds is kept.
    for (uint32_t k = row.firstSlot, end = row.firstSlot + row.size; k < end; ++k) {
        if (isEdgeRemoved(k) || isVertexRemoved(static_cast<int>(row.to[k - row.firstSlot]))) continue;
        out.push_back(vertexAt(static_cast<int>(row.to[k - row.firstSlot])));
    }
}

void Graph::get_precedent_vertices(const BaseVertex* vertex, std::vector<BaseVertex*>& out) const {
    // A graph's own extra vertices have no incoming arcs, and their index would lie outside
    // inStart.
    if (!vertex || isVertexRemoved(vertex->index()) || vertex->index() >= structureSize()) return;
    const Topology& t = *m_topo;
    uint32_t v = static_cast<uint32_t>(vertex->index());
    for (uint32_t k = t.inStart[v]; k < t.inStart[v + 1]; ++k) {
        if (isEdgeRemoved(t.inEdge[k]) || isVertexRemoved(static_cast<int>(t.inFrom[k]))) continue;
        out.push_back(vertexAt(static_cast<int>(t.inFrom[k])));
    }
    for (const InArc& a : m_extraIn)
        if (a.to == v && !isEdgeRemoved(a.slot) && !isVertexRemoved(static_cast<int>(a.from)))
            out.push_back(vertexAt(static_cast<int>(a.from)));
}

void Graph::ensureMarks() {
    if (m_anyRemoved) return;
    const size_t edges = m_topo->outTo.size() + m_extraOutTo.size();
    // The sizes can differ after get_vertex has added vertices while no marks were in use.
    // Replacing the arrays loses no base marks: with those present m_anyRemoved stays set and the
    // method has already returned.
    if (m_vertexMark.size() != static_cast<size_t>(vertexSlots()) || m_edgeMark.size() != edges) {
        if (m_vertexMark.empty() && m_edgeMark.empty()) {
            takeCleanMarks();
        } else {
            if (m_cleanMarks) {
                // Back to plain arrays: what is marked now is cleared below.
                m_cleanMarks = false;
                m_markedVertices.clear();
                m_markedEdges.clear();
            }
            RecycledBuffers<uint32_t>::take(m_vertexMark, static_cast<size_t>(vertexSlots()));
            m_vertexMark.assign(static_cast<size_t>(vertexSlots()), 0);
            RecycledBuffers<uint32_t>::take(m_edgeMark, edges);
            m_edgeMark.assign(edges, 0);
        }
    }
    m_anyRemoved = true;
}

// Writes the current generation as the mark. The index is not checked, so callers must sort out -1
// first, as remove_vertex does.
void Graph::removeVertexAt(int index) {
    ensureMarks();
    m_transient = true;
    uint32_t& mark = m_vertexMark[static_cast<size_t>(index)];
    if (mark == kBaseMark) return;
    // A nonzero entry was listed when it was first written. One that was recovered and removed
    // again is listed twice, which just clears it twice.
    if (m_cleanMarks && mark == 0) m_markedVertices.push_back(static_cast<uint32_t>(index));
    mark = m_markGen;
}

void Graph::recoverVertexAt(int index) {
    // Zero can stand for "not removed" because recover_removed_edges skips it when the generation
    // wraps around.
    if (m_anyRemoved && m_vertexMark[static_cast<size_t>(index)] != kBaseMark)
        m_vertexMark[static_cast<size_t>(index)] = 0;
}

void Graph::removeEdgeSlot(int slot) {
    ensureMarks();
    m_transient = true;
    uint32_t& mark = m_edgeMark[static_cast<size_t>(slot)];
    if (mark == kBaseMark) return;
    if (m_cleanMarks && mark == 0) m_markedEdges.push_back(static_cast<uint32_t>(slot));
    mark = m_markGen;
}

void Graph::recoverEdgeSlot(int slot) {
    // Base removals stay: they are the request's, not a search's.
    if (m_anyRemoved && m_edgeMark[static_cast<size_t>(slot)] != kBaseMark) m_edgeMark[static_cast<size_t>(slot)] = 0;
}

void Graph::remove_vertex(int id) {
    int index = indexOf(id);
    if (index >= 0) {
        removeVertexAt(index);
    } else {
        // There is no index to mark yet, so the id itself is remembered; m_anyRemoved must be set
        // for get_vertex to look at it.
        ensureMarks();
        m_transient = true;
        m_removedUnknownIds.insert(id);
    }
}

void Graph::recover_removed_vertex(int id) {
    int index = indexOf(id);
    if (index >= 0)
        recoverVertexAt(index);
    else
        m_removedUnknownIds.erase(id);
}

void Graph::remove_edge(int fromId, int toId) {
    // Affects this direction only; an arc the other way has its own slot. Unknown ids or a missing
    // edge give -1 and change nothing.
    int slot = slotOf(indexOf(fromId), indexOf(toId));
    if (slot >= 0) removeEdgeSlot(slot);
}

void Graph::recover_removed_edge(int fromId, int toId) {
    int slot = slotOf(indexOf(fromId), indexOf(toId));
    if (slot >= 0) recoverEdgeSlot(slot);
}

// Lifts vertex removals as well as edge removals. With generation 5 in force, moving to 6 makes
// every 5 in the arrays stale without visiting them. The lists of marked entries are kept, because
// stale numbers are still nonzero and must be cleared before the arrays return to the clean stock.
void Graph::recover_removed_edges() {
    if (!m_transient) return;
    m_transient = false;
    m_anyRemoved = m_hasBase;
    m_removedUnknownIds.clear();
    // Numbers are about to be used again, so old marks could look current. All but the base marks
    // are really cleared here, and counting restarts at 1.
    if (++m_markGen == 0 || m_markGen == kBaseMark) {
        for (std::vector<uint32_t>* marks : {&m_vertexMark, &m_edgeMark})
            for (uint32_t& mark : *marks)
                if (mark != kBaseMark) mark = 0;
        m_markGen = 1;
    }
}
