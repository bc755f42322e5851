#include <gtest/gtest.h>

#include <climits>

#include "ui/TextHelpers.h"

TEST(TextHelpers, SplitsNumberLists) {
    struct Case {
        const char* text;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"0;5000;10000;20000;50000", {0, 5000, 10000, 20000, 50000}},
        {"1;2;", {1, 2}},
        {"", {}},
        {"1;;2", {1, 0, 2}},
        {";", {0}},
        {"  7x;-3;abc", {7, -3, 0}},
        {"99999999999", {INT_MAX}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseStringToIntArrayWithSplash(c.text, ";"), c.expected) << '"' << c.text << '"';
    }
}

TEST(TextHelpers, GroupsThousands) {
    struct Case {
        int n;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},           {999, "999"},         {1000, "1,000"},         {50000, "50,000"},
        {100000, "100,000"}, {1000000, "1,000,000"}, {2147483647, "2,147,483,647"},
    };
    for (const Case& c : cases) EXPECT_EQ(parseNumberToString(c.n), c.text) << c.n;
}

TEST(TextHelpers, MergeInsertsCountingFromTheEnd) {
    std::string s = "abcdef";
    merge_string(s, "-", 2);
    EXPECT_EQ(s, "abcd-ef");
    merge_string(s, "<", 0);
    EXPECT_EQ(s, "abcd-ef<");
    std::string whole = "xy";
    merge_string(whole, "^", 2);
    EXPECT_EQ(whole, "^xy");
}
