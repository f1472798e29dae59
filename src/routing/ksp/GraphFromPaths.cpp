// Building the search graph from venue paths: which paths are usable now.
#include <unordered_map>

#include "data/DataManager.h"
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
        const Velm::DataManager* store = Velm::DataManager::getInstance();
        for (const Velm::Data::PathType& type : store->pathTypes)
            closedById_.emplace(type.getId(), type.isNotForDisability()); // first record of an id wins
        auto one = closedById_.find(1);
        hasTypeOne_ = one != closedById_.end();
        unknownClosed_ = hasTypeOne_ && one->second;
    }

    bool closed(int typeId) {
        auto it = closedById_.find(typeId);
        if (it != closedById_.end())
            return it->second;
        if (!hasTypeOne_ && !warned_) {
            warned_ = true;
            Velm::Platform::Log::debug("main", "Path type %d is unknown and there is no path type 1 to judge it by; "
                                               "it is kept for step-free routing", typeId);
        }
        return unknownClosed_;
    }

private:
    std::unordered_map<int, bool> closedById_;
    bool hasTypeOne_ = false;
    bool unknownClosed_ = false;
    bool warned_ = false;
};

} // namespace

Graph::Graph(const std::vector<Velm::Data::Path>& paths, bool reverse) : m_topo(std::make_shared<Topology>()) {
    const bool stepFree = Velm::Routing::isStepFreeRoutingOn();
    ArcBuffer& arcs = arcBuffer();
    arcs.reset(paths.size());
    if (stepFree) {
        StepFreeRules rules;
        int lastType = 0;
        bool lastClosed = false, haveLast = false;
        for (const Velm::Data::Path& p : paths) {
            if (!haveLast || p.getPathTypeId() != lastType) {
                lastType = p.getPathTypeId();
                lastClosed = rules.closed(lastType);
                haveLast = true;
            }
            if (lastClosed)
                continue;
            if (reverse)
                arcs.add(p.getEndNodeId(), p.getStartNodeId(), p.getDisabilityDuration());
            else
                arcs.add(p.getStartNodeId(), p.getEndNodeId(), p.getDisabilityDuration());
        }
    } else if (reverse) {
        for (const Velm::Data::Path& p : paths)
            arcs.add(p.getEndNodeId(), p.getStartNodeId(), p.getDuration());
    } else {
        for (const Velm::Data::Path& p : paths)
            arcs.add(p.getStartNodeId(), p.getEndNodeId(), p.getDuration());
    }
    build(arcs);
}
