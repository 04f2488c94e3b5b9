// The profile-file rules as text: what a line is, where a section ends, which quotes go, and how
// a write keeps the rest of the file.
#include "profile_text.h"

#include <vector>

#include "base/text_lines.h"
#include "base/unicode.h"

namespace platform::portable {
namespace {

struct ProfileFile {
    base::MarkedEncoding encoding = base::MarkedEncoding::None;
    std::string lineEnd = "\r\n";  // the line end of a new file; an existing file keeps its own
    std::vector<std::string> lines;
};

// What one line of the file is.
struct ProfileLine {
    enum Kind { Other, Section, Entry } kind = Other;
    std::string name;   // section or key name, blanks trimmed
    std::string value;  // entry value, blanks trimmed
};

// The text of the file as UTF-8, and the encoding to write it back in.
std::string DecodeProfile(std::string_view bytes, base::MarkedEncoding& encoding) {
    encoding = base::EncodingByMark(bytes);
    if (std::optional<std::string> text = base::Utf16FileText(bytes))
        return *text;
    return std::string(bytes.substr(base::ByteOrderMark(encoding).size()));
}

std::string EncodeProfile(const std::string& text, base::MarkedEncoding encoding) {
    const std::string mark(base::ByteOrderMark(encoding));
    switch (encoding) {
        case base::MarkedEncoding::Utf16Le:
            return mark + base::Utf8ToUtf16Bytes(text, base::ByteOrder::LittleEndian);
        case base::MarkedEncoding::Utf16Be:
            return mark + base::Utf8ToUtf16Bytes(text, base::ByteOrder::BigEndian);
        case base::MarkedEncoding::Utf8:
        case base::MarkedEncoding::None:
            break;
    }
    return mark + text;
}

ProfileFile ParseProfile(const std::optional<std::string>& fileBytes) {
    ProfileFile file;
    if (!fileBytes)
        return file;
    const std::string bytes = DecodeProfile(*fileBytes, file.encoding);
    const std::size_t firstBreak = bytes.find_first_of("\r\n");
    if (firstBreak != std::string::npos) {
        file.lineEnd = bytes.compare(firstBreak, 2, "\r\n") == 0 ? "\r\n"
                       : bytes[firstBreak] == '\n'               ? "\n"
                                                                 : "\r";
    }
    file.lines = base::SplitLines(bytes);
    return file;
}

ProfileLine ClassifyLine(const std::string& line) {
    ProfileLine result;
    const std::string trimmed = base::Trim(line);
    if (trimmed.empty() || trimmed[0] == ';')
        return result;
    if (trimmed[0] == '[') {
        const std::size_t close = trimmed.find(']');
        result.kind = ProfileLine::Section;
        result.name = base::Trim(
            trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return result;
    }
    const std::size_t equals = trimmed.find('=');
    result.kind = ProfileLine::Entry;
    result.name = base::Trim(trimmed.substr(0, equals));
    if (equals != std::string::npos)
        result.value = base::Trim(trimmed.substr(equals + 1));
    return result;
}

// Index of the first line of the first section of that name, or nullopt.
std::optional<std::size_t> FindSection(const ProfileFile& file, const std::string& section) {
    for (std::size_t i = 0; i < file.lines.size(); ++i) {
        const ProfileLine line = ClassifyLine(file.lines[i]);
        if (line.kind == ProfileLine::Section && SameProfileName(line.name, section))
            return i;
    }
    return std::nullopt;
}

// The lines of the section that starts at sectionLine: (sectionLine, end).
std::size_t SectionEnd(const ProfileFile& file, std::size_t sectionLine) {
    std::size_t end = sectionLine + 1;
    while (end < file.lines.size() && ClassifyLine(file.lines[end]).kind != ProfileLine::Section) {
        ++end;
    }
    return end;
}

std::optional<std::size_t> FindKey(const ProfileFile& file, std::size_t sectionLine,
                                   const std::string& key) {
    const std::size_t end = SectionEnd(file, sectionLine);
    for (std::size_t i = sectionLine + 1; i < end; ++i) {
        const ProfileLine line = ClassifyLine(file.lines[i]);
        if (line.kind == ProfileLine::Entry && SameProfileName(line.name, key))
            return i;
    }
    return std::nullopt;
}

std::string DropEnclosingQuotes(const std::string& value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// At most bufferChars - 1 UTF-16 code units, as the caller's buffer holds them with their NUL.
// A pair whose second half falls beyond the cut is left out whole: half of it is no character.
std::string CutToBuffer(const std::string& text, std::size_t bufferChars) {
    const std::size_t limit = bufferChars == 0 ? 0 : bufferChars - 1;
    std::u16string units = base::Utf8ToUtf16(text);
    if (units.size() <= limit)
        return base::ValidUtf8(text);
    units.resize(limit);
    if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF)
        units.pop_back();
    return base::Utf16ToUtf8(units);
}

}  // namespace

std::string ReadProfileValue(const std::optional<std::string>& fileBytes,
                             const std::string& section, const std::string& key,
                             const std::string& defaultValue, std::size_t bufferChars) {
    const ProfileFile file = ParseProfile(fileBytes);
    if (const auto sectionLine = FindSection(file, section)) {
        if (const auto keyLine = FindKey(file, *sectionLine, key)) {
            return CutToBuffer(DropEnclosingQuotes(ClassifyLine(file.lines[*keyLine]).value),
                               bufferChars);
        }
    }
    // The default loses its trailing blanks, as GetPrivateProfileStringW does with it.
    return CutToBuffer(defaultValue.substr(0, defaultValue.find_last_not_of(' ') + 1), bufferChars);
}

std::string WithProfileValue(const std::optional<std::string>& fileBytes,
                             const std::string& section, const std::string& key,
                             const std::string& value) {
    ProfileFile file = ParseProfile(fileBytes);
    // A value is one line. Writing the rest of a multi-line value would put lines of the caller's
    // text into the file as keys and sections of their own.
    const std::string entry = key + "=" + value.substr(0, value.find_first_of("\r\n"));

    if (const auto sectionLine = FindSection(file, section)) {
        if (const auto keyLine = FindKey(file, *sectionLine, key)) {
            // Keep the key as the file spells it.
            file.lines[*keyLine] =
                ClassifyLine(file.lines[*keyLine]).name + entry.substr(key.size());
        } else {
            std::size_t insertAt = SectionEnd(file, *sectionLine);
            while (insertAt > *sectionLine + 1 && base::Trim(file.lines[insertAt - 1]).empty()) {
                --insertAt;
            }
            file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
        }
    } else {
        if (!file.lines.empty() && !base::Trim(file.lines.back()).empty()) {
            file.lines.emplace_back();
        }
        file.lines.push_back("[" + section + "]");
        file.lines.push_back(entry);
    }

    std::string text;
    for (const std::string& line : file.lines)
        text += line + file.lineEnd;
    return EncodeProfile(text, file.encoding);
}

bool IsUnmarkedUtf8(std::string_view bytes) {
    if (base::EncodingByMark(bytes) != base::MarkedEncoding::None)
        return false;
    bool beyondAscii = false;
    for (std::size_t pos = 0; pos < bytes.size();) {
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        beyondAscii = true;
        const std::size_t start = pos;
        // U+FFFD itself is well-formed; only a replacement for fewer bytes than its own three
        // means a malformed sequence.
        if (base::DecodeUtf8At(bytes, pos) == base::ReplacementCharacter &&
            bytes.substr(start, pos - start) != "\xEF\xBF\xBD") {
            return false;
        }
    }
    return beyondAscii;
}

}  // namespace platform::portable
