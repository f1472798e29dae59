#include "routing/ksp/VenueSearchGraph.h"

#include <algorithm>

#include "data/Path.h"
#include "platform/Log.h"
#include "routing/StepFreeSeam.h"

VenueSearchGraph& VenueSearchGraph::shared() {
    static VenueSearchGraph* instance = new VenueSearchGraph(); // used until exit, never destroyed
    return *instance;
}

void VenueSearchGraph::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Entry& e : m_entries)
        e = Entry();
}

VenueSearchGraph::Entry& VenueSearchGraph::entryFor(const std::vector<Velm::Data::Path>& paths, uint64_t version,
                                                    bool stepFree) {
    Entry& e = m_entries[stepFree ? 1 : 0];
    if (e.valid && e.data == paths.data() && e.size == paths.size() && e.version == version)
        return e;
    // The other mode's structure describes an older list too: let it go now.
    Entry& other = m_entries[stepFree ? 0 : 1];
    if (other.valid && !(other.data == paths.data() && other.size == paths.size() && other.version == version))
        other = Entry();
    e = Entry();
    e.topo = Graph::venueTopology(paths);
    auto candidates = std::make_shared<std::vector<uint32_t>>();
    for (size_t i = 0; i < paths.size(); ++i)
        if (!paths[i].getSchedules().empty() || !paths[i].getQueueTimeKey().empty())
            candidates->push_back(static_cast<uint32_t>(i));
    e.candidates = std::move(candidates);
    e.data = paths.data();
    e.size = paths.size();
    e.version = version;
    e.valid = true;
    ++m_builds;
    return e;
}

Graph VenueSearchGraph::requestGraph(const std::vector<Velm::Data::Path>& paths, uint64_t version,
                                     const Request& request) {
    static const std::vector<Velm::Data::Path> kNoLegs;
    const std::vector<Velm::Data::Path>& legs = request.legs ? *request.legs : kNoLegs;
    std::shared_ptr<const Graph::Topology> topo;
    std::shared_ptr<const std::vector<uint32_t>> candidates;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Entry& e = entryFor(paths, version, Velm::Routing::isStepFreeRoutingOn());
        topo = e.topo;
        candidates = e.candidates;
    }
    const Graph::Topology& t = *topo;
    std::vector<uint32_t> removed;

    // The split walkway: every arc between its two ends, both ways (with one
    // node at both ends, every arc touching it). All paths behind such an arc
    // are left out, so a slot several paths share goes as a whole.
    std::vector<uint32_t> walkway;
    if (request.split) {
        const int a = t.find(request.splitA), b = t.find(request.splitB);
        auto addRowsOf = [&](int u) {
            for (uint32_t k = t.outStart[u]; k < t.outStart[u + 1]; ++k)
                walkway.push_back(k);
            for (uint32_t k = t.inStart[u]; k < t.inStart[u + 1]; ++k)
                walkway.push_back(t.inEdge[k]);
        };
        if (a >= 0 && a == b) {
            addRowsOf(a);
        } else if (a >= 0 && b >= 0) {
            for (int slot : {t.edgeSlot(static_cast<uint32_t>(a), static_cast<uint32_t>(b)),
                             t.edgeSlot(static_cast<uint32_t>(b), static_cast<uint32_t>(a))})
                if (slot >= 0)
                    walkway.push_back(static_cast<uint32_t>(slot));
        }
        std::sort(walkway.begin(), walkway.end());
        walkway.erase(std::unique(walkway.begin(), walkway.end()), walkway.end());
        removed = walkway;
    }

    // The test is asked about every path it could pick, in list order, so its
    // log lines and what it remembers come out as with a full pass.
    std::vector<uint32_t> picked;
    bool ownGraph = false;
    for (uint32_t i : *candidates) {
        if (i >= paths.size() || !request.skip(paths[i]))
            continue;
        picked.push_back(i);
        const uint32_t slot = i < t.pathSlot.size() ? t.pathSlot[i] : Graph::kNoSlot;
        if (slot == Graph::kNoSlot)
            continue;
        if (std::binary_search(t.sharedSlots.begin(), t.sharedSlots.end(), slot) &&
            !std::binary_search(walkway.begin(), walkway.end(), slot))
            ownGraph = true; // the paths left behind would merge differently
        removed.push_back(slot);
    }

    // The legs sit beside the shared rows when each leaves a vertex the venue
    // lacks for one it has.
    std::vector<Graph::Arc> sources = Graph::arcsOf(legs);
    for (const Graph::Arc& a : sources)
        if (t.find(a.from) >= 0 || t.find(a.to) < 0)
            ownGraph = true;

    if (!ownGraph)
        return Graph(std::move(topo), removed, sources);

    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_fallbacks;
    }
    std::vector<unsigned char> leaveOut(paths.size(), 0);
    for (uint32_t i : picked)
        leaveOut[i] = 1;
    const bool split = request.split;
    const int a = request.splitA, b = request.splitB;
    const Velm::Data::Path* first = paths.data();
    auto skip = [&](const Velm::Data::Path& p) {
        if (leaveOut[static_cast<size_t>(&p - first)])
            return true;
        if (!split)
            return false;
        const bool touchesA = p.getStartNodeId() == a || p.getEndNodeId() == a;
        const bool touchesB = p.getStartNodeId() == b || p.getEndNodeId() == b;
        return touchesA && touchesB;
    };
    return Graph(paths, skip, legs, false);
}
