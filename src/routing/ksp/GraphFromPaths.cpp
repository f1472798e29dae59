// Building the search graph from venue paths: which paths are usable now.
#include <unordered_map>

#include "data/PathType.h"
#include "data/Path.h"
#include "platform/Log.h"
#include "routing/StepFreeSeam.h"
#include "routing/ksp/Graph.h"

namespace {

// Which path type ids are closed to step-free routing, read once per graph.
// A type the store does not know is judged by type 1; without a type 1 record
// such paths stay usable (nothing says they are not) and the gap is logged.
class StepFreeRules {
public:
    StepFreeRules() {
        const std::vector<Velm::Data::PathType>* types = Velm::Routing::stepFreePathTypes();
        for (const Velm::Data::PathType& type : types ? *types : std::vector<Velm::Data::PathType>())
            closedById_.emplace(type.getId(), type.isNotForDisability()); // first record of an id wins
        auto one = closedById_.find(1);
        hasTypeOne_ = one != closedById_.end();
        unknownClosed_ = hasTypeOne_ && one->second;
    }

    bool closed(int typeId) {
        auto it = closedById_.find(typeId);
        if (it != closedById_.end()) return it->second;
        if (!hasTypeOne_ && !warned_) {
            warned_ = true;
            Velm::Platform::Log::debug("main",
                                       "Path type %d is unknown and there is no path type 1 to judge it by; "
                                       "it is kept for step-free routing",
                                       typeId);
        }
        return unknownClosed_;
    }

private:
    std::unordered_map<int, bool> closedById_;
    bool hasTypeOne_ = false;
    bool unknownClosed_ = false;
    bool warned_ = false;
};

// One pass over a path list, shared by both constructors. With SkipNone the
// check folds away, so the plain build keeps its tight loops.
struct SkipNone {
    bool operator()(const Velm::Data::Path&) const { return false; }
};

template <class Buffer, class Skip>
void addPaths(Buffer& arcs, const std::vector<Velm::Data::Path>& paths, bool reverse, StepFreeRules* stepFree,
              const Skip& skip) {
    if (stepFree) {
        int lastType = 0;
        bool lastClosed = false, haveLast = false;
        for (const Velm::Data::Path& p : paths) {
            // The caller's filter first: it sees every path, closed to step-free or not.
            if (skip(p)) continue;
            if (!haveLast || p.getPathTypeId() != lastType) {
                lastType = p.getPathTypeId();
                lastClosed = stepFree->closed(lastType);
                haveLast = true;
            }
            if (lastClosed) continue;
            if (reverse)
                arcs.add(p.getEndNodeId(), p.getStartNodeId(), p.getDisabilityDuration());
            else
                arcs.add(p.getStartNodeId(), p.getEndNodeId(), p.getDisabilityDuration());
        }
    } else if (reverse) {
        for (const Velm::Data::Path& p : paths)
            if (!skip(p)) arcs.add(p.getEndNodeId(), p.getStartNodeId(), p.getDuration());
    } else {
        for (const Velm::Data::Path& p : paths)
            if (!skip(p)) arcs.add(p.getStartNodeId(), p.getEndNodeId(), p.getDuration());
    }
}

} // namespace

Graph::Graph(const std::vector<Velm::Data::Path>& paths, bool reverse) : m_topo(std::make_shared<Topology>()) {
    ArcBuffer& arcs = arcBuffer();
    arcs.reset(paths.size());
    if (Velm::Routing::isStepFreeRoutingOn()) {
        StepFreeRules rules;
        addPaths(arcs, paths, reverse, &rules, SkipNone());
    } else {
        addPaths(arcs, paths, reverse, nullptr, SkipNone());
    }
    build(arcs);
}

Graph::Graph(const std::vector<Velm::Data::Path>& paths, PathSkip skip, const std::vector<Velm::Data::Path>& extra,
             bool reverse)
    : m_topo(std::make_shared<Topology>()) {
    ArcBuffer& arcs = arcBuffer();
    arcs.reset(paths.size() + extra.size());
    if (Velm::Routing::isStepFreeRoutingOn()) {
        StepFreeRules rules; // one set for both lists, as for one concatenated list
        addPaths(arcs, paths, reverse, &rules, skip);
        addPaths(arcs, extra, reverse, &rules, SkipNone());
    } else {
        addPaths(arcs, paths, reverse, nullptr, skip);
        addPaths(arcs, extra, reverse, nullptr, SkipNone());
    }
    build(arcs);
}

std::shared_ptr<const Graph::Topology> Graph::venueTopology(const std::vector<Velm::Data::Path>& paths) {
    // A buffer of its own: this build runs once per venue, and its
    // temporaries need not stay with the thread that happened to run it.
    ArcBuffer arcs;
    arcs.reset(paths.size());
    std::vector<uint32_t> pathOfArc;
    pathOfArc.reserve(paths.size());
    const bool stepFree = Velm::Routing::isStepFreeRoutingOn();
    StepFreeRules rules;
    for (size_t i = 0; i < paths.size(); ++i) {
        const Velm::Data::Path& p = paths[i];
        if (stepFree && rules.closed(p.getPathTypeId())) continue;
        const size_t before = arcs.count;
        arcs.add(p.getStartNodeId(), p.getEndNodeId(), stepFree ? p.getDisabilityDuration() : p.getDuration());
        if (arcs.count > before) pathOfArc.push_back(static_cast<uint32_t>(i));
    }
    Graph g;
    g.m_topo = std::make_shared<Topology>();
    std::vector<uint32_t> arcSlot;
    g.build(arcs, &arcSlot);
    std::shared_ptr<Topology> t = g.m_topo;
    t->recycle = false;
    t->pathSlot.assign(paths.size(), kNoSlot);
    std::vector<unsigned char> users(t->outTo.size(), 0);
    for (size_t a = 0; a < pathOfArc.size(); ++a) {
        const uint32_t slot = arcSlot[a];
        t->pathSlot[pathOfArc[a]] = slot;
        if (slot != kNoSlot && users[slot] < 2) ++users[slot];
    }
    for (size_t slot = 0; slot < users.size(); ++slot)
        if (users[slot] > 1) t->sharedSlots.push_back(static_cast<uint32_t>(slot));
    return t;
}

std::vector<Graph::Arc> Graph::arcsOf(const std::vector<Velm::Data::Path>& paths) {
    std::vector<Arc> arcs;
    arcs.reserve(paths.size());
    const bool stepFree = Velm::Routing::isStepFreeRoutingOn();
    if (!stepFree) {
        for (const Velm::Data::Path& p : paths)
            arcs.push_back(Arc{p.getStartNodeId(), p.getEndNodeId(), p.getDuration()});
        return arcs;
    }
    StepFreeRules rules;
    for (const Velm::Data::Path& p : paths)
        if (!rules.closed(p.getPathTypeId()))
            arcs.push_back(Arc{p.getStartNodeId(), p.getEndNodeId(), p.getDisabilityDuration()});
    return arcs;
}
