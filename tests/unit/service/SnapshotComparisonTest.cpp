// The check that finds nothing changed compares without sorting; these tests hold it to the
// comparison it stands for (both lists sorted, then compared entry by entry, exactly) and hold
// the order after a change to the order that sorting the whole listing gives.
#include "SnapshotComparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/collate.h"
#include "platform/files.h"

namespace {

using Paths = std::vector<std::string>;

platform::PathList ListOf(const Paths& paths) {
    platform::PathList list;
    for (const std::string& path : paths)
        list.Append(path);
    return list;
}

Paths Sorted(Paths paths) {
    platform::SortTextIgnoreCase(paths);
    return paths;
}

// What the first list holds more often than the second, in sort order.
Paths MultisetMinus(Paths from, Paths minus) {
    std::sort(from.begin(), from.end());
    std::sort(minus.begin(), minus.end());
    Paths rest;
    std::set_difference(from.begin(), from.end(), minus.begin(), minus.end(),
                        std::back_inserter(rest));
    return Sorted(rest);
}

Paths At(const platform::PathList& list, const std::vector<std::size_t>& positions) {
    Paths paths;
    for (const std::size_t position : positions)
        paths.emplace_back(list[position]);
    return paths;
}

// Compares both ways and, after a change, checks the new order and the changes.
void ExpectAgreement(const Paths& listedPaths, const Paths& storedPaths) {
    const platform::PathList listed = ListOf(listedPaths);
    const platform::PathList stored = ListOf(storedPaths);
    SnapshotDifference difference = DifferenceOf(listed, stored);
    const bool sameAfterSorting = Sorted(listedPaths) == Sorted(storedPaths);
    ASSERT_EQ(difference.Unchanged(), sameAfterSorting);
    if (sameAfterSorting)
        return;
    const std::vector<std::size_t> order = SortOrderAfterChange(listed, stored, difference);
    EXPECT_EQ(At(listed, order), Sorted(listedPaths));
    EXPECT_EQ(At(listed, difference.added), MultisetMinus(listedPaths, storedPaths));
    EXPECT_EQ(At(stored, difference.removed), MultisetMinus(storedPaths, listedPaths));
}

const Paths Tree = {"/q/Virus.exe",
                    "/q/sub/a.txt",
                    "/q/sub/B.txt",
                    "/q/sub-x/c",
                    "/q/Pr\xC3\xBC"
                    "fung.txt",
                    "/q/\xC3\x84rger",
                    "/q/Stra\xC3\x9F"
                    "e",
                    "/q/zeile\neins",
                    "/q/\xE2\x82\xAC"};

struct EditCase {
    const char* name;
    std::function<void(Paths&)> edit;
};

const EditCase Edits[] = {
    {"Nothing", [](Paths&) {}},
    {"Add", [](Paths& p) { p.push_back("/q/sub/neu.bin"); }},
    {"Remove", [](Paths& p) { p.erase(p.begin() + 2); }},
    {"CaseOnlyRename", [](Paths& p) { p[0] = "/q/virus.exe"; }},
    {"TwoNamesSwapped", [](Paths& p) { std::swap(p[1], p[2]); }},
    {"CaseTwinAdded", [](Paths& p) { p.push_back("/q/VIRUS.EXE"); }},
    {"CaseTwinReplaces", [](Paths& p) { p[5] = "/q/\xC3\xA4rger"; }},
    {"SharpSForSs", [](Paths& p) { p[6] = "/q/Strasse"; }},
    {"LineBreakName", [](Paths& p) { p.push_back("/q/zeile\r\nzwei"); }},
    {"LineBreakMoved", [](Paths& p) { p[7] = "/q/zeileeins\n"; }},
    {"NonAsciiAdded", [](Paths& p) { p.push_back("/q/\xE6\x97\xA5\xE6\x9C\xAC"); }},
    {"DuplicateOfStored", [](Paths& p) { p.push_back(p[3]); }},
    {"AllRemoved", [](Paths& p) { p.clear(); }},
};

TEST(SnapshotComparisonTest, FastComparisonAgreesWithSortedComparisonForEveryEdit) {
    // The snapshot as this version writes it, as an older one may have (another order), and
    // with a case twin written in the other tie order.
    Paths caseTwins = Sorted(Tree);
    caseTwins.push_back("/q/virus.exe");
    const Paths snapshots[] = {Sorted(Tree), Paths(Tree.rbegin(), Tree.rend()), caseTwins};
    for (const Paths& stored : snapshots) {
        for (const EditCase& edit : Edits) {
            SCOPED_TRACE(edit.name);
            Paths listed = stored;
            edit.edit(listed);
            ExpectAgreement(listed, stored);
            // The file system lists in an order of its own.
            std::reverse(listed.begin(), listed.end());
            ExpectAgreement(listed, stored);
        }
    }
}

TEST(SnapshotComparisonTest, FastComparisonAgreesWithSortedComparisonOnRandomTrees) {
    const unsigned seed = testing::UnitTest::GetInstance()->random_seed();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Few pieces, so that case twins, shared prefixes and duplicates come up often.
    const char* const pieces[] = {
        "a", "A", "b",  "\xC3\xA4", "\xC3\x84",     "ss",        "\xC3\x9F", "/",
        "-", "1", "10", "\n",       "\xE2\x82\xAC", "e\xCC\x81", "\xC3\xA9"};
    auto randomPath = [&] {
        std::string path = "/q/";
        const int length = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < length; ++i)
            path += pieces[random() % std::size(pieces)];
        return path;
    };
    for (int round = 0; round < 300; ++round) {
        Paths stored;
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i)
            stored.push_back(randomPath());
        if (random() % 4 != 0)  // mostly a snapshot in order, sometimes an old one
            stored = Sorted(stored);
        Paths listed = stored;
        std::shuffle(listed.begin(), listed.end(), random);
        const int edits = static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            if (!listed.empty() && random() % 2)
                listed.erase(listed.begin() + static_cast<long>(random() % listed.size()));
            else
                listed.push_back(randomPath());
        }
        ExpectAgreement(listed, stored);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

// Below a blind spot the stored entries stand: what was read there gives way to them, and
// nothing else is touched (not even a neighbour whose name begins the same).
TEST(SnapshotComparisonTest, BlindSpotsKeepTheirStoredEntries) {
    const auto entries = [](const platform::PathList& list) {
        Paths all;
        for (std::size_t index = 0; index < list.size(); ++index)
            all.emplace_back(list[index]);
        return Sorted(all);
    };
    const std::string s(1, platform::PathSeparator);
    const std::string q = s + "q" + s;
    const std::vector<platform::UnreadableFolder> blind = {{s + "q" + s + "zu", 13}};
    const platform::PathList stored =
        ListOf({q + "a", q + "zu" + s + "alt", q + "zu" + s + "tief" + s + "x", q + "zunah"});
    EXPECT_EQ(entries(WithStoredBelowBlindSpots(
                  blind, stored, ListOf({q + "a", q + "neu", q + "zu" + s + "gelesen"}))),
              Sorted({q + "a", q + "neu", q + "zu" + s + "alt", q + "zu" + s + "tief" + s + "x"}));
    EXPECT_EQ(entries(WithStoredBelowBlindSpots({}, stored, ListOf({q + "a"}))), Paths{q + "a"});
}

}  // namespace
