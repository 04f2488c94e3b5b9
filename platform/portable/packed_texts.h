// Texts of one kind packed into one buffer, for the layer's own bookkeeping (not part of the
// platform API): a listing level, a batch of sort keys or of converted names costs one growing
// buffer and one offset per entry, and cleared it keeps its memory for the next round.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::portable {

template <class Char>
class PackedTexts {
  public:
    using View = std::basic_string_view<Char>;

    std::size_t size() const { return ends_.size(); }
    View operator[](std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
        return View(texts_).substr(begin, ends_[index] - begin);
    }

    void Reserve(std::size_t entries) { ends_.reserve(entries); }
    void Append(View text) {
        texts_.append(text);
        ends_.push_back(texts_.size());
    }
    void Clear() {
        texts_.clear();
        ends_.clear();
    }

  private:
    std::basic_string<Char> texts_;
    std::vector<std::size_t> ends_;  // end offset of each entry; the next one starts there
};

}  // namespace platform::portable
