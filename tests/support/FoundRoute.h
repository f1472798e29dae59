#pragma once
// A search result as a value (weight and vertex ids), so routing tests can
// compare whole route lists with EXPECT_EQ and print them when they differ.
#include <ostream>
#include <vector>

#include "routing/ksp/BasePath.h"
#include "routing/ksp/BaseVertex.h"

namespace Velm::Testing {

struct Found {
    double weight;
    std::vector<int> ids;
    bool operator==(const Found& o) const { return weight == o.weight && ids == o.ids; }
};

inline std::ostream& operator<<(std::ostream& os, const Found& r) {
    os << r.weight << ":";
    for (int id : r.ids) os << " " << id;
    return os;
}

inline Found found(const BasePath& p) {
    Found f{p.Weight(), {}};
    for (BaseVertex* v : p.vertices()) f.ids.push_back(v->getID());
    return f;
}

} // namespace Velm::Testing
