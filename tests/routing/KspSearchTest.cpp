// The search graph and Yen's algorithm on small hand-made networks.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/StepFreeRouting.h"
#include "support/LogCapture.h"
#include "data/DataManager.h"
#include "data/Path.h"
#include "data/PathType.h"
#include "routing/StepFreeSeam.h"
#include "routing/ksp/DijkstraShortestPathAlg.h"
#include "routing/ksp/Graph.h"
#include "routing/ksp/YenTopKShortestPathsAlg.h"

namespace {

using Velm::Data::Path;
using Velm::Data::PathType;

// Builds a path with equal values for its other durations. A negative stepFreeDuration means "same
// as duration", so a test passes it only when step-free times must differ.
Path makePath(int id, int from, int to, double duration, int type = 1, double stepFreeDuration = -1) {
    if (stepFreeDuration < 0) stepFreeDuration = duration;
    return Path(id, type, from, to, true, duration, duration, 0.0f, false, false, duration, stepFreeDuration, 30, "",
                {});
}

// A found route reduced to weight and node ids. Weights are compared exactly, which works because
// the tests use small whole numbers and halves that a double adds without rounding.
struct Route {
    double weight;
    std::vector<int> ids;
    bool operator==(const Route& o) const { return weight == o.weight && ids == o.ids; }
};

// Lets gtest print a readable route when a comparison fails, for example "3: 1 3 4".
std::ostream& operator<<(std::ostream& os, const Route& r) {
    os << r.weight << ":";
    for (int id : r.ids) os << " " << id;
    return os;
}

// Draws routes from Yen's algorithm until it runs dry or limit is reached, copying weight and ids
// out while the algorithm object is still alive. The limit is tested first, so has_next is not
// called again once enough routes are in. Looking up an id the graph lacks adds an isolated vertex
// to g, which is why g is not const.
std::vector<Route> allRoutes(Graph& g, int from, int to, size_t limit = 100) {
    YenTopKShortestPathsAlg yen(g, g.get_vertex(from), g.get_vertex(to));
    std::vector<Route> out;
    while (out.size() < limit && yen.has_next()) {
        BasePath* p = yen.next();
        Route r{p->Weight(), {}};
        for (int i = 0; i < p->length(); ++i) r.ids.push_back(p->GetVertex(i)->getID());
        out.push_back(r);
    }
    return out;
}

// Keeps the store's path types and the step-free flag as each test found them.
class KspSearchTest : public ::testing::Test {
protected:
    // The path types live in one store shared by the whole process, so a test that replaced them
    // without restoring would change the graphs built by later tests.
    void SetUp() override { savedTypes = Velm::DataManager::getInstance()->pathTypes; }
    void TearDown() override {
        Velm::DataManager::getInstance()->pathTypes = savedTypes;
        Velm::Testing::resetStepFreeRouting();
    }
    // Call this before building a graph: the types and the step-free flag decide which paths the
    // build takes in.
    static void setTypes(std::vector<PathType> types) {
        Velm::DataManager::getInstance()->pathTypes = std::move(types);
    }
    static void setStepFree(bool on) { Velm::Testing::setStepFreeRouting(on); }
    std::vector<PathType> savedTypes;
};

// Node ids, named so that expected routes read like the sketches in the comments.
constexpr int A = 1, B = 2, C = 3, D = 4, E = 5, F = 6;

TEST_F(KspSearchTest, FivePathExampleComesOutInAscendingWeightThenStops) {
    // The weights add up to 1+1=2 over B, 1+2=3 over C and 5 for the direct path, so the three
    // routes have distinct places in the order.
    std::vector<Path> paths = {makePath(1, A, B, 1), makePath(2, B, D, 1), makePath(3, A, C, 1), makePath(4, C, D, 2),
                               makePath(5, A, D, 5)};
    Graph g(paths);
    YenTopKShortestPathsAlg yen(g, g.get_vertex(A), g.get_vertex(D));
    std::vector<Route> expected = {{2, {A, B, D}}, {3, {A, C, D}}, {5, {A, D}}};
    for (const Route& want : expected) {
        ASSERT_TRUE(yen.has_next());
        BasePath* p = yen.next();
        Route got{p->Weight(), {}};
        for (BaseVertex* v : p->vertices()) got.ids.push_back(v->getID());
        EXPECT_EQ(got, want);
        EXPECT_EQ(p->length(), static_cast<int>(want.ids.size()));
    }
    // Once the routes are used up, next gives null instead of repeating the last one, and the
    // result list still holds the three already handed out.
    EXPECT_FALSE(yen.has_next());
    EXPECT_EQ(yen.next(), nullptr);
    EXPECT_EQ(yen.get_result_list().size(), 3u);
}

TEST_F(KspSearchTest, NoRouteCases) {
    // D has an edge into A but none leads to D, so D is known to the graph and still cannot be
    // reached from A.
    std::vector<Path> paths = {makePath(1, A, B, 1), makePath(2, B, C, 1), makePath(3, D, A, 1)};
    Graph g(paths);
    struct Case {
        const char* name;
        int from, to;
    } cases[] = {{"source equals target", A, A},
                 {"target upstream only", A, D},
                 {"unknown target id", A, 99},
                 {"unknown source id", 98, C}};
    for (const Case& c : cases) EXPECT_TRUE(allRoutes(g, c.from, c.to).empty()) << c.name;
    // Asking for unknown ids creates isolated vertices without disturbing the others.
    EXPECT_EQ(allRoutes(g, A, C).size(), 1u);
}

// Both second-best routes sum to 5: 1+1+1+2 over E and 1+1+3 over F. A change in how ties are
// broken, or in the order of deviation points, would swap the last two results.
TEST_F(KspSearchTest, EqualWeightCandidatesComeOutInTheOrderTheyWereFound) {
    // Best A-B-C-D (3). Deviating at C (A-B-C-E-D) and at B (A-B-F-D) both cost 5;
    // C is examined before B, so its candidate is found first.
    std::vector<Path> paths = {makePath(1, A, B, 1), makePath(2, B, C, 1), makePath(3, C, D, 1), makePath(4, B, F, 1),
                               makePath(5, F, D, 3), makePath(6, C, E, 1), makePath(7, E, D, 2)};
    Graph g(paths);
    std::vector<Route> got = allRoutes(g, A, D);
    std::vector<Route> expected = {{3, {A, B, C, D}}, {5, {A, B, C, E, D}}, {5, {A, B, F, D}}};
    EXPECT_EQ(got, expected);
}

TEST_F(KspSearchTest, EqualWeightShortestRoutesFollowPathListOrder) {
    // A->C is listed before A->B, so A's successors are visited C first.
    std::vector<Path> paths = {makePath(1, A, C, 1), makePath(2, C, D, 1), makePath(3, A, B, 1), makePath(4, B, D, 1)};
    Graph g(paths);
    std::vector<Route> expected = {{2, {A, C, D}}, {2, {A, B, D}}};
    EXPECT_EQ(allRoutes(g, A, D), expected);
}

// The second A->B entry replaces weight 7 by 2 without adding an edge, so three paths give two
// edges and the route costs 2+1=3. The reversed graph merges the same way and finds the same 3
// from C to A.
TEST_F(KspSearchTest, RepeatedPairKeepsTheLaterWeightAndReverseFlipsEdges) {
    std::vector<Path> paths = {makePath(1, A, B, 7), makePath(2, B, C, 1), makePath(3, A, B, 2)};
    Graph g(paths);
    EXPECT_EQ(g.get_edge_num(), 2);
    EXPECT_EQ(g.get_vertex_count(), 3);
    EXPECT_EQ(g.get_edge_weight(g.get_vertex(A), g.get_vertex(B)), 2.0);
    std::vector<Route> forward = {{3, {A, B, C}}};
    EXPECT_EQ(allRoutes(g, A, C), forward);

    Graph reversed(paths, true);
    EXPECT_TRUE(allRoutes(reversed, A, C).empty());
    std::vector<Route> back = {{3, {C, B, A}}};
    EXPECT_EQ(allRoutes(reversed, C, A), back);
}

TEST_F(KspSearchTest, RemovalMarksHideVerticesAndEdgesUntilRecovered) {
    std::vector<Path> paths = {makePath(1, A, B, 1), makePath(2, B, C, 4), makePath(3, A, C, 9)};
    Graph g(paths);
    // The vertices are fetched before the removal because get_vertex returns null for a removed
    // id, while the pointers stay usable in the weight queries below.
    BaseVertex* a = g.get_vertex(A);
    BaseVertex* b = g.get_vertex(B);
    BaseVertex* c = g.get_vertex(C);
    g.remove_edge(A, C);
    g.remove_vertex(B);
    EXPECT_EQ(g.get_vertex(B), nullptr);
    // Two different marks are at work: A->C is hidden as an edge, B->C because its start vertex is
    // removed. Both read as DISCONNECT.
    EXPECT_EQ(g.get_edge_weight(a, c), Graph::DISCONNECT);
    EXPECT_EQ(g.get_edge_weight(b, c), Graph::DISCONNECT);
    // The original weight looks past the marks and still gives 9. C->A was never in the list, so
    // it is DISCONNECT here too.
    EXPECT_EQ(g.get_original_edge_weight(a, c), 9.0);
    EXPECT_EQ(g.get_original_edge_weight(c, a), Graph::DISCONNECT);
    std::vector<BaseVertex*> out;
    g.get_adjacent_vertices(a, out);
    // Of A's two successors, B is hidden as a vertex and C by the removed edge, which leaves none.
    // C's predecessors A and B vanish for the same two reasons.
    EXPECT_TRUE(out.empty());
    g.get_precedent_vertices(c, out);
    EXPECT_TRUE(out.empty());

    // Yen works on a copy: the caller's marks are neither used up nor added to.
    g.recover_removed_edges();
    EXPECT_EQ(g.get_vertex(B), b);
    std::vector<Route> expected = {{5, {A, B, C}}, {9, {A, C}}};
    EXPECT_EQ(allRoutes(g, A, C), expected);
    EXPECT_EQ(g.get_edge_weight(a, b), 1.0);
    g.get_adjacent_vertices(a, out);
    EXPECT_EQ(out, (std::vector<BaseVertex*>{b, c}));
}

TEST_F(KspSearchTest, DijkstraBothDirections) {
    std::vector<Path> paths = {makePath(1, A, B, 1), makePath(2, B, C, 2), makePath(3, D, C, 1)};
    Graph g(paths);
    DijkstraShortestPathAlg dijkstra(&g);
    // The caller owns the path returned here, hence the unique_ptr.
    std::unique_ptr<BasePath> p(dijkstra.get_shortest_path(g.get_vertex(A), g.get_vertex(C)));
    EXPECT_EQ(p->Weight(), 3.0);
    EXPECT_EQ(p->length(), 3);
    // An unreachable target gives a path object, not null: length 0 and weight DISCONNECT. Callers
    // have to test the length or the weight, not the pointer. The same Dijkstra object serves
    // several searches in a row.
    std::unique_ptr<BasePath> none(dijkstra.get_shortest_path(g.get_vertex(A), g.get_vertex(D)));
    EXPECT_EQ(none->length(), 0);
    EXPECT_EQ(none->Weight(), Graph::DISCONNECT);

    // Backward from C without a stop: travel time to C from everywhere upstream.
    dijkstra.determine_shortest_paths(nullptr, g.get_vertex(C), false);
    // In a backward run the distance is that from the vertex to C: 2+1=3 for A and 1 for D. The
    // predecessor of A is then the next stop on the way to C, which is B.
    EXPECT_EQ(dijkstra.get_distance(g.get_vertex(A)), 3.0);
    EXPECT_EQ(dijkstra.get_distance(g.get_vertex(D)), 1.0);
    EXPECT_EQ(dijkstra.get_predecessor(g.get_vertex(A)), g.get_vertex(B));
}

TEST_F(KspSearchTest, NegativeOrUndefinedWeightsAreLeftOutWithALogLine) {
    // The capture must exist before the graph does, because the line is written while the graph is
    // being built.
    Velm::Testing::LogCapture log;
    std::vector<Path> paths = {makePath(1, A, B, 1), makePath(2, B, C, -4), makePath(3, A, C, 9)};
    Graph g(paths);
    EXPECT_TRUE(log.containsFragment("negative or undefined weight left out (first 2 -> 3)"));
    // Had B->C been kept with -4, A-B-C would cost -3 and come out first. With the edge gone, A->C
    // at 9 is the one route left.
    std::vector<Route> expected = {{9, {A, C}}};
    EXPECT_EQ(allRoutes(g, A, C), expected);
}

// A staircase shortcut A->B beside a walkway detour A->C->B.
std::vector<Path> shortcutNetwork(int shortcutType) {
    // Ordinary times are 1 for the shortcut and 3+3=6 for the detour; step-free times are 2 and
    // 4+4=8. The weight alone therefore shows which set of times a graph used.
    return {makePath(1, A, B, 1, shortcutType, 2), makePath(2, A, C, 3, 1, 4), makePath(3, C, B, 3, 1, 4)};
}

TEST_F(KspSearchTest, StepFreeRoutingLeavesOutTypesClosedToIt) {
    // The last argument marks a type as closed to step-free use. closedWalk is type 1 with that
    // mark, for the case where the fallback type itself is closed.
    const PathType walk(1, {}, "#ffffff", false), closedWalk(1, {}, "#ffffff", true), stairs(4, {}, "#000000", true);
    struct Case {
        const char* name;
        bool stepFree;
        std::vector<PathType> types;
        int shortcutType;
        std::vector<Route> expected;
    } cases[] = {
        {"stairs used without step-free", false, {walk, stairs}, 4, {{1, {A, B}}, {6, {A, C, B}}}},
        {"stairs dropped with step-free, step-free times", true, {walk, stairs}, 4, {{8, {A, C, B}}}},
        {"unknown type judged by an open type 1", true, {walk, stairs}, 99, {{2, {A, B}}, {8, {A, C, B}}}},
        {"unknown type judged by a closed type 1", true, {closedWalk, stairs}, 99, {}},
    };
    // In the last case the walkways are type 1 and closed, and type 99 is judged by type 1, so all
    // three paths drop out and no route is left.
    for (const Case& c : cases) {
        setTypes(c.types);
        setStepFree(c.stepFree);
        // The path list is a temporary that is gone after this line, so the graph must not refer
        // back into it during the searches below.
        Graph g(shortcutNetwork(c.shortcutType));
        EXPECT_EQ(allRoutes(g, A, B), c.expected) << c.name;
    }
}

// The walkways of type 1 are unknown here as well, since the store holds type 4 alone. They are
// kept too, which is why the detour at 8 still appears. The counted message names type 99 and must
// come once.
TEST_F(KspSearchTest, WithoutTypeOneUnknownTypesStayUsableAndTheGapIsLogged) {
    setTypes({PathType(4, {}, "#000000", true)});
    setStepFree(true);
    Velm::Testing::LogCapture log;
    Graph g(shortcutNetwork(99));
    std::vector<Route> expected = {{2, {A, B}}, {8, {A, C, B}}};
    EXPECT_EQ(allRoutes(g, A, B), expected);
    EXPECT_EQ(
        log.count(
            "Path type 99 is unknown and there is no path type 1 to judge it by; it is kept for step-free routing"),
        1u);
}

// Everything a search can see of a graph: vertices in creation order, each
// one's successors and predecessors with their weights in neighbour order.
std::vector<std::string> describe(Graph& g) {
    // Turns a graph into text rows so that two graphs can be compared whole and a difference shows
    // up as a readable line. The first row has the counts and, if the graph's own check fails, the
    // word "inconsistent". A vertex row reads like "1 -> 2/5.000000 <- 4/2.000000".
    std::vector<std::string> rows;
    rows.push_back("edges " + std::to_string(g.get_edge_num()) + " nodes " + std::to_string(g.get_vertex_count()) +
                   (g.is_consistent() ? "" : " inconsistent"));
    std::vector<BaseVertex*> near;
    for (int i = 0; i < g.structureSize(); ++i) {
        BaseVertex* v = g.vertexAt(i);
        std::string row = std::to_string(v->getID()) + " ->";
        g.get_adjacent_vertices(v, near);
        for (BaseVertex* n : near)
            row += " " + std::to_string(n->getID()) + "/" + std::to_string(g.get_edge_weight(v, n));
        row += " <-";
        // For predecessors the weight is asked from n to v, the direction in which the edge runs.
        g.get_precedent_vertices(v, near);
        for (BaseVertex* n : near)
            row += " " + std::to_string(n->getID()) + "/" + std::to_string(g.get_edge_weight(n, v));
        rows.push_back(row);
    }
    return rows;
}

// A hub whose row grows past the short-row look-back: a pair repeated far down
// the row is still merged, and the predecessor rows keep path-list order.
TEST_F(KspSearchTest, RepeatedPairOnALongRowIsMergedInPlace) {
    // The hub's id lies outside 0 to 39, so it cannot collide with its neighbours.
    const int hub = 100;
    // When the repeat arrives, the hub's row already holds 2, 6 or 31 neighbours, so pairs are
    // merged at short and at long range.
    for (int repeatAt : {1, 5, 30}) {
        std::vector<Graph::Arc> arcs;
        for (int i = 0; i < 40; ++i) {
            arcs.push_back({hub, i, 10.0 + i});
            arcs.push_back({i, hub, 1.0});
            if (i == repeatAt) arcs.push_back({hub, 0, 3.0}); // the later weight holds, the first place stays
        }
        Graph g(arcs);
        // 40 arcs out and 40 back; the repeated pair must not be counted a second time.
        ASSERT_EQ(g.get_edge_num(), 80) << repeatAt;
        BaseVertex* h = g.find_vertex(hub);
        EXPECT_EQ(g.get_edge_weight(h, g.find_vertex(0)), 3.0) << repeatAt;
        std::vector<BaseVertex*> out;
        g.get_adjacent_vertices(h, out);
        ASSERT_EQ(out.size(), 40u);
        for (int i = 0; i < 40; ++i) EXPECT_EQ(out[static_cast<size_t>(i)]->getID(), i) << repeatAt;
        out.clear();
        g.get_precedent_vertices(g.find_vertex(0), out);
        // Vertex 0 must list the hub once, although two arcs from the hub to it were given.
        EXPECT_EQ(out, std::vector<BaseVertex*>{h}) << repeatAt;
        out.clear();
        g.get_precedent_vertices(h, out);
        ASSERT_EQ(out.size(), 40u);
        for (int i = 0; i < 40; ++i) EXPECT_EQ(out[static_cast<size_t>(i)]->getID(), i) << repeatAt;
        // The later weight 3 has to win over the first listed weight, 10.
        std::vector<Route> toZero = {{3, {hub, 0}}};
        EXPECT_EQ(allRoutes(g, hub, 0), toZero) << repeatAt;
    }
}

// Builds each graph twice, from a filtered and extended copy of the list and through the
// constructor that skips and appends on the fly, and expects no difference in structure or routes.
TEST_F(KspSearchTest, SkippingAndAppendingBuildsTheGraphOfTheFilteredCopy) {
    setTypes({PathType(1, {}, "#ffffff", false), PathType(4, {}, "#000000", true)});
    // E is reached only by path 6; type 4 is stairs; A->B is listed twice and
    // comes again in the appended part; type 0 (unknown, judged by type 1) is
    // what the position's legs carry.
    const std::vector<Path> venue = {makePath(1, A, B, 5),       makePath(2, B, C, 1),       makePath(3, A, C, 4, 4, 9),
                                     makePath(4, C, D, 2),       makePath(5, A, B, 3),       makePath(6, D, E, 1),
                                     makePath(7, B, D, 6, 4, 7), makePath(8, D, A, 2, 1, 3), makePath(9, C, F, 1)};
    const int P = -999;
    // The two legs from P share one path id, and path 10 repeats the pair A->B, so appended paths
    // must be merged with listed ones.
    const std::vector<Path> legs = {makePath(-999, P, B, 0.5, 0), makePath(-999, P, C, 1.5, 0), makePath(10, A, B, 1)};
    struct Case {
        const char* name;
        bool stepFree;
        bool reverse;
        // Skipping path 6 leaves E without any path, so the graph must not contain a vertex for
        // it. Skipping 1 drops one of the two A->B entries.
        std::set<int> skipIds;
        std::vector<Path> extra;
    } cases[] = {
        {"nothing skipped or appended", false, false, {}, {}},
        {"only path to a node skipped, repeated pair appended", false, false, {6, 1}, legs},
        {"reverse", false, true, {6, 1}, legs},
        {"step-free, closed and open paths skipped", true, false, {3, 6, 5}, legs},
        {"step-free reverse, appended stairs", true, true, {2}, {makePath(11, P, D, 1, 4), makePath(12, P, A, 1, 0)}},
        {"everything skipped", true, false, {1, 2, 3, 4, 5, 6, 7, 8, 9}, legs},
    };
    for (const Case& c : cases) {
        setStepFree(c.stepFree);
        std::vector<Path> copy;
        for (const Path& p : venue)
            if (!c.skipIds.count(p.getId())) copy.push_back(p);
        copy.insert(copy.end(), c.extra.begin(), c.extra.end());
        // The reference graph comes from the plain constructor, which is given the finished list
        // and knows nothing of skipping.
        Graph expected(copy, c.reverse);

        // The skip test sees every listed path once, in order (also those closed
        // to step-free routing), and never the appended ones.
        std::vector<int> asked;
        auto skip = [&](const Path& p) {
            asked.push_back(p.getId());
            return c.skipIds.count(p.getId()) > 0;
        };
        Graph got(venue, skip, c.extra, c.reverse);
        EXPECT_EQ(asked, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9})) << c.name;

        // Compare the structure before running routes: the route searches below look up ids that
        // may be absent, E for one, and each such lookup adds a vertex to the graph.
        EXPECT_EQ(describe(got), describe(expected)) << c.name;
        const std::vector<int> ids = {P, A, B, C, D, E, F};
        for (int from : ids)
            for (int to : ids)
                if (from != to) {
                    // The limit of 10 bounds the work per pair; both sides are cut at the same
                    // place, so the comparison stays fair.
                    EXPECT_EQ(allRoutes(got, from, to, 10), allRoutes(expected, from, to, 10))
                        << c.name << ": " << from << " -> " << to;
                }
    }
}

} // namespace

namespace {

// A graph held by a static object is destroyed after this thread's stock of
// reusable arrays; its arrays must then simply be freed (a use of the dead
// stock crashed at process exit). The check is that the binary ends cleanly.
TEST(KspSearchLifetime, GraphOutlivingTheThreadStockIsFreedCleanly) {
    // A chain of 40000 arcs over 40001 vertices, large enough to need sizeable arrays.
    std::vector<Graph::Arc> arcs;
    for (int i = 0; i < 40000; ++i) arcs.push_back({i, i + 1, 1.0});
    { Graph warmUp(arcs); } // fills the stock
    static std::unique_ptr<Graph> heldUntilExit;
    // Built after warmUp has been destroyed, so that this graph can take over the arrays warmUp
    // gave back.
    heldUntilExit = std::make_unique<Graph>(arcs);
    EXPECT_EQ(heldUntilExit->get_edge_num(), 40000);
}

// Rows taken over from an earlier, larger graph keep that graph's values until
// overwritten: every slot must be rewritten, also when repeated pairs are merged.
TEST(KspSearchReuse, GraphOnReusedRowsHoldsOnlyItsOwnArcs) {
    {
        std::vector<Graph::Arc> larger;
        // 7919 shares no factor with 50000, so the targets are a permutation: scattered, with one
        // incoming arc per vertex. The largest product is about 396 million and fits an int.
        // Weight 100 occurs nowhere in the second graph, so a leftover value cannot pass for a
        // right one.
        for (int i = 0; i < 50000; ++i) larger.push_back({i, (i * 7919) % 50000, 100.0});
        Graph warmUp(larger); // leaves its rows in this thread's stock
    }
    const int n = 30000;
    // Weights are 0.5 or whole numbers from 1 to 7. Their sums are exact in a double, which is
    // what allows the equality checks on total further down.
    auto forwardWeight = [](int i) { return i % 1000 == 0 ? 0.5 : 1.0 + i % 7; };
    std::vector<Graph::Arc> arcs;
    for (int i = 0; i < n; ++i) {
        // Each thousandth arc is first listed at 50 and repeated at 0.5 two entries later. If the
        // first value survived, both the single weight and the total would be off.
        arcs.push_back({i, i + 1, i % 1000 == 0 ? 50.0 : forwardWeight(i)});
        arcs.push_back({i + 1, i, 3.0});
        if (i % 1000 == 0) arcs.push_back({i, i + 1, forwardWeight(i)}); // repeated pair: the later weight holds
    }
    Graph g(arcs);
    // 60030 arcs go in, and the 30 repeats must be merged away to leave 60000 edges.
    ASSERT_EQ(g.get_edge_num(), 2 * n);
    double total = 0;
    std::vector<BaseVertex*> out;
    for (int i = 0; i < n; ++i) {
        BaseVertex* a = g.find_vertex(i);
        BaseVertex* b = g.find_vertex(i + 1);
        ASSERT_EQ(g.get_edge_weight(a, b), forwardWeight(i)) << i;
        ASSERT_EQ(g.get_edge_weight(b, a), 3.0) << i;
        out.clear();
        g.get_precedent_vertices(b, out);
        // Vertex i+1 gets its arc from i in round i and its arc from i+2 in round i+1, hence this
        // order. The last vertex, n, has no i+2 and a single predecessor.
        std::vector<BaseVertex*> expected =
            i + 2 <= n ? std::vector<BaseVertex*>{a, g.find_vertex(i + 2)} : std::vector<BaseVertex*>{a};
        ASSERT_EQ(out, expected) << i;
        total += forwardWeight(i);
    }
    DijkstraShortestPathAlg dijkstra(&g);
    dijkstra.determine_shortest_paths(nullptr, g.find_vertex(n), false);
    // The arcs back at weight 3 offer no shortcut on a chain, so the backward distance of vertex 0
    // is the plain sum of the forward weights.
    EXPECT_EQ(dijkstra.get_distance(g.find_vertex(0)), total);
    std::vector<Route> first = allRoutes(g, 0, n, 1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].weight, total);
}

} // namespace
