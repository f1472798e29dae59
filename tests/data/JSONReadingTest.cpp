/*
 * Checks the helpers that read values out of parsed JSON. Single getters answer with the caller's
 * default when a member is missing or of the wrong kind. The member table finds several members of
 * an object in one pass and must agree with the single lookups, whatever the order of the members.
 * The last test covers how the parsed document stores its names, which it must do without leaning
 * on the source text.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include <rapidjson/document.h>

#include "data/JSONMemberTable.h"
#include "data/JSONValueHelper.h"
#include "data/JsonText.h"

using Velm::JSONMemberTable;
using Velm::JSONValueHelper;

namespace {
rapidjson::Document parse(const char* text) {
    rapidjson::Document doc;
    doc.Parse(text);
    return doc;
}
} // namespace

TEST(JSONReadingTest, IntegerGetterByKindOfNumber) {
    struct Case {
        const char* json;
        int expected;
    };
    // The default passed below is -1, so -1 in this table means the value was refused. Fractions
    // are cut towards zero, giving 2 for 2.5 and -2 for -2.9. 1e3 is accepted because its value
    // fits, while 2147483648 is one above INT_MAX and is refused.
    const Case cases[] = {
        {"7", 7},           {"-7", -7},          {"2.5", 2},    {"-2.9", -2},  {"1e3", 1000}, {"2147483647", INT_MAX},
        {"2147483648", -1}, {"-2147483649", -1}, {"1e300", -1}, {"\"3\"", -1}, {"true", -1},  {"null", -1},
        {"[1]", -1},        {"{}", -1},
    };
    for (const Case& c : cases) {
        rapidjson::Document doc = parse(c.json);
        // Without this check a misspelt case would look like a refused value.
        ASSERT_FALSE(doc.HasParseError()) << c.json;
        EXPECT_EQ(JSONValueHelper::GetInt(doc, -1), c.expected) << c.json;
    }
}

TEST(JSONReadingTest, ObjectGettersOnAnyValue) {
    rapidjson::Document doc = parse(R"({"d": 3, "b": true, "s": "x", "n": null})");
    EXPECT_EQ(JSONValueHelper::GetJSONObjDoubleField(doc, "d", 0), 3.0);
    EXPECT_EQ(JSONValueHelper::GetJSONObjBoolField(doc, "d", false), false);
    EXPECT_EQ(JSONValueHelper::GetJSONObjStringField(doc, "s", "-"), "x");
    EXPECT_EQ(JSONValueHelper::GetJSONObjStringField(doc, "n", "-"), "-");
    // The same member 3 is read as a double above and as an unsigned integer here; the getter
    // decides the type, not the way the number is written.
    EXPECT_EQ(JSONValueHelper::GetJSONObjUint64Field(doc, "d", 0), 3u);
    EXPECT_EQ(JSONValueHelper::GetJSONObjIntField(doc["s"], "d", 5), 5); // not an object: the default
    EXPECT_EQ(JSONValueHelper::findArray(doc, "d"), nullptr);
}

TEST(JSONReadingTest, MemberTableMatchesLookupsOneByOne) {
    static const JSONMemberTable table{"id", "x", "queue_key", "missing"};
    // The repeated id tests which of two members is taken, and idx tests that a name which merely
    // begins with id does not match.
    rapidjson::Document doc = parse(R"({"x": 1, "id": 5, "id": 6, "queue_key": "q", "idx": 9})");
    // bind fills one slot per name in the table, so the array must have as many places as the
    // table has keys.
    const rapidjson::Value* slots[4];
    table.bind(doc, slots);
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(slots[i], JSONValueHelper::findMember(doc, table.key(i))) << table.key(i);
    }
    EXPECT_EQ(slots[0]->GetInt(), 5); // the first of two members with one name
    rapidjson::Document array = parse("[1]");
    // The slots still point into the first document at this moment. Binding a value that is no
    // object has to overwrite them with null.
    table.bind(array, slots);
    EXPECT_EQ(slots[0], nullptr);

    // Bound one after another with a remembered order, objects whose members come in
    // other orders, repeated or lengthened names still give what the lookups give.
    rapidjson::Document list = parse(R"([{"id": 1, "x": 2, "queue_key": "a"}, {"id": 3, "x": 4, "queue_key": "b"},
        {"x": 5, "id": 6, "id": 7}, {"idx": 8, "x": 9, "queue_keys": 0, "queue_key": "c"}, {}, 4,
        {"id": 10, "x": 11, "queue_key": "d", "missing": null}])");
    // One order object is carried through the whole list, so what was learnt from one element is
    // applied to the next. It may speed up the search but must not change its result, even after
    // an empty object or the number 4.
    JSONMemberTable::MemberOrder order;
    for (const rapidjson::Value& object : list.GetArray()) {
        table.bind(object, slots, &order);
        for (size_t i = 0; i < table.size(); ++i) {
            // For the element that is no object the expected slots are null, and the lookup is not
            // called at all.
            EXPECT_EQ(slots[i], object.IsObject() ? JSONValueHelper::findMember(object, table.key(i)) : nullptr)
                << table.key(i);
        }
    }
}

TEST(JSONReadingTest, RepeatedRecordKeysShareOneNameAndOutliveTheText) {
    rapidjson::Document doc;
    {
        // The last key is a known name with one letter added. It must be kept as a name of its own
        // and not be taken for the shorter one.
        std::string text = R"({"paths": [{"computed_disability_duration": 1.5, "an_unknown_but_long_key": "a"},
                                            {"computed_disability_duration": 2.5, "an_unknown_but_long_key": "b"}],
                                  "computed_disability_durations": 3})";
        ASSERT_TRUE(Velm::Data::parseJsonText(text, doc));
        // Overwriting with the same length reuses the buffer, so a name or string still pointing
        // into it would now read as a row of x. The text is then destroyed at the end of the
        // block.
        text.assign(text.size(), 'x'); // the document must not read the text any more
    }
    const rapidjson::Value& paths = doc["paths"];
    // Returns the pointer itself. EXPECT_EQ and EXPECT_NE on two such results compare addresses,
    // whereas EXPECT_STREQ compares the characters.
    const auto name = [&](int i, int m) { return (paths[i].MemberBegin() + m)->name.GetString(); };
    EXPECT_EQ(name(0, 0), name(1, 0)); // one copy of the venue's name for every record
    EXPECT_STREQ(name(0, 0), "computed_disability_duration");
    EXPECT_DOUBLE_EQ(paths[1]["computed_disability_duration"].GetDouble(), 2.5);
    EXPECT_STREQ(name(1, 1), "an_unknown_but_long_key"); // other names are the document's own copies
    EXPECT_NE(name(0, 1), name(1, 1));
    EXPECT_STREQ(paths[1]["an_unknown_but_long_key"].GetString(), "b");
    EXPECT_EQ(doc["computed_disability_durations"].GetInt(), 3);
}
