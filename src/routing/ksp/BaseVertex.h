#pragma once
// A vertex of the search graph: a venue node id and the tentative weight a
// caller may attach to it. The search itself keeps its distances in flat
// arrays (see DijkstraShortestPathAlg), so a vertex is never written during a run.

class Graph;

class BaseVertex {
public:
    BaseVertex() = default;
    BaseVertex(int id, int index) : m_id(id), m_index(index) {}

    int getID() const { return m_id; }
    void setID(int id) { m_id = id; }
    double Weight() const { return m_weight; }
    void Weight(double weight) { m_weight = weight; }

    // Dense position of the vertex in its graph (creation order).
    int index() const { return m_index; }

private:
    friend class Graph;
    int m_id = 0;
    int m_index = -1;
    double m_weight = 0.0;
};
