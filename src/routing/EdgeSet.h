#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "routing/Edge.h"

namespace Velm::Routing {

// The edges leaving (or entering) one vertex. Iteration runs newest first, so
// a lookup of "the first edge u -> v" finds the one inserted last; an edge
// with the same endpoints and weight as one already held is refused.
// Kept as an insertion-ordered array read backwards: degrees are small and
// the ordering needs no comparator. A built network hands each set exact
// slots of one shared pool (see borrow); a set outgrowing them, or one that
// was never given any, keeps its own heap array.
class EdgeSet {
public:
    using const_iterator = std::reverse_iterator<Edge* const*>;

    EdgeSet() = default;
    // A copy always owns its array.
    EdgeSet(const EdgeSet& other);
    EdgeSet& operator=(const EdgeSet& other);
    EdgeSet(EdgeSet&& other) noexcept;
    EdgeSet& operator=(EdgeSet&& other) noexcept;
    ~EdgeSet();

    // False (and nothing stored) when a twin of e is already held.
    bool insert(Edge* e);
    // Removes e itself (by address); false when it is not held.
    bool erase(const Edge* e);
    // Empties the set; borrowed slots are given back, an own array is kept.
    void clear();
    // Empties the set and fills it from here on into `slots`, which the
    // caller owns and keeps alive until it calls clear() or borrow() again.
    void borrow(Edge** slots, std::uint32_t slotCount);

    const_iterator begin() const { return const_iterator(data + count); }
    const_iterator end() const { return const_iterator(data); }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    bool contains(const Edge* e) const;

    // First edge (newest first) leading to `to` (by address), or null.
    Edge* firstTo(const Vertex* to) const;
    // First edge (newest first) with this id, or null.
    Edge* firstWithId(int id) const;

private:
    static constexpr std::uint32_t kOwned = 1u << 31;
    std::uint32_t slots() const { return capacity & ~kOwned; }
    bool owns() const { return (capacity & kOwned) != 0; }
    void release();

    Edge** data = nullptr; // oldest first
    std::uint32_t count = 0;
    std::uint32_t capacity = 0; // slot count, with kOwned set when data is ours
};

} // namespace Velm::Routing
