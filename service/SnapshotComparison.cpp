#include "SnapshotComparison.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

#include "FilePaths.h"
#include "platform/collate.h"
#include "platform/files.h"
#include "platform/text.h"
#include "texts/service_words.h"

namespace {

using platform::PathList;

std::size_t HashOf(std::string_view text) {
    return std::hash<std::string_view>{}(text);
}

// The hash bits that the slot position does not already tell.
std::uint32_t TagOf(std::size_t hash) {
    return static_cast<std::uint32_t>(hash >> (sizeof(std::size_t) > 4 ? 32 : 16));
}

// An open-addressing table of the stored entries by hash. A slot costs 8 bytes, so a snapshot of
// a million paths needs 16 MiB of table beside the two lists themselves.
//
// The listing and the snapshot are in different orders, so every look-up lands somewhere else in
// memory: the slot, the entry's offsets and its text are each asked for some entries ahead
// (PrefetchSlot, PrefetchOffsets, PrefetchText, in that order), so that the memory delivers them
// while the entries before are compared.
class StoredEntryTable {
  public:
    explicit StoredEntryTable(const PathList& stored) : stored_(stored) {
        if (stored.size() >= TakenBit)
            throw std::length_error(Say(ServiceWords::SnapshotTooManyFiles));
        std::size_t capacity = 16;
        while (capacity < stored.size() * 2)
            capacity *= 2;
        slots_.resize(capacity);
        mask_ = capacity - 1;
        std::size_t ahead[RingSize] = {};
        for (std::size_t i = 0; i < stored.size() + SlotDistance; ++i) {
            if (i < stored.size()) {
                ahead[i % RingSize] = HashOf(stored[i]);
                PrefetchSlot(ahead[i % RingSize]);
            }
            if (i < SlotDistance)
                continue;
            const std::size_t hash = ahead[(i - SlotDistance) % RingSize];
            std::size_t slot = hash & mask_;
            while (slots_[slot].storedPlusOne != 0)
                slot = (slot + 1) & mask_;
            slots_[slot] = {TagOf(hash), static_cast<std::uint32_t>(i - SlotDistance + 1)};
        }
    }

    // The position of a stored entry equal to text that no listed entry has taken yet (it is
    // taken now), or NotListed.
    std::size_t Take(std::string_view text, std::size_t hash) {
        const std::uint32_t tag = TagOf(hash);
        for (std::size_t slot = hash & mask_; slots_[slot].storedPlusOne != 0;
             slot = (slot + 1) & mask_) {
            Slot& candidate = slots_[slot];
            if (candidate.tag == tag && (candidate.storedPlusOne & TakenBit) == 0 &&
                stored_[candidate.storedPlusOne - 1] == text) {
                candidate.storedPlusOne |= TakenBit;
                return candidate.storedPlusOne - 1 - TakenBit;
            }
        }
        return SnapshotDifference::NotListed;
    }

    void PrefetchSlot(std::size_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }
    void PrefetchOffsets(std::size_t hash) const {
        if (const std::uint32_t plusOne = slots_[hash & mask_].storedPlusOne & ~TakenBit)
            stored_.PrefetchOffsets(plusOne - 1);
    }
    void PrefetchText(std::size_t hash) const {
        if (const std::uint32_t plusOne = slots_[hash & mask_].storedPlusOne & ~TakenBit)
            stored_.PrefetchText(plusOne - 1);
    }

    // How far ahead of the entry at hand each piece is asked for; RingSize holds the hashes
    // from there on.
    static constexpr std::size_t SlotDistance = 24;
    static constexpr std::size_t OffsetsDistance = 12;
    static constexpr std::size_t TextDistance = 4;
    static constexpr std::size_t RingSize = 32;

  private:
    static constexpr std::uint32_t TakenBit = 0x80000000u;
    struct Slot {
        std::uint32_t tag = 0;
        std::uint32_t storedPlusOne = 0;  // 0: empty; TakenBit: a listed entry has it
    };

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
    using Table = StoredEntryTable;
    SnapshotDifference difference;
    difference.listedOfStored.assign(stored.size(), SnapshotDifference::NotListed);
    Table table(stored);
    std::size_t ahead[Table::RingSize] = {};
    for (std::size_t i = 0; i < listed.size() && i < Table::SlotDistance; ++i) {
        ahead[i] = HashOf(listed[i]);
        table.PrefetchSlot(ahead[i]);
    }
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (i + Table::SlotDistance < listed.size()) {
            const std::size_t hash = HashOf(listed[i + Table::SlotDistance]);
            ahead[(i + Table::SlotDistance) % Table::RingSize] = hash;
            table.PrefetchSlot(hash);
        }
        if (i + Table::OffsetsDistance < listed.size())
            table.PrefetchOffsets(ahead[(i + Table::OffsetsDistance) % Table::RingSize]);
        if (i + Table::TextDistance < listed.size())
            table.PrefetchText(ahead[(i + Table::TextDistance) % Table::RingSize]);
        const std::size_t storedPosition = table.Take(listed[i], ahead[i % Table::RingSize]);
        if (storedPosition == SnapshotDifference::NotListed)
            difference.added.push_back(i);
        else
            difference.listedOfStored[storedPosition] = i;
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

namespace {

// Whether entry lies below one of the folders (each named with its separator at the end).
bool LiesBelow(std::string_view entry, const std::unordered_set<std::string_view>& folders) {
    for (std::size_t end = entry.find(platform::PathSeparator); end != std::string_view::npos;
         end = entry.find(platform::PathSeparator, end + 1)) {
        if (folders.contains(entry.substr(0, end + 1)))
            return true;
    }
    return false;
}

bool StartsWithFolder(std::string_view entry, const std::string& prefix) {
    if (!platform::FileNamesIgnoreCase)
        return entry.starts_with(prefix);
    return entry.size() >= prefix.size() &&
           platform::ToUpper(std::string(entry.substr(0, prefix.size()))) ==
               platform::ToUpper(prefix);
}

}  // namespace

platform::PathList RespelledBelow(const std::string& folder, platform::PathList stored) {
    const std::string prefix = WithTrailingSeparator(folder);
    std::size_t first = 0;
    while (first < stored.size() && stored[first].starts_with(prefix))
        ++first;
    if (first == stored.size())
        return stored;
    platform::PathList respelled;
    respelled.Reserve(stored.size(), stored.TextBytes());
    for (std::size_t index = 0; index < stored.size(); ++index) {
        const std::string_view entry = stored[index];
        if (index < first || entry.starts_with(prefix)) {
            respelled.Append(entry);
            continue;
        }
        const std::string normal = platform::NormalPathSpelling(std::string(entry));
        if (StartsWithFolder(normal, prefix))
            respelled.Append(prefix, std::string_view(normal).substr(prefix.size()));
        else
            respelled.Append(entry);
    }
    return respelled;
}

platform::PathList WithStoredBelowBlindSpots(
    const std::vector<platform::UnreadableFolder>& blindSpots, const platform::PathList& stored,
    platform::PathList listed) {
    if (blindSpots.empty())
        return listed;
    std::vector<std::string> named;
    named.reserve(blindSpots.size());
    for (const platform::UnreadableFolder& blindSpot : blindSpots)
        named.push_back(WithTrailingSeparator(blindSpot.path));
    const std::unordered_set<std::string_view> folders(named.begin(), named.end());
    platform::PathList kept;
    kept.Reserve(listed.size(), listed.TextBytes());
    for (std::size_t index = 0; index < listed.size(); ++index) {
        if (!LiesBelow(listed[index], folders))
            kept.Append(listed[index]);
    }
    for (std::size_t index = 0; index < stored.size(); ++index) {
        if (LiesBelow(stored[index], folders))
            kept.Append(stored[index]);
    }
    return kept;
}
