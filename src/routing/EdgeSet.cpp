/*
 * Manages an array of edge pointers that is either borrowed or the set's own, with the top bit of
 * capacity telling which. Growth moves a set from borrowed slots to the heap, and release consults
 * the bit before freeing. The edges themselves are not deleted here.
 */
#include "routing/EdgeSet.h"

#include <algorithm>
#include <utility>

namespace Velm::Routing {

EdgeSet::EdgeSet(const EdgeSet& other) {
    if (other.count == 0) return;
    data = new Edge*[other.count];
    std::copy(other.data, other.data + other.count, data);
    count = other.count;
    // Sized to the count, so the next insert into a copy has to grow it.
    capacity = other.count | kOwned;
}

EdgeSet& EdgeSet::operator=(const EdgeSet& other) {
    if (this != &other) {
        // Copying first leaves this set untouched if the allocation throws.
        EdgeSet copy(other);
        *this = std::move(copy);
    }
    return *this;
}

EdgeSet::EdgeSet(EdgeSet&& other) noexcept
    : data(std::exchange(other.data, nullptr)),
      count(std::exchange(other.count, 0)),
      capacity(std::exchange(other.capacity, 0)) {}

EdgeSet& EdgeSet::operator=(EdgeSet&& other) noexcept {
    if (this != &other) {
        release();
        data = std::exchange(other.data, nullptr);
        count = std::exchange(other.count, 0);
        capacity = std::exchange(other.capacity, 0);
    }
    return *this;
}

EdgeSet::~EdgeSet() { release(); }

void EdgeSet::release() {
    if (owns()) delete[] data;
    data = nullptr;
    count = 0;
    capacity = 0;
}

bool EdgeSet::insert(Edge* e) {
    if (!e) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (BaseEdge::isSameEdge(*data[i], *e)) return false;
    }
    // A set with 3 full borrowed slots moves to 6 of its own; one without slots starts at 2.
    if (count == slots()) {
        const std::uint32_t grown = std::max<std::uint32_t>(2, count * 2);
        Edge** bigger = new Edge*[grown];
        std::copy(data, data + count, bigger);
        // release zeroes count and may free the old array, so both are saved before it runs.
        const std::uint32_t held = count;
        release();
        data = bigger;
        count = held;
        capacity = grown | kOwned;
    }
    data[count++] = e;
    return true;
}

bool EdgeSet::erase(const Edge* e) {
    Edge** last = data + count;
    Edge** it = std::find(data, last, e);
    if (it == last) return false;
    // Closing the gap by shifting keeps insertion order, which the newest-first lookups depend on.
    std::copy(it + 1, last, it);
    --count;
    return true;
}

void EdgeSet::clear() {
    if (owns()) {
        count = 0;
    } else {
        release();
    }
}

void EdgeSet::borrow(Edge** slotsGiven, std::uint32_t slotCount) {
    release();
    data = slotsGiven;
    // Clearing the top bit marks the slots as borrowed, so release will not delete them.
    capacity = slotCount & ~kOwned;
}

bool EdgeSet::contains(const Edge* e) const { return std::find(data, data + count, e) != data + count; }

Edge* EdgeSet::firstTo(const Vertex* to) const {
    for (std::uint32_t i = count; i-- > 0;) {
        if (data[i]->getToVertex() == to) return data[i];
    }
    return nullptr;
}

Edge* EdgeSet::firstWithId(int id) const {
    for (std::uint32_t i = count; i-- > 0;) {
        if (data[i]->getId() == id) return data[i];
    }
    return nullptr;
}

} // namespace Velm::Routing
