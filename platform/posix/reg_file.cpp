/*
 * Reads and writes Windows .reg export text. Bytes become UTF-8 text, which is split into
 * sections, each with a root and a normalised key path. A section holds value lines, split into a
 * name and the data exactly as written, and any other lines kept verbatim. Formatting writes the
 * sections back in order under the regedit header. DecodeValue interprets the stored data only
 * when asked, and TextValueData and DwordValueData build data for new values.
 */
#include "reg_file.h"

#include <cstdio>
#include <cstdlib>

#include "base/text_lines.h"
#include "base/unicode.h"
#include "platform/text.h"
#include "posix_support.h"

namespace platform::posix {
namespace {

// The long and short spelling of one root; a header may use either, in any case.
struct RootNames {
    RegistryRoot root;
    const char* longName;
    const char* shortName;
};
constexpr RootNames Roots[] = {
    {RegistryRoot::LocalMachine, "HKEY_LOCAL_MACHINE", "HKLM"},
    {RegistryRoot::CurrentUser, "HKEY_CURRENT_USER", "HKCU"},
};

// Any root other than LocalMachine gets the CurrentUser names.
const RootNames& NamesOf(RegistryRoot root) {
    return root == RegistryRoot::LocalMachine ? Roots[0] : Roots[1];
}

// The text in quotes, with the .reg escapes for backslash and quote.
std::string QuotedText(const std::string& text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.push_back('"');
    for (const char c : text) {
        if (c == '\\' || c == '"')
            quoted.push_back('\\');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

// Reads a quoted text at text[pos] (pos at the opening quote); pos ends after the closing
// quote. nullopt when the closing quote is missing.
std::optional<std::string> ReadQuoted(const std::string& text, std::size_t& pos) {
    std::string result;
    for (std::size_t i = pos + 1; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
            result += text[++i];
        } else if (text[i] == '"') {
            pos = i + 1;
            return result;
        } else {
            result += text[i];
        }
    }
    return std::nullopt;
}

// The header is the text after the leading '[' up to the last ']', or to the end when there is
// none. The root is set only when the part before the first backslash matches a name; otherwise
// section.root keeps its default. For example, "[hklm\Software\\X]" gives keyPath "Software\X".
void ParseSectionHeader(const std::string& line, Section& section) {
    const std::size_t close = line.rfind(']');
    section.header = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    const std::size_t slash = section.header.find('\\');
    const std::string rootName = FoldCase(section.header.substr(0, slash));
    for (const RootNames& names : Roots) {
        if (rootName == FoldCase(names.longName) || rootName == FoldCase(names.shortName)) {
            section.root = names.root;
        }
    }
    section.keyPath =
        slash == std::string::npos ? "" : NormaliseKeyPath(section.header.substr(slash));
}

std::optional<SectionLine> ParseValueLine(const std::string& line) {
    SectionLine value;
    value.isValue = true;
    std::size_t pos = 0;
    // The line is never empty here, because the parser skips empty trimmed lines. '@' marks the
    // default value, which keeps an empty name.
    if (line[0] == '@') {
        pos = 1;
    } else if (line[0] == '"') {
        const auto name = ReadQuoted(line, pos);
        if (!name)
            return std::nullopt;
        value.name = *name;
    } else {
        return std::nullopt;
    }
    // Spaces around '=' are dropped, so "Name" = dword:1 gives data "dword:1".
    const std::string rest = base::Trim(line.substr(pos));
    if (rest.empty() || rest[0] != '=')
        return std::nullopt;
    value.data = base::Trim(rest.substr(1));
    return value;
}

// Reads a comma list such as "41,00,42". Empty items are skipped, so a trailing comma is harmless.
// A single item that is not all hex, or is above FF, rejects the whole list.
std::optional<std::string> DecodeHexBytes(const std::string& list) {
    std::string bytes;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string item = base::Trim(list.substr(start, end - start));
        if (!item.empty()) {
            char* parsedEnd = nullptr;
            const unsigned long byte = std::strtoul(item.c_str(), &parsedEnd, 16);
            if (*parsedEnd != '\0' || byte > 0xFF)
                return std::nullopt;
            bytes += static_cast<char>(byte);
        }
        start = end + 1;
    }
    return bytes;
}

}  // namespace

// Empty parts are dropped, so leading, trailing and doubled backslashes vanish: "\A\\B\" gives
// "A\B". The <= lets the part after the last backslash be taken; start then passes the end.
std::string NormaliseKeyPath(const std::string& path) {
    std::string result;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start) {
            if (!result.empty())
                result += '\\';
            result += path.substr(start, end - start);
        }
        start = end + 1;
    }
    return result;
}

std::string DecodeRegistryFileText(std::string bytes) {
    // regedit writes UTF-16LE; no other UTF-16 is read.
    if (base::EncodingByMark(bytes) == base::MarkedEncoding::Utf16Le) {
        return base::Utf16BytesToUtf8(
            std::string_view(bytes).substr(
                base::ByteOrderMark(base::MarkedEncoding::Utf16Le).size()),
            base::ByteOrder::LittleEndian);
    }
    if (base::EncodingByMark(bytes) == base::MarkedEncoding::Utf8)
        bytes.erase(0, base::ByteOrderMark(base::MarkedEncoding::Utf8).size());
    return AnsiToUtf8(bytes);
}

RegistryFile ParseRegistryFile(const std::string& text) {
    RegistryFile file;
    const std::vector<std::string> lines = base::SplitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = base::Trim(lines[i]);
        if (line.empty())
            continue;
        if (line[0] == '[') {
            Section section;
            ParseSectionHeader(line, section);
            file.sections.push_back(std::move(section));
            continue;
        }
        // Lines before the first section are skipped.
        if (file.sections.empty())
            continue;  // the header line, or stray text before a section
        // Long binary values go on over several lines, each but the last ending with '\'.
        while (line.back() == '\\' && line.find("=hex") != std::string::npos &&
               i + 1 < lines.size()) {
            line.pop_back();
            line += base::Trim(lines[++i]);
        }
        if (auto value = ParseValueLine(line)) {
            file.sections.back().lines.push_back(std::move(*value));
        } else {
            // Comments and malformed lines are kept as raw text, so formatting writes them back
            // unchanged.
            file.sections.back().lines.push_back(SectionLine{false, "", "", line});
        }
    }
    return file;
}

std::string FormatRegistryFile(const RegistryFile& file) {
    std::string text = "Windows Registry Editor Version 5.00\n";
    for (const Section& section : file.sections) {
        text += "\n[" + section.header + "]\n";
        for (const SectionLine& line : section.lines) {
            if (!line.isValue) {
                text += line.raw + "\n";
            } else {
                // Value lines are rebuilt from name and data: an empty name becomes '@' and
                // spacing around '=' is normalised. A value joined from continuation lines is
                // written as one line.
                text += (line.name.empty() ? std::string("@") : QuotedText(line.name)) + "=" +
                        line.data + "\n";
            }
        }
    }
    return text;
}

Section NewSection(RegistryRoot root, const std::string& keyPath) {
    Section section;
    // New headers always use the long root name.
    section.header = std::string(NamesOf(root).longName) + "\\" + keyPath;
    section.root = root;
    section.keyPath = keyPath;
    return section;
}

std::string TextValueData(const std::string& text) {
    return QuotedText(text);
}

std::string DwordValueData(unsigned long value) {
    char data[32];
    // Only the low 32 bits are kept, as eight lowercase hex digits: 255 gives "dword:000000ff".
    std::snprintf(data, sizeof data, "dword:%08lx", value & 0xFFFFFFFFul);
    return data;
}

// Any other data, such as dword or plain hex, or a malformed quote or hex list, leaves kind at its
// default.
DecodedValue DecodeValue(const std::string& data) {
    DecodedValue value;
    if (data == "-") {
        value.kind = ValueKind::Deleted;
    } else if (!data.empty() && data[0] == '"') {
        std::size_t pos = 0;
        if (auto text = ReadQuoted(data, pos)) {
            value.kind = ValueKind::Text;
            value.text = *text;
        }
    } else if (FoldCase(data.substr(0, 7)) == "hex(2):") {
        // An expandable string: UTF-16LE bytes with a closing NUL.
        if (const auto bytes = DecodeHexBytes(data.substr(7))) {
            std::u16string units = base::Utf16Units(*bytes, base::ByteOrder::LittleEndian);
            // Every trailing NUL is removed, not just the one that closes the string.
            while (!units.empty() && units.back() == u'\0')
                units.pop_back();
            value.kind = ValueKind::Text;
            value.text = base::Utf16ToUtf8(units);
        }
    }
    return value;
}

}  // namespace platform::posix
