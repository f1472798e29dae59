#include "engine/LeadingSimplification.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <glm/geometric.hpp>

#include "routing/DouglasPeucker.h"
#include "util/RecentAnswers.h"

namespace Velm::Engine {

using Routing::DouglasPeucker;

namespace {

static_assert(sizeof(glm::vec2) == 2 * sizeof(float), "walks are compared as bytes");

// How far the simplification's float distance (the sine of an arc cosine of a
// rounded cosine) can stray from the true one, per unit of the point's distance
// from the chord's start. Near the chord the sine's slope is unbounded: a
// cosine off by 9 float roundings moves it by up to sqrt(18 * 2^-24), about
// 1.04e-3. Four times that, to spare any doubt about the libm in use.
constexpr double kRelativeError = 4.2e-3;
// Beyond this the float products of the exact measure overflow; such walks go
// the slow way.
constexpr float kLargestCoordinate = 1e15f;

bool ordinary(const glm::vec2& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= kLargestCoordinate &&
           std::fabs(p.y) <= kLargestCoordinate;
}

class Leading {
public:
    Leading(const std::vector<glm::vec2>& points, float epsilon, std::size_t count)
        : pts(points),
          epsilon(epsilon),
          count(count),
          boundsHold(epsilon > 0.0f && std::all_of(points.begin(), points.end(), ordinary)) {}

    // Appends the points of the simplification of pts[lo..hi] after its first
    // one, in order, until `count` points are out.
    void appendTail(std::size_t lo, std::size_t hi, std::vector<glm::vec2>& out) {
        if (out.size() >= count) return;
        const std::size_t k = hi - lo < 2 ? 0 : split(lo, hi);
        if (k == 0) {
            out.push_back(pts[hi]);
            return;
        }
        appendTail(lo, k, out);
        appendTail(k, hi, out);
    }

private:
    // Where the full simplification splits pts[lo..hi]: the first point of
    // those farthest from the chord, when it lies farther than epsilon; else 0.
    std::size_t split(std::size_t lo, std::size_t hi) {
        const glm::vec2& a = pts[lo];
        const glm::vec2& b = pts[hi];
        const glm::vec2 d = b - a; // the same float difference the measure takes
        const double dx = d.x, dy = d.y;
        const bool bounded = boundsHold && glm::length(d) >= 1e-6f;
        // First the true distances in double, each with its error bound: a
        // point whose bound lies under epsilon, or under what another point
        // surely reaches, is not the split, so only the few near the top are
        // measured the slow way. |vx| + |vy| stands in for the point's
        // distance from the chord's start: it is never less.
        double surelyReached = 0.0;
        if (bounded) {
            const double perChord = 1.0 / std::sqrt(dx * dx + dy * dy);
            upper.resize(hi - lo);
            for (std::size_t i = lo + 1; i < hi; ++i) {
                const glm::vec2 v = pts[i] - a;
                const double vx = v.x, vy = v.y;
                const double t = std::fabs(dx * vy - dy * vx) * perChord;
                const double err = (std::fabs(vx) + std::fabs(vy)) * kRelativeError + t * 1e-6 + 1e-30;
                upper[i - lo] = t + err;
                surelyReached = std::max(surelyReached, t - err);
            }
        }
        const double threshold = bounded ? std::max(surelyReached, static_cast<double>(epsilon)) : 0.0;
        float dmax = 0.0f;
        std::size_t index = 0;
        for (std::size_t i = lo + 1; i < hi; ++i) {
            if (bounded && upper[i - lo] < threshold) continue;
            const float dist = DouglasPeucker::perpendicularDistance(pts[i], a, b);
            if (dist > dmax) { // NaN never compares greater
                dmax = dist;
                index = i;
            }
        }
        return epsilon < dmax ? index : 0;
    }

    const std::vector<glm::vec2>& pts;
    const float epsilon;
    const std::size_t count;
    // Every point is finite and not so far out that the float measure overflows.
    const bool boundsHold;
    std::vector<double> upper;
};

// A walk asked about, and the copy of one remembered: the same only bit for bit.
struct Walk {
    const std::vector<glm::vec2>& points;
    float epsilon;
    std::size_t count;
};

struct RememberedWalk {
    std::vector<glm::vec2> points;
    float epsilon = 0.0f;
    std::size_t count = 0;

    RememberedWalk& operator=(const Walk& w) {
        points.assign(w.points.begin(), w.points.end()); // keeps the slot's storage
        epsilon = w.epsilon;
        count = w.count;
        return *this;
    }
    bool operator==(const Walk& w) const {
        return count == w.count && points.size() == w.points.size() &&
               std::memcmp(&epsilon, &w.epsilon, sizeof epsilon) == 0 &&
               std::memcmp(points.data(), w.points.data(), points.size() * sizeof(glm::vec2)) == 0;
    }
};

} // namespace

std::vector<glm::vec2> leadingSimplifiedPoints(const std::vector<glm::vec2>& points, float epsilon, std::size_t count) {
    const std::size_t n = points.size();
    // Short walks have nothing to drop; an epsilon that is negative or not a
    // number takes the full simplification's own special cases.
    if (n < 3 || !(epsilon >= 0.0f)) {
        std::vector<glm::vec2> all = DouglasPeucker::douglasPeucker(points, epsilon);
        if (all.size() > count) all.resize(count);
        return all;
    }
    if (count == 0) return {};

    // The walk past the next transit is the same on every fix until the route
    // changes: the last few answers are kept, per thread, for the very same input.
    thread_local Util::RecentAnswers<RememberedWalk, std::vector<glm::vec2>, 4> remembered;
    const Walk walk{points, epsilon, count};
    if (const std::vector<glm::vec2>* known = remembered.find(walk)) return *known;

    std::vector<glm::vec2> out;
    out.reserve(count);
    out.push_back(points.front());
    Leading(points, epsilon, count).appendTail(0, n - 1, out);
    if (out.size() > count) out.resize(count);
    remembered.remember(walk, out);
    return out;
}

} // namespace Velm::Engine
