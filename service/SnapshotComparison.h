// The comparison of a fresh listing with the stored snapshot.
//
// The snapshot holds the listing sorted in the locale order, and that order puts every set of
// paths into exactly one sequence (texts equal but for case go by their code units). So the
// sorted lists are equal exactly when the two lists hold the same paths the same number of
// times, compared code unit by code unit: the check that finds nothing changed needs no sorting
// at all, whatever order an old snapshot was written in. Sorting is left to a check that found a
// change, and even then the stored order is reused when it is the current one.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/file_listing.h"
#include "platform/path_list.h"

struct SnapshotDifference {
    std::vector<std::size_t> added;    // positions in the listing without an equal stored entry
    std::vector<std::size_t> removed;  // positions in the snapshot without an equal listed entry
    // For each stored entry the position of the listed entry equal to it, NotListed if none.
    std::vector<std::size_t> listedOfStored;

    static constexpr std::size_t NotListed = static_cast<std::size_t>(-1);
    bool Unchanged() const { return added.empty() && removed.empty(); }
};

// Pairs equal entries of the two lists (a multiset comparison: a path listed twice needs two
// stored entries). Exact: a rename that only changes letter case is one removed and one added
// entry. Added and removed are in list order.
SnapshotDifference DifferenceOf(const platform::PathList& listed, const platform::PathList& stored);

// After a difference: the positions of the listed entries in the sort order (the new snapshot),
// and difference.added and .removed put into that order too. When the snapshot is in the current
// sort order, only the added entries are sorted and merged into it; otherwise (an older version's
// snapshot, another locale) the whole listing is sorted.
std::vector<std::size_t> SortOrderAfterChange(const platform::PathList& listed,
                                              const platform::PathList& stored,
                                              SnapshotDifference& difference);

// The watched folder written another way (separators, a trailing one, ".", doubled ones, on
// Windows the case) names the same files: stored entries below folder (in its normal spelling,
// platform::NormalPathSpelling) that a snapshot holds in another spelling of it take folder's,
// so that they equal the listing's. Entries outside folder stay as they are. Returns stored
// itself when every entry is spelled as the listing spells it, which is the usual case.
platform::PathList RespelledBelow(const std::string& folder, platform::PathList stored);

// Below a folder that could not be read (a blind spot, reported as such) nothing is known: the
// stored entries there stand in for it, so its files are mailed neither as removed now nor as
// added once it can be read again. What was read of such a folder gives way to them.
platform::PathList WithStoredBelowBlindSpots(
    const std::vector<platform::UnreadableFolder>& blindSpots, const platform::PathList& stored,
    platform::PathList listed);
