// A list of texts packed into one buffer: a listing or a snapshot of a million paths costs one
// growing buffer and one offset per entry, never an allocation per entry.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class PathList {
  public:
    PathList() = default;

    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    std::string_view operator[](std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(bytes_).substr(begin, ends_[index] - begin);
    }
    // Bytes of all entries together.
    std::size_t TextBytes() const { return bytes_.size(); }

    // Cache hints for a walk in an order of no locality: the offsets of an entry first, its text
    // once they have arrived.
    void PrefetchOffsets(std::size_t index) const {
        __builtin_prefetch(ends_.data() + (index == 0 ? 0 : index - 1));
    }
    void PrefetchText(std::size_t index) const {
        const char* text = bytes_.data() + (index == 0 ? 0 : ends_[index - 1]);
        __builtin_prefetch(text);
        __builtin_prefetch(text + 64);
    }

    void Reserve(std::size_t entries, std::size_t textBytes) {
        ends_.reserve(entries);
        bytes_.reserve(textBytes);
    }
    void Append(std::string_view text) {
        bytes_.append(text);
        ends_.push_back(bytes_.size());
    }
    // An entry made of two pieces (folder and name), without a temporary string.
    void Append(std::string_view first, std::string_view second) {
        bytes_.append(first);
        bytes_.append(second);
        ends_.push_back(bytes_.size());
    }
    void Clear() {
        std::string().swap(bytes_);
        std::vector<std::size_t>().swap(ends_);
    }

    // Takes over a buffer and the end offsets of its entries, as they were found in it (the
    // snapshot file is split where it lies, not copied line by line).
    static PathList Adopt(std::string bytes, std::vector<std::size_t> ends) {
        PathList list;
        list.bytes_ = std::move(bytes);
        list.ends_ = std::move(ends);
        return list;
    }

  private:
    std::string bytes_;
    std::vector<std::size_t> ends_;  // end offset of each entry; the next one starts there
};

}  // namespace platform
