// The last few answers, most recent first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/RecentAnswers.h"

namespace Velm::Util {
namespace {

// A script of steps: remember key -> value, find key (expecting a value, or
// '-' for none), or clear.
struct Step {
    // An unknown letter matches none of the branches in run, so such a step does nothing.
    char op; // 'r', 'f' or 'c'
    int key;
    // For 'r' the value to store, for 'f' the value expected back; 'c' ignores both key and value,
    // hence the zeros in the tables.
    char value;
};

struct Case {
    const char* why;
    std::size_t capacity;
    std::vector<Step> steps;
};

// The capacity is a template argument and must be known at compile time, so the caller turns each
// case's capacity into a matching N.
template <std::size_t N>
void run(const Case& c) {
    RecentAnswers<int, char, N> answers;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        if (s.op == 'r') answers.remember(s.key, s.value);
        if (s.op == 'c') answers.clear();
        if (s.op == 'f') {
            const char* found = answers.find(s.key);
            // A null result is read as '-', so no script may store '-' as a value: a hit on it
            // would look like a miss.
            EXPECT_EQ(found ? *found : '-', s.value) << c.why << ", step " << i;
        }
    }
}

TEST(RecentAnswersTest, TheLeastRecentAnswerMakesWayAndAHitCountsAsRecent) {
    // The hit case, most recent first: remembering 1, 2, 3 gives 3 2 1, finding 1 gives 1 3 2, and
    // remembering 4 then drops 2 while 1 stays.
    const Case cases[] = {
        {"nothing remembered", 3, {{'f', 1, '-'}}},
        {"under capacity all are kept", 3, {{'r', 1, 'a'}, {'r', 2, 'b'}, {'f', 1, 'a'}, {'f', 2, 'b'}, {'f', 3, '-'}}},
        {"the oldest goes first",
         3,
         {{'r', 1, 'a'}, {'r', 2, 'b'}, {'r', 3, 'c'}, {'r', 4, 'd'}, {'f', 1, '-'}, {'f', 2, 'b'}, {'f', 4, 'd'}}},
        {"then the next oldest",
         3,
         {{'r', 1, 'a'}, {'r', 2, 'b'}, {'r', 3, 'c'}, {'r', 4, 'd'}, {'r', 5, 'e'}, {'f', 2, '-'}, {'f', 3, 'c'}}},
        {"a hit makes the answer the most recent",
         3,
         {{'r', 1, 'a'}, {'r', 2, 'b'}, {'r', 3, 'c'}, {'f', 1, 'a'}, {'r', 4, 'd'}, {'f', 2, '-'}, {'f', 1, 'a'}}},
        {"a miss refreshes nothing",
         3,
         {{'r', 1, 'a'}, {'r', 2, 'b'}, {'r', 3, 'c'}, {'f', 9, '-'}, {'r', 4, 'd'}, {'f', 1, '-'}, {'f', 2, 'b'}}},
        {"clear forgets everything", 3, {{'r', 1, 'a'}, {'r', 2, 'b'}, {'c', 0, 0}, {'f', 1, '-'}, {'f', 2, '-'}}},
        {"and it fills again from empty, oldest out first",
         3,
         {{'r', 1, 'a'},
          {'c', 0, 0},
          {'r', 2, 'b'},
          {'r', 3, 'c'},
          {'r', 4, 'd'},
          {'r', 5, 'e'},
          {'f', 2, '-'},
          {'f', 3, 'c'},
          {'f', 4, 'd'},
          {'f', 5, 'e'}}},
        {"capacity 1 keeps the last", 1, {{'r', 1, 'a'}, {'f', 1, 'a'}, {'r', 2, 'b'}, {'f', 1, '-'}, {'f', 2, 'b'}}},
        {"capacity 1 after a clear", 1, {{'r', 1, 'a'}, {'c', 0, 0}, {'f', 1, '-'}, {'r', 2, 'b'}, {'f', 2, 'b'}}},
    };
    for (const Case& c : cases) {
        // A case with a new capacity needs its own line here, or its steps are not run.
        if (c.capacity == 1) run<1>(c);
        if (c.capacity == 3) run<3>(c);
    }
}

// Keys are compared the caller's way, with a probe that is not a key.
struct Name {
    std::string text;
    // Plain text does not convert to a Name, so remember and find have to take the text as it is;
    // assignment and comparison are what Name offers for it.
    Name& operator=(const char* t) {
        text = t;
        return *this;
    }
    bool operator==(const char* t) const { return text == t; }
};

TEST(RecentAnswersTest, AProbeNeedNotBeAKeyAndAFoundValueChangesInPlace) {
    RecentAnswers<Name, int, 2> answers;
    answers.remember("lift", 1);
    answers.remember("stairs", 2);
    // This hit also moves the lift ahead of the stairs, which decides what is dropped below.
    int* lift = answers.find("lift");
    ASSERT_NE(lift, nullptr);
    *lift = 10;
    EXPECT_EQ(*answers.find("lift"), 10);
    EXPECT_EQ(answers.find("escalator"), nullptr);
    answers.remember("escalator", 3); // in place of the stairs, the least recent
    EXPECT_EQ(answers.find("stairs"), nullptr);
    EXPECT_EQ(*answers.find("lift"), 10);
}

} // namespace
} // namespace Velm::Util
