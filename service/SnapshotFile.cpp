#include "SnapshotFile.h"

#include <string_view>

#include "platform/files.h"
#include "platform/text.h"

namespace {

const std::string_view Utf8Bom = "\xEF\xBB\xBF";
const std::string_view Utf16LeBom = "\xFF\xFE";
const std::string_view Utf16BeBom = "\xFE\xFF";

// A file name can hold CR or LF on POSIX, which would split its entry into two lines. Such
// characters are written as a NUL byte followed by 'r' or 'n'. NUL can occur in no path on any
// system, so the escape is unambiguous, and every other entry is stored byte for byte (old
// snapshots, and paths with '%' or '\', read exactly as before).
constexpr char EscapeMark = '\0';

std::string EscapeEntry(const std::string& entry) {
    std::string out;
    out.reserve(entry.size());
    for (char c : entry) {
        if (c == '\r' || c == '\n') {
            out += EscapeMark;
            out += c == '\r' ? 'r' : 'n';
        } else {
            out += c;
        }
    }
    return out;
}

std::string UnescapeEntry(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == EscapeMark && i + 1 < line.size() &&
            (line[i + 1] == 'r' || line[i + 1] == 'n')) {
            out += line[i + 1] == 'r' ? '\r' : '\n';
            ++i;
        } else {
            out += line[i];
        }
    }
    return out;
}

std::string Utf16BytesToUtf8(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // A dangling odd byte at the end cannot form a code unit and is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        auto first = static_cast<unsigned char>(bytes[i]);
        auto second = static_cast<unsigned char>(bytes[i + 1]);
        units += static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    return platform::Utf16ToUtf8(units);
}

std::string TextOfSnapshot(std::string_view bytes) {
    if (bytes.starts_with(Utf8Bom)) {
        return std::string(bytes.substr(Utf8Bom.size()));
    }
    if (bytes.starts_with(Utf16LeBom)) {
        return Utf16BytesToUtf8(bytes.substr(Utf16LeBom.size()), false);
    }
    if (bytes.starts_with(Utf16BeBom)) {
        return Utf16BytesToUtf8(bytes.substr(Utf16BeBom.size()), true);
    }
    return platform::AnsiToUtf8(std::string(bytes));
}

}  // namespace

std::vector<std::string> DecodeSnapshot(const std::string& bytes) {
    const std::string text = TextOfSnapshot(bytes);
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            entries.push_back(UnescapeEntry(std::string_view(text).substr(start)));
            break;
        }
        entries.push_back(UnescapeEntry(std::string_view(text).substr(start, end - start)));
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return entries;
}

std::string EncodeSnapshot(const std::vector<std::string>& entries) {
    if (entries.empty()) {
        return {};
    }
    std::string bytes(Utf8Bom);
    for (const std::string& entry : entries) {
        bytes += EscapeEntry(entry);
        bytes += "\r\n";
    }
    return bytes;
}

std::vector<std::string> ReadSnapshot(const std::string& path) {
    return DecodeSnapshot(platform::ReadFileBytes(path));
}

void WriteSnapshot(const std::string& path, const std::vector<std::string>& entries) {
    platform::WriteFileAtomic(path, EncodeSnapshot(entries));
}
