// The snapshot order, under the German locale the suite runs with.
#include "platform/collate.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// One comparison and the sign its result must have; only the sign is checked, since the compare
// may return any magnitude.
struct OrderCase {
    const char* left;
    const char* right;
    int expectedSign;
};

// Equal pairs differ only in case, with ß matching SS; accents still count, so résumé sorts after
// resume, and digits compare one by one, so file10 comes before file9.
const OrderCase OrderCases[] = {
    {"Hello", "hello", 0},   {"Straße", "STRASSE", 0}, {"émile", "ÉMILE", 0}, {"a", "B", -1},
    {"B", "a", 1},           {"file10", "file9", -1},  {"abc", "abcd", -1},   {"", "a", -1},
    {"résumé", "resume", 1},
};

// Folds any int to -1, 0 or 1: for 7, (1) - (0) gives 1.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

TEST(CollateTest, ComparesIgnoringCaseOnly) {
    for (const OrderCase& c : OrderCases) {
        EXPECT_EQ(Sign(platform::CompareTextIgnoreCase(c.left, c.right)), c.expectedSign)
            << c.left << " vs " << c.right;
    }
}

TEST(CollateTest, SortOrdersAscendingAndKeepsEqualEntries) {
    std::vector<std::string> texts = {"/q/b.txt", "/q/A.txt", "/q/a.txt",  "/q/C.txt",
                                      "/q/Ä.txt", "/q/file9", "/q/file10", "/q/a.txt"};
    std::vector<std::string> sorted = texts;
    platform::SortTextIgnoreCase(sorted);

    for (std::size_t i = 1; i < sorted.size(); ++i) {
        EXPECT_LE(platform::CompareTextIgnoreCase(sorted[i - 1], sorted[i]), 0)
            << sorted[i - 1] << " before " << sorted[i];
    }
    // Sorting both lists byte-wise and comparing them shows the ignore-case sort lost, added or
    // changed no entry, duplicates included.
    std::sort(texts.begin(), texts.end());
    std::vector<std::string> sameEntries = sorted;
    std::sort(sameEntries.begin(), sameEntries.end());
    EXPECT_EQ(sameEntries, texts);
    EXPECT_EQ(platform::CompareTextIgnoreCase(sorted.front(), "/q/a.txt"), 0) << sorted.front();
    const auto umlaut = std::find(sorted.begin(), sorted.end(), "/q/Ä.txt");
    const auto letterB = std::find(sorted.begin(), sorted.end(), "/q/b.txt");
    EXPECT_EQ(umlaut + 1, letterB) << "Ä sorts right after the a's, before b";
    // file9 is last because 9 compares after 1, as in the file10 pair above.
    EXPECT_EQ(sorted.back(), "/q/file9");
}

// Reversed input must give the same output, so a.txt and A.txt, equal ignoring case, land in a
// fixed order instead of their listing order.
TEST(CollateTest, SortOrderOfCaseTwinsDoesNotDependOnTheirListingOrder) {
    std::vector<std::string> listed = {"/q/a.txt", "/q/b", "/q/A.txt"};
    std::vector<std::string> reversed(listed.rbegin(), listed.rend());
    platform::SortTextIgnoreCase(listed);
    platform::SortTextIgnoreCase(reversed);
    EXPECT_EQ(listed, reversed);
}

}  // namespace
