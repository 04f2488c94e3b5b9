// A list of texts packed into one buffer: a listing or a snapshot of a million paths costs one
// growing buffer and one offset per entry, never an allocation per entry. The layer also packs
// its own batches this way (sort keys, UTF-16 forms of the texts being sorted).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

template <class Char>
class BasicPathList {
  public:
    using View = std::basic_string_view<Char>;
    using Text = std::basic_string<Char>;

    BasicPathList() = default;

    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    View operator[](std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
        return View(bytes_).substr(begin, ends_[index] - begin);
    }
    // Code units of all entries together.
    std::size_t TextBytes() const { return bytes_.size(); }

    // Cache hints for a walk in an order of no locality: the offsets of an entry first, its text
    // once they have arrived.
    void PrefetchOffsets(std::size_t index) const {
        __builtin_prefetch(ends_.data() + (index == 0 ? 0 : index - 1));
    }
    void PrefetchText(std::size_t index) const {
        const char* text =
            reinterpret_cast<const char*>(bytes_.data() + (index == 0 ? 0 : ends_[index - 1]));
        __builtin_prefetch(text);
        __builtin_prefetch(text + 64);
    }

    void Reserve(std::size_t entries, std::size_t textBytes = 0) {
        ends_.reserve(entries);
        bytes_.reserve(textBytes);
    }
    void Append(View text) {
        bytes_.append(text);
        ends_.push_back(bytes_.size());
    }
    // An entry made of two pieces (folder and name), without a temporary string.
    void Append(View first, View second) {
        bytes_.append(first);
        bytes_.append(second);
        ends_.push_back(bytes_.size());
    }
    // Empties the list and gives its memory back.
    void Clear() {
        Text().swap(bytes_);
        std::vector<std::size_t>().swap(ends_);
    }
    // Empties the list but keeps its memory for the next round of the same size.
    void Reset() {
        bytes_.clear();
        ends_.clear();
    }

    // Takes over a buffer and the end offsets of its entries, as they were found in it (the
    // snapshot file is split where it lies, not copied line by line).
    static BasicPathList Adopt(Text bytes, std::vector<std::size_t> ends) {
        BasicPathList list;
        list.bytes_ = std::move(bytes);
        list.ends_ = std::move(ends);
        return list;
    }

  private:
    Text bytes_;
    std::vector<std::size_t> ends_;  // end offset of each entry; the next one starts there
};

// The programs' paths and texts, in UTF-8.
using PathList = BasicPathList<char>;

}  // namespace platform
