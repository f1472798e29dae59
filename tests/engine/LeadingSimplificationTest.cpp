// The start of a walk's simplification matches the full simplification's,
// bit for bit, on the shapes where a shortcut could go wrong: long straight
// runs whose points lie within rounding of the chord, ties, repeated points,
// far coordinates and walks that double back.
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/LeadingSimplification.h"
#include "routing/DouglasPeucker.h"

namespace Velm::Testing {
namespace {

using Engine::leadingSimplifiedPoints;
using Routing::DouglasPeucker;

bool sameBits(const glm::vec2& a, const glm::vec2& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expectLeadingMatches(const std::vector<glm::vec2>& walk, float epsilon) {
    const std::vector<glm::vec2> full = DouglasPeucker::douglasPeucker(walk, epsilon);
    // Each count twice: the second answer is a remembered one.
    for (std::size_t count : {0u, 1u, 2u, 3u, 5u, 0u, 1u, 2u, 3u, 5u}) {
        const std::vector<glm::vec2> lead = leadingSimplifiedPoints(walk, epsilon, count);
        ASSERT_EQ(lead.size(), std::min(count, full.size())) << "count " << count << ", " << walk.size() << " points";
        for (std::size_t i = 0; i < lead.size(); ++i)
            ASSERT_TRUE(sameBits(lead[i], full[i])) << "point " << i << " of " << count << ": " << lead[i].x << ","
                                                    << lead[i].y << " against " << full[i].x << "," << full[i].y;
    }
}

TEST(LeadingSimplificationTest, MatchesTheFullSimplificationOnSeededWalks) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    struct Shape {
        const char* name;
        float origin; // where the walk starts (far coordinates round coarsely)
        float step; // length of a leg
        float wobble; // sideways noise per point
        float turnOdds; // chance that a point turns the walk
    };
    const Shape shapes[] = {
        {"corridors with corners", 500.0f, 12.0f, 0.5f, 0.08f},
        {"straight within rounding", 30000.0f, 7.0f, 0.0f, 0.0f},
        {"straight with tiny wobble", 80000.0f, 3.0f, 1e-3f, 0.0f},
        {"wobble near epsilon", 1000.0f, 5.0f, 9.5f, 0.02f},
        {"doubling back", 200.0f, 20.0f, 0.2f, 0.3f},
        {"far away", 4.0e6f, 15.0f, 2.0f, 0.05f},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        for (int walkNo = 0; walkNo < 150; ++walkNo) {
            const int n = 2 + static_cast<int>(unit(rng) * 300);
            std::vector<glm::vec2> walk;
            glm::vec2 p(s.origin + unit(rng) * 100.0f, s.origin - unit(rng) * 100.0f);
            float heading = unit(rng) * 6.2831853f;
            for (int i = 0; i < n; ++i) {
                walk.push_back(p + glm::vec2(std::cos(heading + 1.5707963f), std::sin(heading + 1.5707963f)) *
                                       (s.wobble * (unit(rng) - 0.5f)));
                if (unit(rng) < s.turnOdds) heading += (unit(rng) - 0.5f) * 6.0f;
                // Now and then the same point twice, as a spliced position gives.
                if (unit(rng) >= 0.05f) p += glm::vec2(std::cos(heading), std::sin(heading)) * s.step;
            }
            for (float epsilon : {9.8f, 0.0f, 0.5f}) expectLeadingMatches(walk, epsilon);
        }
    }
}

// A remembered answer is never given for a walk that differs in one point.
TEST(LeadingSimplificationTest, AnswersTheWalkAsItIsNow) {
    std::vector<glm::vec2> walk = {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}};
    EXPECT_EQ(leadingSimplifiedPoints(walk, 9.8f, 3).size(), 2u);
    for (float y : {30.0f, -30.0f, 0.0f, 30.0f}) {
        walk[2].y = y;
        SCOPED_TRACE(y);
        expectLeadingMatches(walk, 9.8f);
    }
    walk.push_back({60, 40});
    expectLeadingMatches(walk, 9.8f);
}

TEST(LeadingSimplificationTest, MatchesOnSpecialWalks) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<glm::vec2> walk;
        float epsilon;
    };
    const Case cases[] = {
        {"empty", {}, 9.8f},
        {"one point", {{1, 2}}, 9.8f},
        {"two points", {{1, 2}, {30, 2}}, 9.8f},
        {"a loop back to the start", {{0, 0}, {50, 0}, {50, 50}, {0, 50}, {0, 0}}, 9.8f},
        {"every point the same", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, 9.8f},
        {"two equal farthest points", {{0, 0}, {10, 20}, {20, 0}, {30, 20}, {40, 0}}, 9.8f},
        {"a corner exactly at epsilon", {{0, 0}, {10, 9.8f}, {20, 0}}, 9.8f},
        {"a point not a number", {{0, 0}, {nan, 3}, {10, 40}, {20, 0}}, 9.8f},
        {"an infinite point", {{0, 0}, {inf, 3}, {10, 40}, {20, 0}}, 9.8f},
        {"huge coordinates", {{0, 0}, {3e30f, 1e30f}, {10, 40}, {20, 0}}, 9.8f},
        {"negative epsilon", {{0, 0}, {10, 1}, {20, 0}, {30, 1}}, -1.0f},
        {"epsilon not a number", {{0, 0}, {10, 30}, {20, 0}, {30, 1}}, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectLeadingMatches(c.walk, c.epsilon);
    }
}

} // namespace
} // namespace Velm::Testing
