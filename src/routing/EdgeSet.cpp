#include "routing/EdgeSet.h"

#include <algorithm>

namespace Velm::Routing {

bool EdgeSet::insert(Edge* e) {
    if (!e) return false;
    for (const Edge* held : edges) {
        if (BaseEdge::isSameEdge(*held, *e)) return false;
    }
    edges.push_back(e);
    return true;
}

bool EdgeSet::erase(const Edge* e) {
    auto it = std::find(edges.begin(), edges.end(), e);
    if (it == edges.end()) return false;
    edges.erase(it);
    return true;
}

bool EdgeSet::contains(const Edge* e) const { return std::find(edges.begin(), edges.end(), e) != edges.end(); }

Edge* EdgeSet::firstTo(const Vertex* to) const {
    for (auto it = edges.rbegin(); it != edges.rend(); ++it) {
        if ((*it)->getToVertex() == to) return *it;
    }
    return nullptr;
}

Edge* EdgeSet::firstWithId(int id) const {
    for (auto it = edges.rbegin(); it != edges.rend(); ++it) {
        if ((*it)->getId() == id) return *it;
    }
    return nullptr;
}

} // namespace Velm::Routing
