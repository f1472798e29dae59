#pragma once
// The search structure of a venue, built once per path list and step-free
// mode and shared read-only by route requests. A request adds only what is its
// own: the paths it leaves out become base removals, the position's legs
// become arcs beside the shared rows. The graph it gets searches exactly like
// one built from the filtered path list with the legs appended.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "routing/ksp/Graph.h"

namespace Velm::Data {
class Path;
}

class VenueSearchGraph {
public:
    struct Request {
        // The request's "leave this path out" test, asked once per path it
        // could pick, in list order.
        Graph::PathSkip skip;
        // The test picks only paths with opening hours or a queue key, and,
        // when split is set, paths touching both ends of the split walkway.
        bool split = false;
        int splitA = 0, splitB = 0;
        // Appended after the venue's paths; the skip test is not applied to them.
        const std::vector<Velm::Data::Path>* legs = nullptr;
    };

    // `version` identifies the state of `paths` (and of the path types): the
    // structure is rebuilt when it, the list or the step-free mode changes.
    Graph requestGraph(const std::vector<Velm::Data::Path>& paths, uint64_t version, const Request& request);
    // Drops every kept structure.
    void clear();

    // Structures built and requests that had to build a graph of their own
    // (a left-out path sharing its slot with a kept one, legs that cannot sit
    // beside the shared rows), since construction.
    int builds() const { return m_builds; }
    int fallbacks() const { return m_fallbacks; }

    // The instance the engine's route requests share.
    static VenueSearchGraph& shared();

private:
    struct Entry {
        std::shared_ptr<const Graph::Topology> topo;
        // Paths with opening hours or a queue key, ascending: the only ones a
        // request's test is asked about besides the split walkway.
        std::shared_ptr<const std::vector<uint32_t>> candidates;
        const void* data = nullptr;
        size_t size = 0;
        uint64_t version = 0;
        bool valid = false;
    };
    Entry& entryFor(const std::vector<Velm::Data::Path>& paths, uint64_t version, bool stepFree);

    std::mutex m_mutex;
    Entry m_entries[2]; // plain, step-free
    int m_builds = 0;
    int m_fallbacks = 0;
};
