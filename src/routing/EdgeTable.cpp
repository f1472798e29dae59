/*
 * Builds an array of edge pointers sorted by id, which find then searches by halving and at turns
 * into a throwing lookup. The table points into the caller's edge array, so that array must stay
 * alive and in place while the table is used.
 */
#include "routing/EdgeTable.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Velm::Routing {

std::vector<std::size_t> EdgeTable::assign(Edge* edges, std::size_t n) {
    // (id, index) pairs; venues usually list paths by id, so the sort is mostly skipped.
    std::vector<std::pair<int, std::size_t>> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = {edges[i].getId(), i};
    const auto byId = [](const auto& a, const auto& b) { return a.first < b.first; };
    // Ties must stay in index order, because the loop below lets the last of equal ids win.
    if (!std::is_sorted(order.begin(), order.end(), byId)) std::stable_sort(order.begin(), order.end(), byId);

    std::vector<std::size_t> replacing;
    std::vector<value_type> kept;
    kept.reserve(order.size());
    // Ids 5, 3, 5 sort to (3,1), (5,0), (5,2): id 5 ends up at edge 2, and index 2 is reported.
    for (std::size_t i = 0; i < order.size(); ++i) {
        const bool repeated = i > 0 && order[i].first == order[i - 1].first;
        if (repeated) {
            replacing.push_back(order[i].second);
            kept.back().second = edges + order[i].second; // stable: this one came later
        } else {
            kept.emplace_back(order[i].first, edges + order[i].second);
        }
    }
    if (kept.size() < kept.capacity()) kept.shrink_to_fit();
    slots = std::move(kept);
    // Collected in id order, so the indexes still need sorting.
    std::sort(replacing.begin(), replacing.end());
    return replacing;
}

EdgeTable::const_iterator EdgeTable::find(int id) const {
    auto it = std::lower_bound(slots.begin(), slots.end(), id,
                               [](const value_type& slot, int key) { return slot.first < key; });
    return it != slots.end() && it->first == id ? it : slots.end();
}

Edge* EdgeTable::at(int id) const {
    auto it = find(id);
    if (it == end()) throw std::out_of_range("no edge with path id " + std::to_string(id));
    return it->second;
}

} // namespace Velm::Routing
