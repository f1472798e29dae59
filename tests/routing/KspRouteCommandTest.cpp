// `velm route` from outside: the built command on a small venue document.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// The five-path example with a lift on the direct path (closed to step-free
// use) and a gate on A->C->D open 08:00-09:00 venue time only.
const char* kVenue = R"({
  "map_num_search_paths": 2,
  "maps": [{"id": 1}],
  "nodes": [{"id": 1, "map_id": 1, "x": 0, "y": 0}, {"id": 2, "map_id": 1, "x": 10, "y": 0},
            {"id": 3, "map_id": 1, "x": 0, "y": 10}, {"id": 4, "map_id": 1, "x": 10, "y": 10}],
  "path_types": [{"id": 1}, {"id": 6, "not_for_disability": true}],
  "paths": [
    {"id": 1, "path_type_id": 1, "start_node_id": 1, "end_node_id": 2, "computed_duration": 1, "computed_disability_duration": 1},
    {"id": 2, "path_type_id": 1, "start_node_id": 2, "end_node_id": 4, "computed_duration": 1, "computed_disability_duration": 1},
    {"id": 3, "path_type_id": 1, "start_node_id": 1, "end_node_id": 3, "computed_duration": 1, "computed_disability_duration": 1},
    {"id": 4, "path_type_id": 1, "start_node_id": 3, "end_node_id": 4, "computed_duration": 2, "computed_disability_duration": 2,
     "schedules": [{"starts_at": "00:00", "ends_at": "01:00", "days_of_week": [0, 1, 2, 3, 4, 5, 6]}]},
    {"id": 5, "path_type_id": 6, "start_node_id": 1, "end_node_id": 4, "computed_duration": 5, "computed_disability_duration": 5}
  ]
})";

// Result of one command run. status is the exit code, or -1 when the shell could not be started or
// the command did not exit normally; out holds stdout and no error text.
struct Outcome {
    int status;
    std::string out;
};

class RouteCommand : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp also keeps the test body from running, so a build without the tool
    // reports skips rather than failures.
    void SetUp() override {
        velm = std::string(VELM_BINARY_DIR) + "/tools/velm/velm";
        struct stat st {};
        if (stat(velm.c_str(), &st) != 0) GTEST_SKIP() << "the velm command is not part of this build";
        venue = std::string(VELM_BINARY_DIR) + "/ksp-route-command-venue.json";
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before a test starts the command that reads it.
        std::ofstream(venue) << kVenue;
    }
    Outcome run(const std::string& options) {
        // stderr is thrown away so that the comparisons see stdout alone; failures are told apart
        // by exit code.
        std::string command = velm + " route --venue " + venue + " " + options + " 2>/dev/null";
        Outcome o{-1, {}};
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return o;
        std::array<char, 4096> buf{};
        size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) o.out.append(buf.data(), n);
        // pclose returns a wait status, not an exit code. WEXITSTATUS holds only after a normal
        // exit, so death by a signal becomes -1, which matches no expected status.
        int status = pclose(pipe);
        o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return o;
    }
    std::string velm, venue;
};

TEST_F(RouteCommand, JsonRoutesForEachSetting) {
    // A route has one type fewer than nodes, and its weight is the sum of its legs: 1+1 for 1-2-4,
    // 1+2 for 1-3-4, and 5 for the direct lift.
    const std::string ab = R"({"weight":2.0,"nodes":[1,2,4],"types":[1,1]})";
    const std::string acd = R"({"weight":3.0,"nodes":[1,3,4],"types":[1,1]})";
    const std::string lift = R"({"weight":5.0,"nodes":[1,4],"types":[6]})";
    struct Case {
        const char* name;
        std::string options;
        std::string json;
        int status = 0;
    } cases[] = {
        {"venue default k, gate open", "--at 2026-12-22T00:30 --json", "[" + ab + "," + acd + "]"},
        {"k 5 lists every route", "--at 2026-12-22T00:30 --k 5 --json", "[" + ab + "," + acd + "," + lift + "]"},
        {"gate closed", "--at 2026-12-22T04:00 --k 5 --json", "[" + ab + "," + lift + "]"},
        {"step-free leaves out the lift", "--at 2026-12-22T00:30 --k 5 --step-free --json", "[" + ab + "," + acd + "]"},
        // No route is a failure, with the empty list still on stdout.
        {"no way back", "--from-node 4 --to-node 1 --json", "[]", 1},
    };
    // At 00:30 the schedule 00:00-01:00 on path 4 is open; at 04:00 it is closed and 1-3-4 drops
    // out. Without --k the count comes from map_num_search_paths, here 2.
    for (const Case& c : cases) {
        std::string options = c.options;
        // Cases that name no start share the trip from 1 to 4.
        if (options.find("--from-node") == std::string::npos) options = "--from-node 1 --to-node 4 " + options;
        Outcome o = run(options);
        EXPECT_EQ(o.status, c.status) << c.name;
        EXPECT_EQ(o.out, c.json + "\n") << c.name;
    }
}

TEST_F(RouteCommand, TextListsWeightNodesAndTypes) {
    Outcome o = run("--from-node 1 --to-node 4 --k 1 --at 2026-12-22T00:30");
    EXPECT_EQ(o.status, 0);
    // The comparison stops at the first " (", so the rest of that line is free to change.
    EXPECT_EQ(o.out.substr(0, o.out.find(" (")), "route 1: 2.00 s");
    EXPECT_NE(o.out.find("  nodes: 1 2 4\n  types: 1 1\n"), std::string::npos) << o.out;
}

TEST_F(RouteCommand, BadRequestsFail) {
    // A well-formed request that yields no route exits with 1; a malformed command line exits with
    // 2.
    EXPECT_EQ(run("--from-node 1 --to-node 99").status, 1); // not in the network
    EXPECT_EQ(run("--from-node 1 --to-node 4 --k 0").status, 2); // usage
    EXPECT_EQ(run("--from-node 1").status, 2);
    EXPECT_EQ(run("--from-node 4 --to-node 4").status, 1); // start and destination are one
}

} // namespace
