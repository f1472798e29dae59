#pragma once
// One path of the search graph: its vertices from source to target and its total weight.
#include <cstddef>
#include <utility>
#include <vector>

#include "routing/ksp/BaseVertex.h"

class BasePath {
public:
    BasePath() = default;
    BasePath(std::vector<BaseVertex*> vertices, double weight) : m_vertices(std::move(vertices)), m_weight(weight) {}

    double Weight() const { return m_weight; }
    void setWeight(double weight) { m_weight = weight; }
    // Number of vertices.
    int length() const { return static_cast<int>(m_vertices.size()); }
    BaseVertex* GetVertex(int i) const { return m_vertices[static_cast<size_t>(i)]; }
    const std::vector<BaseVertex*>& vertices() const { return m_vertices; }

    bool operator==(const BasePath& other) const { return m_vertices == other.m_vertices; }

private:
    std::vector<BaseVertex*> m_vertices;
    double m_weight = 0.0;
};
