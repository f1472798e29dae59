#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "routing/Edge.h"

namespace Velm::Routing {

// The network's edges by path id, ascending. Filled once per rebuild and only
// read in between, so a sorted array does what an ordered map did at a
// fraction of the memory (one map node per path was the largest part of the
// graph).
class EdgeTable {
public:
    using value_type = std::pair<int, Edge*>;
    using const_iterator = std::vector<value_type>::const_iterator;

    // Replaces the contents with the n edges at `edges`, each under its id.
    // Where an id repeats, the later edge wins; the indexes of the edges that
    // replaced an earlier one are returned in ascending order.
    std::vector<std::size_t> assign(Edge* edges, std::size_t n);
    void clear() { std::vector<value_type>().swap(slots); }

    const_iterator begin() const { return slots.begin(); }
    const_iterator end() const { return slots.end(); }
    std::size_t size() const { return slots.size(); }
    bool empty() const { return slots.empty(); }
    const_iterator find(int id) const;
    std::size_t count(int id) const { return find(id) == end() ? 0 : 1; }
    // The edge under id; throws std::out_of_range when there is none.
    Edge* at(int id) const;

private:
    std::vector<value_type> slots;
};

} // namespace Velm::Routing
