#pragma once
// The search graph of one route request: directed, weighted, at most one edge
// per ordered pair of node ids. Its structure is built once into flat arrays
// (compressed rows, both directions) and shared by copies; each copy keeps its
// own removal marks, so the removals Yen's algorithm makes never reach the
// graph it was copied from.
//
// A request can also borrow a structure built once for the whole venue and
// add what is its own: arcs it leaves out for good (base removals, which no
// recovery undoes) and arcs out of vertices the structure lacks (the user's
// position and its legs), which live beside the shared rows.
//
// Neighbour order: a vertex's successors and its predecessors are visited in
// the order their paths are listed (a repeated pair keeps its first place).
// It only decides between routes of exactly equal weight.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <set>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "routing/ksp/BaseVertex.h"

namespace Velm::Data {
class Path;
}

class Graph {
public:
    // A missing edge, an unreached vertex.
    static constexpr double DISCONNECT = std::numeric_limits<double>::max();
    static constexpr uint32_t kNoSlot = std::numeric_limits<uint32_t>::max();

    struct Arc {
        int from;
        int to;
        double weight;
    };

    // Immutable structure shared between copies of a graph.
    struct Topology {
        std::vector<BaseVertex> vertices; // creation order
        // id -> index: a dense table when the ids are compact, else a hash map.
        int idBase = 0;
        std::vector<int32_t> denseIndex;
        std::unordered_map<int, int32_t> sparseIndex;
        bool dense = true;
        std::vector<uint32_t> outStart, outTo; // outgoing rows, in path-list order
        std::vector<double> outWeight;
        std::vector<uint32_t> inStart, inFrom, inEdge; // incoming rows, in path-list order; inEdge = outgoing slot
        std::vector<double> inWeight;
        int vertexCount = 0; // distinct node ids counted while building
        // Built from a venue path list: each path's outgoing slot (kNoSlot when
        // the path is not in the graph), and the slots several paths share.
        std::vector<uint32_t> pathSlot;
        std::vector<uint32_t> sharedSlots; // ascending
        // Per-request structures hand their arrays to the thread's stock; one
        // kept for a venue is freed instead, whichever thread drops it.
        bool recycle = true;

        ~Topology();
        int find(int id) const;
        // Outgoing slot of the edge u -> v, or -1.
        int edgeSlot(uint32_t u, uint32_t v) const;
    };

    Graph();
    // Builds from venue paths: the paths usable now (step-free rules) in list
    // order, end to start when reverse is set.
    explicit Graph(const std::vector<Velm::Data::Path>& paths, bool reverse = false);

    // A borrowed "leave this path out" test: one plain call per path, nothing
    // allocated. The callable must outlive the graph's construction.
    class PathSkip {
    public:
        template <class F, class = std::enable_if_t<!std::is_same<std::decay_t<F>, PathSkip>::value>>
        PathSkip(const F& f) // NOLINT(google-explicit-constructor): taken from a lambda at the call site
            : m_context(&f), m_call([](const void* c, const Velm::Data::Path& p) {
                  return static_cast<bool>((*static_cast<const F*>(c))(p));
              }) {}
        bool operator()(const Velm::Data::Path& p) const { return m_call(m_context, p); }

    private:
        const void* m_context;
        bool (*m_call)(const void*, const Velm::Data::Path&);
    };
    // As the constructor above on `paths` without those `skip` picks out, with
    // `extra` appended: the same graph as built from such a copied list, with
    // no copy. `skip` is not applied to `extra`.
    Graph(const std::vector<Velm::Data::Path>& paths, PathSkip skip, const std::vector<Velm::Data::Path>& extra,
          bool reverse = false);
    // Builds from bare arcs in list order (a repeated pair keeps the last weight).
    // Arcs with a negative or undefined weight are left out, with a log line.
    explicit Graph(const std::vector<Arc>& arcs);

    // The structure of a whole venue path list (step-free rules as now), with
    // each path's slot recorded, to be shared read-only by many requests.
    static std::shared_ptr<const Topology> venueTopology(const std::vector<Velm::Data::Path>& paths);
    // The arcs a build would take from these paths (step-free rules as now), in list order.
    static std::vector<Arc> arcsOf(const std::vector<Velm::Data::Path>& paths);
    // A request on a shared structure: the given outgoing slots left out, and
    // `sources` appended (in list order, after every arc of the structure).
    // Each source arc must start at an id the structure lacks and end at one it
    // has; arcs that do not, or whose weight is negative or undefined, are left
    // out with a log line. Searches see the same graph as one built from the
    // venue list without those paths and with the source arcs appended.
    Graph(std::shared_ptr<const Topology> base, const std::vector<uint32_t>& removedSlots,
          const std::vector<Arc>& sources);

    Graph(const Graph& other);
    Graph& operator=(const Graph& other);
    ~Graph();
    Graph(Graph&&) noexcept = default;
    Graph& operator=(Graph&&) noexcept = default;

    // The vertex with this id, created (without edges) on first request; null
    // when the id is a removed vertex.
    BaseVertex* get_vertex(int id);
    // Like get_vertex but never creates and ignores removals.
    BaseVertex* find_vertex(int id) const;

    // DISCONNECT when either vertex or the edge is removed, or there is no edge.
    double get_edge_weight(const BaseVertex* from, const BaseVertex* to) const;
    // Ignores removals; DISCONNECT when there is no edge.
    double get_original_edge_weight(const BaseVertex* from, const BaseVertex* to) const;
    // Successors (predecessors) that are not removed, over edges that are not
    // removed, in neighbour order; nothing when the vertex itself is removed.
    void get_adjacent_vertices(const BaseVertex* vertex, std::vector<BaseVertex*>& out) const;
    void get_precedent_vertices(const BaseVertex* vertex, std::vector<BaseVertex*>& out) const;

    int get_vertex_num() const { return vertexSlots(); }
    int get_edge_num() const {
        return static_cast<int>(m_topo->outTo.size() + m_extraOutTo.size()) - m_baseRemovedCount;
    }
    // Distinct node ids counted while building (the request's sources included).
    int get_vertex_count() const { return m_topo->vertexCount + m_sourceVertices; }
    // False when the vertex-count check failed; such a graph is left empty.
    bool is_consistent() const { return m_consistent; }

    void remove_vertex(int id);
    void remove_edge(int fromId, int toId);
    void recover_removed_vertex(int id);
    void recover_removed_edge(int fromId, int toId);
    // Clears every removal mark.
    void recover_removed_edges();

    // Flat access for the search algorithms.
    const Topology& topology() const { return *m_topo; }
    std::shared_ptr<const Topology> sharedTopology() const { return m_topo; }
    int structureSize() const { return static_cast<int>(m_topo->vertices.size()); }
    int vertexSlots() const { return structureSize() + static_cast<int>(m_extra.size()); }
    BaseVertex* vertexAt(int index) const;
    // The structure's slots this request leaves out for good, ascending.
    const std::vector<uint32_t>& baseRemovedSlots() const { return m_baseSlots; }
    // True while any mark is set, base removals included.
    bool anyRemoved() const { return m_anyRemoved; }
    // True while removals other than the base ones are set.
    bool anyTransientRemoved() const { return m_transient; }
    bool isVertexRemoved(int index) const {
        return m_anyRemoved && static_cast<size_t>(index) < m_vertexMark.size() && m_vertexMark[index] >= m_markGen;
    }
    bool isEdgeRemoved(uint32_t slot) const { return m_anyRemoved && m_edgeMark[slot] >= m_markGen; }

    // Outgoing arcs of a vertex, the request's own sources included: to[i]
    // and weight[i] for i below size; firstSlot + i is the slot of arc i.
    struct Row {
        const uint32_t* to = nullptr;
        const double* weight = nullptr;
        uint32_t firstSlot = 0;
        uint32_t size = 0;
    };
    Row outRow(int index) const {
        const Topology& t = *m_topo;
        if (index < 0) return {};
        const uint32_t u = static_cast<uint32_t>(index);
        if (u < t.vertices.size()) {
            const uint32_t b = t.outStart[u];
            return {t.outTo.data() + b, t.outWeight.data() + b, b, t.outStart[u + 1] - b};
        }
        const size_t k = u - t.vertices.size();
        if (k + 1 >= m_extraOutStart.size()) return {};
        const uint32_t b = m_extraOutStart[k];
        return {m_extraOutTo.data() + b, m_extraOutWeight.data() + b, static_cast<uint32_t>(t.outTo.size()) + b,
                m_extraOutStart[k + 1] - b};
    }
    // Outgoing slot of the edge u -> v (positions), or -1.
    int slotOf(int u, int v) const;
    double slotWeight(int slot) const {
        const size_t s = static_cast<size_t>(slot), m = m_topo->outTo.size();
        return s < m ? m_topo->outWeight[s] : m_extraOutWeight[s - m];
    }
    // Arcs out of the request's own sources, seen from their ends (for
    // searches over incoming edges), in list order.
    struct InArc {
        uint32_t to;
        uint32_t from;
        uint32_t slot;
        double weight;
    };
    const std::vector<InArc>& sourceArcsIn() const { return m_extraIn; }

    // Raw removal marks for the search loops (valid only while anyRemoved()):
    // an entry at or above markGeneration() is removed.
    const uint32_t* vertexMarks() const { return m_vertexMark.data(); }
    const uint32_t* edgeMarks() const { return m_edgeMark.data(); }
    uint32_t markGeneration() const { return m_markGen; }
    void removeVertexAt(int index);
    void recoverVertexAt(int index);
    void removeEdgeSlot(int slot);
    void recoverEdgeSlot(int slot);

private:
    // Arcs collected for a build; one buffer per thread, reused between builds
    // so that a request does not fault in fresh pages for its temporaries.
    // Arcs with a negative or undefined weight are counted, not kept, and the
    // id range is tracked while collecting, so the build needs no extra pass.
    struct ArcBuffer {
        std::vector<int> from, to;
        std::vector<double> weight;
        size_t count = 0;
        size_t dropped = 0;
        int firstDroppedFrom = 0, firstDroppedTo = 0;
        int lo = 0, hi = 0;
        // Room for up to `capacity` arcs; add() writes no further.
        void reset(size_t capacity);
        void add(int a, int b, double w) {
            // A negative or undefined travel time would defeat the shortest-path
            // invariants (and could loop the cost corrections): such edges stay out.
            if (!(w >= 0.0)) {
                if (dropped++ == 0) {
                    firstDroppedFrom = a;
                    firstDroppedTo = b;
                }
                return;
            }
            if (count == 0) lo = hi = a;
            lo = std::min(lo, std::min(a, b));
            hi = std::max(hi, std::max(a, b));
            from[count] = a;
            to[count] = b;
            weight[count] = w;
            ++count;
        }
    };
    static ArcBuffer& arcBuffer();
    // arcSlot, when given, receives every kept arc's final outgoing slot.
    void build(ArcBuffer& arcs, std::vector<uint32_t>* arcSlot = nullptr);
    // True when some ordered pair occurs twice in the outgoing rows.
    bool hasRepeatedPair() const;
    void mergeRepeatedPairs(std::vector<uint32_t>& newSlot);
    // Incoming rows from the arc list (vertex positions), after a merge.
    void buildIncoming(const int* fromIds, const int* toIds, size_t m, std::vector<uint32_t>& rowFill,
                       const std::vector<uint32_t>& newSlot);
    void ensureMarks();
    int indexOf(int id) const;

    std::shared_ptr<Topology> m_topo;
    // Vertices asked for by id that no edge touches; owned by this copy.
    std::deque<BaseVertex> m_extra;
    std::unordered_map<int, int> m_extraIndex;
    // Rows of the request's source vertices (the first entries of m_extra);
    // their slots follow the structure's.
    std::vector<uint32_t> m_extraOutStart, m_extraOutTo;
    std::vector<double> m_extraOutWeight;
    std::vector<InArc> m_extraIn;
    std::vector<uint32_t> m_vertexMark, m_edgeMark;
    std::set<int> m_removedUnknownIds;
    // Base removals carry this mark, above every generation.
    static constexpr uint32_t kBaseMark = std::numeric_limits<uint32_t>::max();
    uint32_t m_markGen = 1;
    bool m_anyRemoved = false;
    bool m_transient = false;
    bool m_hasBase = false;
    int m_baseRemovedCount = 0;
    int m_sourceVertices = 0;
    std::vector<uint32_t> m_baseSlots; // ascending
    // The mark arrays came from the stock of all-zero arrays: they hold the
    // base marks and, at the positions listed, marks of removals since; all
    // are cleared when this graph ends and the arrays go back.
    bool m_cleanMarks = false;
    std::vector<uint32_t> m_markedVertices, m_markedEdges;
    void takeCleanMarks();
    bool m_consistent = true;
};
