/*
 * Checks how a cJSON tree is flattened into a hash of strings and how such a hash is built back
 * into a tree. FlattenText parses a literal and flattens it for comparison with an exact hash; the
 * way back goes through HashToJSON and is compared by SameTree. A root member is keyed by its bare
 * name, a deeper one as "_parent_name", and containers are entered as "{}" or "[]". The round trip
 * loses information: values return as strings and arrays as the text "[]".
 */
#include "tjsonutils.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <memory>

namespace {
using Hash = QHash<QString, QString>;
using Tree = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// cJSON_Parse gives null for invalid text; the returned Tree is then empty and its deleter is not
// run.
Tree Parse(const char* text)
{
    return Tree(cJSON_Parse(text), &cJSON_Delete);
}

Hash FlattenText(const char* text)
{
    Tree tree = Parse(text);
    // EXPECT only records a failure, so a bad literal still reaches JSONToHash as null, which
    // yields an empty hash.
    EXPECT_TRUE(tree) << text;
    return JSONToHash(tree.get());
}

QByteArray Print(const cJSON* tree)
{
    // The buffer belongs to the caller and must go back through cJSON_free; QByteArray has taken
    // its copy by then.
    char* text = cJSON_PrintUnformatted(tree);
    QByteArray out(text);
    cJSON_free(text);
    return out;
}

// Compares trees whatever the member order the hash gave.
bool SameTree(const cJSON* a, const char* expected)
{
    // An expected text that does not parse counts as a mismatch. The last argument makes member
    // names case-sensitive.
    Tree b = Parse(expected);
    return b && cJSON_Compare(a, b.get(), true);
}
}

TEST(JSONUtils, WorkedExampleFlattensToExactlyItsEntries)
{
    const Hash hash = FlattenText(R"({"code":0,"user":{"id":42,"nickname":"ann","address":{"city":"X"}},)"
                                  R"("rooms":[{"id":7},{"id":9}],"tags":["a","b"],"confirmed":true,)"
                                  R"("phone":null,"ratio":2.5})");
    // Array elements are numbered from 1: "_rooms#1_" is the element itself and "_rooms#1_id" its
    // member. The null phone has no entry, and 2.5 is cut to "2".
    const Hash expected{
        {"code", "0"},         {"user", "{}"},       {"_user_id", "42"},  {"_user_nickname", "ann"},
        {"_user_address", "{}"}, {"_address_city", "X"}, {"rooms", "[]"}, {"_rooms#1_", "{}"},
        {"_rooms#1_id", "7"},  {"_rooms#2_", "{}"},  {"_rooms#2_id", "9"}, {"tags", "[]"},
        {"_tags#1_", "a"},     {"_tags#2_", "b"},    {"confirmed", "1"},  {"ratio", "2"},
    };
    EXPECT_EQ(hash, expected);
}

TEST(JSONUtils, ValuesOfEachKind)
{
    const Hash hash = FlattenText(R"({"f":false,"t":true,"n":null,"neg":-2.5,"small":-0.5,)"
                                  R"("big":4102444800000,"huge":1e30,"s":"\u00e9t\u00e9","e":""})");
    EXPECT_EQ(hash.value("f"), "0");
    EXPECT_EQ(hash.value("t"), "1");
    EXPECT_FALSE(hash.contains("n"));
    EXPECT_EQ(hash.value("neg"), "-2");
    // Fractions are cut towards zero, and -0.5 must not leave a "-0".
    EXPECT_EQ(hash.value("small"), "0");
    EXPECT_EQ(hash.value("big"), "4102444800000");
    // Too large for 64 bits; these digits are the exact value of the double nearest to 1e30.
    EXPECT_EQ(hash.value("huge"), "1000000000000000019884624838656");
    EXPECT_EQ(hash.value("s"), QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
    // value() also returns an empty string for an absent key, so presence is checked separately.
    EXPECT_TRUE(hash.contains("e"));
    EXPECT_EQ(hash.value("e"), "");
    // Nine members go in and the null one is dropped.
    EXPECT_EQ(hash.size(), 8);
}

TEST(JSONUtils, RootArrayAndEmptyNames)
{
    // The root has no name, so its third element is labelled "#3", and the element inside that one
    // becomes "_#3#1_".
    EXPECT_EQ(FlattenText(R"([{"id":1},"x",[true]])"),
              (Hash{{"_#1_", "{}"}, {"_#1_id", "1"}, {"_#2_", "x"}, {"_#3_", "[]"}, {"_#3#1_", "1"}}));
    // An empty member name inside an object gives the same key as an array element.
    EXPECT_EQ(FlattenText(R"({"o":{"":5}})"), (Hash{{"o", "{}"}, {"_o_", "5"}}));
    // Only the immediate parent's label shows.
    EXPECT_EQ(FlattenText(R"({"a":{"b":{"c":{"d":1}}}})"),
              (Hash{{"a", "{}"}, {"_a_b", "{}"}, {"_b_c", "{}"}, {"_c_d", "1"}}));
}

TEST(JSONUtils, NullTreesAndLabels)
{
    Hash hash{{"keep", "1"}};
    FlattenJSON(nullptr, hash, "x");
    EXPECT_EQ(hash, (Hash{{"keep", "1"}}));
    EXPECT_TRUE(JSONToHash(nullptr).isEmpty());

    // A list reader flattens each element with an empty label: plain keys.
    Tree list = Parse(R"([{"id":7,"name":"r"}])");
    Hash element;
    // With an empty label the element gets no "{}" entry of its own, only its members do.
    FlattenJSON(cJSON_GetArrayItem(list.get(), 0), element, QString());
    EXPECT_EQ(element, (Hash{{"id", "7"}, {"name", "r"}}));

    // With a label the element's own members are keyed under it.
    Hash labelled;
    FlattenJSON(cJSON_GetArrayItem(list.get(), 0), labelled, "rooms#1");
    EXPECT_EQ(labelled, (Hash{{"_rooms#1_", "{}"}, {"_rooms#1_id", "7"}, {"_rooms#1_name", "r"}}));
}

TEST(JSONUtils, SameNamedObjectsShareKeysAndTheLaterWins)
{
    const Hash hash = FlattenText(R"({"x":{"a":{"k":1,"only":2}},"y":{"a":{"k":3}}})");
    EXPECT_EQ(hash.value("_a_k"), "3");
    // The second "a" has no "only", so the first one's entry survives beside the overwritten
    // "_a_k".
    EXPECT_EQ(hash.value("_a_only"), "2");

    Tree back(HashToJSON(hash, QString()), &cJSON_Delete);
    // Both objects named "a" are rebuilt from the same "_a_" keys, so each receives k = 3 and only
    // = 2.
    EXPECT_TRUE(SameTree(back.get(), R"({"x":{"a":{"k":"3","only":"2"}},"y":{"a":{"k":"3","only":"2"}}})"))
        << Print(back.get()).constData();
}

TEST(JSONUtils, HashToJSONBuildsNestedObjectsOfStrings)
{
    Tree tree(HashToJSON(Hash{{"user", "{}"}, {"_user_nickname", "ann"}, {"locale", "fr"}}, QString()),
              &cJSON_Delete);
    EXPECT_TRUE(SameTree(tree.get(), R"({"user":{"nickname":"ann"},"locale":"fr"})")) << Print(tree.get()).constData();

    // Member names may hold "_"; arrays are not rebuilt and element keys are never taken at the root.
    Tree body(HashToJSON(Hash{{"user", "{}"}, {"_user_first_name", "Ann"}, {"n", "0"}, {"list", "[]"},
                              {"_list#1_", "a"}, {"_orphan_x", "1"}},
                         QString()),
              &cJSON_Delete);
    // Cutting the prefix "_user_" from "_user_first_name" leaves "first_name" whole. Keys starting
    // with "_" are not root members, so the orphan and the list element disappear.
    EXPECT_TRUE(SameTree(body.get(), R"({"user":{"first_name":"Ann"},"n":"0","list":"[]"})"))
        << Print(body.get()).constData();

    // Under a prefix only its keys count.
    Tree sub(HashToJSON(Hash{{"_user_id", "4"}, {"id", "9"}}, "_user_"), &cJSON_Delete);
    EXPECT_TRUE(SameTree(sub.get(), R"({"id":"4"})")) << Print(sub.get()).constData();

    Tree empty(HashToJSON(Hash(), QString()), &cJSON_Delete);
    // An empty hash must give an empty object, not null.
    ASSERT_TRUE(empty);
    EXPECT_EQ(Print(empty.get()), "{}");
}

TEST(JSONUtils, ObjectNamedLikeItsOwnMemberEnds)
{
    // {"a":{"a":{}}} flattens to a = {} and _a_a = {}: building it back must not recurse forever.
    const Hash hash = FlattenText(R"({"a":{"a":{}}})");
    // The members of "a" are looked up under "_a_", which finds "a" again, and so on; the inner
    // one has to come out empty to end this.
    EXPECT_EQ(hash, (Hash{{"a", "{}"}, {"_a_a", "{}"}}));
    Tree back(HashToJSON(hash, QString()), &cJSON_Delete);
    EXPECT_TRUE(SameTree(back.get(), R"({"a":{"a":{}}})")) << Print(back.get()).constData();

    // A longer cycle: a -> b -> a.
    Tree cycle(HashToJSON(Hash{{"a", "{}"}, {"_a_b", "{}"}, {"_b_a", "{}"}}, QString()), &cJSON_Delete);
    // Here the repeat shows only two levels down, so comparing a name with its direct parent would
    // not be enough to stop.
    EXPECT_TRUE(SameTree(cycle.get(), R"({"a":{"b":{"a":{}}}})")) << Print(cycle.get()).constData();
}
