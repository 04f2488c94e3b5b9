#include "SnapshotComparison.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>

#include "platform/collate.h"

namespace {

using platform::PathList;

// An open-addressing table of the stored entries by hash. A slot costs 8 bytes, so a snapshot of
// a million paths needs 16 MiB of table beside the two lists themselves.
class StoredEntryTable {
  public:
    explicit StoredEntryTable(const PathList& stored) : stored_(stored) {
        if (stored.size() >= UINT32_MAX)
            throw std::length_error("Zu viele Dateien im Schnappschuss");
        std::size_t capacity = 16;
        while (capacity < stored.size() * 2)
            capacity *= 2;
        slots_.resize(capacity);
        mask_ = capacity - 1;
        for (std::size_t i = 0; i < stored.size(); ++i) {
            const std::size_t hash = HashOf(stored[i]);
            std::size_t slot = hash & mask_;
            while (slots_[slot].storedPlusOne != 0)
                slot = (slot + 1) & mask_;
            slots_[slot] = {Tag(hash), static_cast<std::uint32_t>(i + 1)};
        }
    }

    // The position of a stored entry equal to text that no listed entry has taken yet, or
    // NotListed.
    std::size_t Take(std::string_view text, std::vector<std::size_t>& listedOfStored,
                     std::size_t listedPosition) const {
        const std::size_t hash = HashOf(text);
        const std::uint32_t tag = Tag(hash);
        for (std::size_t slot = hash & mask_; slots_[slot].storedPlusOne != 0;
             slot = (slot + 1) & mask_) {
            const std::size_t candidate = slots_[slot].storedPlusOne - 1;
            if (slots_[slot].tag == tag &&
                listedOfStored[candidate] == SnapshotDifference::NotListed &&
                stored_[candidate] == text) {
                listedOfStored[candidate] = listedPosition;
                return candidate;
            }
        }
        return SnapshotDifference::NotListed;
    }

  private:
    struct Slot {
        std::uint32_t tag = 0;
        std::uint32_t storedPlusOne = 0;  // 0: empty
    };
    static std::size_t HashOf(std::string_view text) { return std::hash<std::string_view>{}(text); }
    // The hash bits that the slot position does not already tell.
    static std::uint32_t Tag(std::size_t hash) {
        return static_cast<std::uint32_t>(hash >> (sizeof(std::size_t) > 4 ? 32 : 16));
    }

    const PathList& stored_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

bool InSortOrder(const PathList& list) {
    for (std::size_t i = 1; i < list.size(); ++i) {
        if (platform::CompareInSortOrder(list[i - 1], list[i]) > 0)
            return false;
    }
    return true;
}

// Sorts positions into list by the sort order of their entries.
void SortPositions(const PathList& list, std::vector<std::size_t>& positions) {
    PathList entries;
    for (const std::size_t position : positions)
        entries.Append(list[position]);
    const std::vector<std::size_t> order = platform::SortOrderOf(entries);
    std::vector<std::size_t> sorted;
    sorted.reserve(positions.size());
    for (const std::size_t index : order)
        sorted.push_back(positions[index]);
    positions = std::move(sorted);
}

}  // namespace

SnapshotDifference DifferenceOf(const PathList& listed, const PathList& stored) {
    SnapshotDifference difference;
    difference.listedOfStored.assign(stored.size(), SnapshotDifference::NotListed);
    const StoredEntryTable table(stored);
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (table.Take(listed[i], difference.listedOfStored, i) == SnapshotDifference::NotListed)
            difference.added.push_back(i);
    }
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (difference.listedOfStored[i] == SnapshotDifference::NotListed)
            difference.removed.push_back(i);
    }
    return difference;
}

std::vector<std::size_t> SortOrderAfterChange(const PathList& listed, const PathList& stored,
                                              SnapshotDifference& difference) {
    // Checking the stored order costs one comparison per entry, sorting the listing a sort key
    // per entry and n log n key comparisons: worth it unless most entries are new anyway.
    if (difference.added.size() >= listed.size() / 2 || !InSortOrder(stored)) {
        std::vector<std::size_t> order = platform::SortOrderOf(listed);
        std::vector<bool> isAdded(listed.size());
        for (const std::size_t position : difference.added)
            isAdded[position] = true;
        difference.added.clear();
        for (const std::size_t position : order) {
            if (isAdded[position])
                difference.added.push_back(position);
        }
        SortPositions(stored, difference.removed);
        return order;
    }
    // The stored order is the sort order: its kept entries stay in it, and each added entry goes
    // in where a binary search over them puts it.
    SortPositions(listed, difference.added);
    std::vector<std::size_t> kept;
    kept.reserve(listed.size() - difference.added.size());
    for (const std::size_t position : difference.listedOfStored) {
        if (position != SnapshotDifference::NotListed)
            kept.push_back(position);
    }
    std::vector<std::size_t> order;
    order.reserve(listed.size());
    auto next = kept.begin();
    for (const std::size_t position : difference.added) {
        const auto insertAt =
            std::upper_bound(next, kept.end(), position, [&](std::size_t a, std::size_t b) {
                return platform::CompareInSortOrder(listed[a], listed[b]) < 0;
            });
        order.insert(order.end(), next, insertAt);
        order.push_back(position);
        next = insertAt;
    }
    order.insert(order.end(), next, kept.end());
    return order;
}
