#pragma once
#include <cstddef>
#include <vector>

#include "routing/Edge.h"

namespace Velm::Routing {

// The edges leaving (or entering) one vertex. Iteration runs newest first, so
// a lookup of "the first edge u -> v" finds the one inserted last; an edge
// with the same endpoints and weight as one already held is refused.
// Kept as an insertion-ordered vector read backwards: degrees are small and
// the ordering needs no comparator.
class EdgeSet {
public:
    using const_iterator = std::vector<Edge*>::const_reverse_iterator;

    // False (and nothing stored) when a twin of e is already held.
    bool insert(Edge* e);
    // Removes e itself (by address); false when it is not held.
    bool erase(const Edge* e);
    void clear() { edges.clear(); }

    const_iterator begin() const { return edges.crbegin(); }
    const_iterator end() const { return edges.crend(); }
    std::size_t size() const { return edges.size(); }
    bool empty() const { return edges.empty(); }
    bool contains(const Edge* e) const;

    // First edge (newest first) leading to `to` (by address), or null.
    Edge* firstTo(const Vertex* to) const;
    // First edge (newest first) with this id, or null.
    Edge* firstWithId(int id) const;

private:
    std::vector<Edge*> edges; // oldest first
};

} // namespace Velm::Routing
