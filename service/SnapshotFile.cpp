#include "SnapshotFile.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "InOutError.h"
#include "base/unicode.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

const std::string_view Utf8Bom = base::ByteOrderMark(base::MarkedEncoding::Utf8);

// A file name can hold CR or LF on POSIX, which would split its entry into two lines. Such
// characters are written as a NUL byte followed by 'r' or 'n'. NUL can occur in no path on any
// system, so the escape is unambiguous, and every other entry is stored byte for byte (old
// snapshots, and paths with '%' or '\', read exactly as before).
constexpr char EscapeMark = '\0';

void AppendEscaped(std::string& out, std::string_view entry) {
    if (entry.find_first_of("\r\n") == std::string_view::npos) {
        out.append(entry);
        return;
    }
    for (char c : entry) {
        if (c == '\r' || c == '\n') {
            out += EscapeMark;
            out += c == '\r' ? 'r' : 'n';
        } else {
            out += c;
        }
    }
}

// Moves line to out (at or before line's start in the same buffer), undoing the escapes; returns
// the new end of out. memmove, as out and line may overlap.
char* MoveUnescaped(char* out, const char* line, std::size_t length) {
    if (std::memchr(line, EscapeMark, length) == nullptr) {
        std::memmove(out, line, length);
        return out + length;
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (line[i] == EscapeMark && i + 1 < length && (line[i + 1] == 'r' || line[i + 1] == 'n')) {
            *out++ = line[i + 1] == 'r' ? '\r' : '\n';
            ++i;
        } else {
            *out++ = line[i];
        }
    }
    return out;
}

// The UTF-8 text of the file in bytes, and where it starts there (after a UTF-8 mark, which is
// skipped rather than cut off, to spare moving the whole buffer).
std::size_t MakeUtf8Text(std::string& bytes) {
    if (std::optional<std::string> text = base::Utf16FileText(bytes)) {
        bytes = std::move(*text);
        return 0;
    }
    if (std::string_view(bytes).starts_with(Utf8Bom))
        return Utf8Bom.size();
    bytes = platform::AnsiToUtf8(bytes);
    return 0;
}

template <typename EntryAt>
std::string Encode(std::size_t count, EntryAt entryAt) {
    if (count == 0)
        return {};
    std::size_t size = Utf8Bom.size();
    for (std::size_t i = 0; i < count; ++i)
        size += entryAt(i).size() + 2;
    std::string bytes;
    bytes.reserve(size);  // line breaks in names make it grow a little, once
    bytes.append(Utf8Bom);
    for (std::size_t i = 0; i < count; ++i) {
        AppendEscaped(bytes, entryAt(i));
        bytes += "\r\n";
    }
    return bytes;
}

}  // namespace

platform::PathList DecodeSnapshot(std::string bytes) {
    const std::size_t start = MakeUtf8Text(bytes);
    const std::size_t size = bytes.size();
    char* const text = bytes.data();
    std::vector<std::size_t> ends;
    ends.reserve(static_cast<std::size_t>(std::count(text + start, text + size, '\n')) + 1);

    char* out = text;
    std::size_t read = start;
    // The next LF is remembered: a file with CR line ends alone would otherwise be searched to
    // its end for every line.
    std::size_t nextLf = std::string::npos;
    while (read < size) {
        if (nextLf == std::string::npos || nextLf < read) {
            const void* lf = std::memchr(text + read, '\n', size - read);
            nextLf = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text) : size;
        }
        const void* cr = std::memchr(text + read, '\r', nextLf - read);
        const std::size_t lineEnd =
            cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - text) : nextLf;
        out = MoveUnescaped(out, text + read, lineEnd - read);
        ends.push_back(static_cast<std::size_t>(out - text));
        const bool crLf = lineEnd + 1 < size && text[lineEnd] == '\r' && text[lineEnd + 1] == '\n';
        read = lineEnd + (crLf ? 2 : 1);
    }
    bytes.resize(static_cast<std::size_t>(out - text));
    return platform::PathList::Adopt(std::move(bytes), std::move(ends));
}

std::string EncodeSnapshot(const platform::PathList& entries) {
    return Encode(entries.size(), [&](std::size_t i) { return entries[i]; });
}

std::string EncodeSnapshot(const platform::PathList& entries,
                           const std::vector<std::size_t>& order) {
    return Encode(order.size(), [&](std::size_t i) { return entries[order[i]]; });
}

platform::PathList ReadSnapshot(const std::string& path) {
    return DecodeSnapshot(platform::ReadFileBytes(path));
}

void WriteSnapshot(const std::string& path, const platform::PathList& entries,
                   const std::vector<std::size_t>& order) {
    try {
        platform::WriteFileAtomic(path, EncodeSnapshot(entries, order));
    } catch (const platform::SystemError& error) {
        ThrowCannotWrite(path, error);
    }
}
