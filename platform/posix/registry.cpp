// The two registry roots as text files in the format of a registry export (.reg), so that an
// administrator can read and edit them and an installer can write them:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Vendor\Product]
//   "InstallDir"="/opt/product"
//   "Count"=dword:0000000a
//
// Key paths and value names compare without regard to case. A file holds the sections of its own
// root; sections of another root are kept when the file is rewritten but never read. A key exists
// when a section names it or a key below it, as parent keys exist on Windows.
#include "platform/registry.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "base/text_lines.h"
#include "base/unicode.h"
#include "platform/files.h"
#include "platform/text.h"
#include "posix_support.h"

namespace platform {
namespace {

struct RootNames {
    RegistryRoot root;
    const char* longName;
    const char* shortName;
};
constexpr RootNames Roots[] = {
    {RegistryRoot::LocalMachine, "HKEY_LOCAL_MACHINE", "HKLM"},
    {RegistryRoot::CurrentUser, "HKEY_CURRENT_USER", "HKCU"},
};

const RootNames& NamesOf(RegistryRoot root) {
    return root == RegistryRoot::LocalMachine ? Roots[0] : Roots[1];
}

RegistryRootFiles rootFiles;

std::string RootFileName(RegistryRoot root) {
    const bool machine = root == RegistryRoot::LocalMachine;
    const std::string& variable =
        machine ? rootFiles.localMachineVariable : rootFiles.currentUserVariable;
    const char* configured = variable.empty() ? nullptr : std::getenv(variable.c_str());
    if (configured && *configured)
        return configured;
    if (machine)
        return rootFiles.localMachineDefault;
    if (rootFiles.currentUserDefaultBelowHome.empty())
        return std::string();
    const char* home = std::getenv("HOME");
    std::string homeFolder = home && *home ? home : "";
    if (homeFolder.empty()) {
        if (const passwd* user = getpwuid(getuid()))
            homeFolder = user->pw_dir;
    }
    return homeFolder + "/" + rootFiles.currentUserDefaultBelowHome;
}

// "A\\\\B\\" -> "A\\B": no empty components, so that spellings with doubled or trailing
// backslashes name the same key.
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

// One line of a section: a value, or any other line (comment) kept as it stands.
struct SectionLine {
    bool isValue = false;
    std::string name;  // value name ("" for the default value "@")
    std::string data;  // the text right of '=', continuation lines joined
    std::string raw;
};

struct Section {
    std::string header;  // the text between the brackets, as the file spells it
    std::optional<RegistryRoot> root;
    std::string keyPath;  // normalised, without the root
    std::vector<SectionLine> lines;
};

struct RegistryFile {
    std::vector<Section> sections;
};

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

void ParseSectionHeader(const std::string& line, Section& section) {
    const std::size_t close = line.rfind(']');
    section.header = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    const std::size_t slash = section.header.find('\\');
    const std::string rootName = posix::FoldCase(section.header.substr(0, slash));
    for (const RootNames& names : Roots) {
        if (rootName == posix::FoldCase(names.longName) ||
            rootName == posix::FoldCase(names.shortName)) {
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
    const std::string rest = base::Trim(line.substr(pos));
    if (rest.empty() || rest[0] != '=')
        return std::nullopt;
    value.data = base::Trim(rest.substr(1));
    return value;
}

std::string DecodeFileText(std::string bytes) {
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
            file.sections.back().lines.push_back(SectionLine{false, "", "", line});
        }
    }
    return file;
}

// nullopt when the file does not exist or cannot be read: the key is then missing.
std::optional<RegistryFile> LoadRootFile(RegistryRoot root) {
    const std::string fileName = RootFileName(root);
    if (!FileExists(fileName))
        return std::nullopt;
    try {
        return ParseRegistryFile(DecodeFileText(ReadFileBytes(fileName)));
    } catch (const SystemError&) {
        return std::nullopt;
    }
}

void SaveRootFile(RegistryRoot root, const RegistryFile& file) {
    std::string text = "Windows Registry Editor Version 5.00\n";
    for (const Section& section : file.sections) {
        text += "\n[" + section.header + "]\n";
        for (const SectionLine& line : section.lines) {
            if (!line.isValue) {
                text += line.raw + "\n";
            } else {
                text += (line.name.empty() ? std::string("@") : QuotedText(line.name)) + "=" +
                        line.data + "\n";
            }
        }
    }
    const std::string fileName = RootFileName(root);
    const std::string folder = fileName.substr(0, fileName.find_last_of('/'));
    if (!folder.empty() && !CreateDirectories(folder)) {
        throw SystemError("Registrierungsdatei " + fileName + ": " + SystemErrorText(errno), errno);
    }
    posix::ReplaceFile(fileName, text, 0644);
}

bool IsSameKey(const Section& section, RegistryRoot root, const std::string& foldedPath) {
    return section.root == root && posix::FoldCase(section.keyPath) == foldedPath;
}

bool IsAtOrBelow(const Section& section, RegistryRoot root, const std::string& foldedPath) {
    if (section.root != root)
        return false;
    const std::string folded = posix::FoldCase(section.keyPath);
    return foldedPath.empty() || folded == foldedPath ||
           folded.compare(0, foldedPath.size() + 1, foldedPath + "\\") == 0;
}

bool KeyExists(const RegistryFile& file, RegistryRoot root, const std::string& keyPath) {
    const std::string folded = posix::FoldCase(NormaliseKeyPath(keyPath));
    for (const Section& section : file.sections) {
        if (IsAtOrBelow(section, root, folded))
            return true;
    }
    return folded.empty();  // the root itself exists with its file
}

enum class ValueKind { Text, Other, Deleted };

struct DecodedValue {
    ValueKind kind = ValueKind::Other;
    std::string text;
};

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
    } else if (posix::FoldCase(data.substr(0, 7)) == "hex(2):") {
        // An expandable string: UTF-16LE bytes with a closing NUL.
        if (const auto bytes = DecodeHexBytes(data.substr(7))) {
            std::u16string units = base::Utf16Units(*bytes, base::ByteOrder::LittleEndian);
            while (!units.empty() && units.back() == u'\0')
                units.pop_back();
            value.kind = ValueKind::Text;
            value.text = base::Utf16ToUtf8(units);
        }
    }
    return value;
}

std::string TypeErrorText(const std::string& valueName) {
    return "Ungültiger Datentyp für '" + valueName + "'";
}

}  // namespace

// ---------------------------------------------------------------------------------------------

struct RegistryKey::Impl {
    // The values of the key as the file held them when the key was opened (later sections of the
    // same key override earlier ones), and the direct sub-keys.
    std::map<std::string, std::pair<std::string, std::string>> valuesByFoldedName;  // name, data
    std::vector<std::string> subKeys;
};

std::optional<RegistryKey> RegistryKey::Open(RegistryRoot root, const std::string& keyPath) {
    const auto file = LoadRootFile(root);
    if (!file || !KeyExists(*file, root, keyPath))
        return std::nullopt;
    auto impl = std::make_unique<Impl>();
    const std::string folded = posix::FoldCase(NormaliseKeyPath(keyPath));
    std::vector<std::string> foldedSubKeys;
    for (const Section& section : file->sections) {
        if (IsSameKey(section, root, folded)) {
            for (const SectionLine& line : section.lines) {
                if (line.isValue) {
                    impl->valuesByFoldedName[posix::FoldCase(line.name)] = {line.name, line.data};
                }
            }
        } else if (IsAtOrBelow(section, root, folded)) {
            const std::size_t skip = folded.empty() ? 0 : folded.size() + 1;
            const std::string rest = section.keyPath.substr(std::min(skip, section.keyPath.size()));
            const std::string child = rest.substr(0, rest.find('\\'));
            const std::string foldedChild = posix::FoldCase(child);
            bool known = false;
            for (const std::string& name : foldedSubKeys)
                known = known || name == foldedChild;
            if (!known && !child.empty()) {
                foldedSubKeys.push_back(foldedChild);
                impl->subKeys.push_back(child);
            }
        }
    }
    return RegistryKey(std::move(impl));
}

RegistryKey::RegistryKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
RegistryKey::RegistryKey(RegistryKey&&) noexcept = default;
RegistryKey& RegistryKey::operator=(RegistryKey&&) noexcept = default;
RegistryKey::~RegistryKey() = default;

std::optional<std::string> RegistryKey::ReadString(const std::string& valueName) const {
    const auto found = impl_->valuesByFoldedName.find(posix::FoldCase(valueName));
    if (found == impl_->valuesByFoldedName.end())
        return std::nullopt;
    const DecodedValue value = DecodeValue(found->second.second);
    switch (value.kind) {
        case ValueKind::Text:
            return value.text;
        case ValueKind::Deleted:
            return std::nullopt;
        case ValueKind::Other:
            break;
    }
    throw RegistryTypeError(TypeErrorText(valueName));
}

std::vector<std::string> RegistryKey::SubKeyNames() const {
    return impl_->subKeys;
}

// ---------------------------------------------------------------------------------------------

struct WritableRegistryKey::Impl {
    RegistryRoot root;
    std::string keyPath;  // normalised

    // Every write reads the file afresh and writes it back whole, so that writes of two keys, or
    // of another program, in between are kept.
    void SetValue(const std::string& valueName, const std::string& data) const {
        RegistryFile file = LoadRootFile(root).value_or(RegistryFile{});
        Section& section = FindOrAddSection(file);
        const std::string folded = posix::FoldCase(valueName);
        bool replaced = false;
        for (SectionLine& line : section.lines) {
            if (line.isValue && posix::FoldCase(line.name) == folded) {
                line.data = data;
                replaced = true;
            }
        }
        if (!replaced)
            section.lines.push_back(SectionLine{true, valueName, data, ""});
        SaveRootFile(root, file);
    }

    Section& FindOrAddSection(RegistryFile& file) const {
        const std::string folded = posix::FoldCase(keyPath);
        for (Section& section : file.sections) {
            if (IsSameKey(section, root, folded))
                return section;
        }
        Section section;
        section.header = std::string(NamesOf(root).longName) + "\\" + keyPath;
        section.root = root;
        section.keyPath = keyPath;
        file.sections.push_back(std::move(section));
        return file.sections.back();
    }
};

std::optional<WritableRegistryKey> WritableRegistryKey::OpenExisting(RegistryRoot root,
                                                                     const std::string& keyPath) {
    if (!RegistryKeyExists(root, keyPath))
        return std::nullopt;
    return WritableRegistryKey(std::make_unique<Impl>(Impl{root, NormaliseKeyPath(keyPath)}));
}

WritableRegistryKey WritableRegistryKey::OpenOrCreate(RegistryRoot root,
                                                      const std::string& keyPath) {
    auto impl = std::make_unique<Impl>(Impl{root, NormaliseKeyPath(keyPath)});
    RegistryFile file = LoadRootFile(root).value_or(RegistryFile{});
    const std::size_t sectionsBefore = file.sections.size();
    impl->FindOrAddSection(file);
    if (file.sections.size() != sectionsBefore || !FileExists(RootFileName(root))) {
        SaveRootFile(root, file);
    }
    return WritableRegistryKey(std::move(impl));
}

WritableRegistryKey::WritableRegistryKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WritableRegistryKey::WritableRegistryKey(WritableRegistryKey&&) noexcept = default;
WritableRegistryKey::~WritableRegistryKey() = default;

void WritableRegistryKey::WriteString(const std::string& valueName, const std::string& value) {
    // A line break would end the value's line in the file and turn the rest into lines of their
    // own.
    if (value.find_first_of("\r\n") != std::string::npos) {
        throw SystemError("Registrierungswert '" + valueName + "': " + SystemErrorText(EINVAL),
                          EINVAL);
    }
    impl_->SetValue(valueName, QuotedText(value));
}

void WritableRegistryKey::WriteDword(const std::string& valueName, unsigned long value) {
    char data[32];
    std::snprintf(data, sizeof data, "dword:%08lx", value & 0xFFFFFFFFul);
    impl_->SetValue(valueName, data);
}

void SetRegistryRootFiles(const RegistryRootFiles& files) {
    rootFiles = files;
}

std::optional<std::string> RegistryRootFile(RegistryRoot root) {
    return RootFileName(root);
}

bool RegistryKeyExists(RegistryRoot root, const std::string& keyPath) {
    const auto file = LoadRootFile(root);
    return file && KeyExists(*file, root, keyPath);
}

void DeleteRegistryTree(RegistryRoot root, const std::string& keyPath) {
    auto file = LoadRootFile(root);
    if (!file)
        return;
    const std::string folded = posix::FoldCase(NormaliseKeyPath(keyPath));
    if (folded.empty())
        return;  // never the whole root
    const std::size_t before = file->sections.size();
    std::erase_if(file->sections,
                  [&](const Section& section) { return IsAtOrBelow(section, root, folded); });
    if (file->sections.size() != before)
        SaveRootFile(root, *file);
}

}  // namespace platform
