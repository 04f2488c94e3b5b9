// The two registry roots as text files in the format of a registry export (reg_file.h), so that
// an administrator can read and edit them and an installer can write them. Key paths and value
// names compare without regard to case. A file holds the sections of its own root; sections of
// another root are kept when the file is rewritten but never read. A key exists when a section
// names it or a key below it, as parent keys exist on Windows.
#include "platform/registry.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>

#include "platform/files.h"
#include "posix_support.h"
#include "reg_file.h"

namespace platform {
namespace {

using posix::FoldCase;
using posix::NormaliseKeyPath;
using posix::RegistryFile;
using posix::Section;
using posix::SectionLine;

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

// nullopt when the file does not exist or cannot be read: the key is then missing.
std::optional<RegistryFile> LoadRootFile(RegistryRoot root) {
    const std::string fileName = RootFileName(root);
    if (!FileExists(fileName))
        return std::nullopt;
    try {
        return posix::ParseRegistryFile(posix::DecodeRegistryFileText(ReadFileBytes(fileName)));
    } catch (const SystemError&) {
        return std::nullopt;
    }
}

void SaveRootFile(RegistryRoot root, const RegistryFile& file) {
    const std::string fileName = RootFileName(root);
    const std::string folder = fileName.substr(0, fileName.find_last_of('/'));
    if (!folder.empty() && !CreateDirectories(folder)) {
        const int code = errno;
        throw RegistryError(RegistryAttempt::SaveRootFile, SystemFacts(code, fileName));
    }
    posix::ReplaceFile(fileName, posix::FormatRegistryFile(file), 0644);
}

bool IsSameKey(const Section& section, RegistryRoot root, const std::string& foldedPath) {
    return section.root == root && FoldCase(section.keyPath) == foldedPath;
}

bool IsAtOrBelow(const Section& section, RegistryRoot root, const std::string& foldedPath) {
    if (section.root != root)
        return false;
    const std::string folded = FoldCase(section.keyPath);
    return foldedPath.empty() || folded == foldedPath ||
           folded.compare(0, foldedPath.size() + 1, foldedPath + "\\") == 0;
}

bool KeyExists(const RegistryFile& file, RegistryRoot root, const std::string& keyPath) {
    const std::string folded = FoldCase(NormaliseKeyPath(keyPath));
    for (const Section& section : file.sections) {
        if (IsAtOrBelow(section, root, folded))
            return true;
    }
    return folded.empty();  // the root itself exists with its file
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
    const std::string folded = FoldCase(NormaliseKeyPath(keyPath));
    std::vector<std::string> foldedSubKeys;
    for (const Section& section : file->sections) {
        if (IsSameKey(section, root, folded)) {
            for (const SectionLine& line : section.lines) {
                if (line.isValue) {
                    impl->valuesByFoldedName[FoldCase(line.name)] = {line.name, line.data};
                }
            }
        } else if (IsAtOrBelow(section, root, folded)) {
            const std::size_t skip = folded.empty() ? 0 : folded.size() + 1;
            const std::string rest = section.keyPath.substr(std::min(skip, section.keyPath.size()));
            const std::string child = rest.substr(0, rest.find('\\'));
            const std::string foldedChild = FoldCase(child);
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
    const auto found = impl_->valuesByFoldedName.find(FoldCase(valueName));
    if (found == impl_->valuesByFoldedName.end())
        return std::nullopt;
    const posix::DecodedValue value = posix::DecodeValue(found->second.second);
    switch (value.kind) {
        case posix::ValueKind::Text:
            return value.text;
        case posix::ValueKind::Deleted:
            return std::nullopt;
        case posix::ValueKind::Other:
            break;
    }
    throw RegistryTypeError(valueName);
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
        const std::string folded = FoldCase(valueName);
        bool replaced = false;
        for (SectionLine& line : section.lines) {
            if (line.isValue && FoldCase(line.name) == folded) {
                line.data = data;
                replaced = true;
            }
        }
        if (!replaced)
            section.lines.push_back(SectionLine{true, valueName, data, ""});
        SaveRootFile(root, file);
    }

    Section& FindOrAddSection(RegistryFile& file) const {
        const std::string folded = FoldCase(keyPath);
        for (Section& section : file.sections) {
            if (IsSameKey(section, root, folded))
                return section;
        }
        file.sections.push_back(posix::NewSection(root, keyPath));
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
        throw RegistryError(RegistryAttempt::WriteLineBreak, SystemFacts(EINVAL, valueName));
    }
    impl_->SetValue(valueName, posix::TextValueData(value));
}

void WritableRegistryKey::WriteDword(const std::string& valueName, unsigned long value) {
    impl_->SetValue(valueName, posix::DwordValueData(value));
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
    const std::string folded = FoldCase(NormaliseKeyPath(keyPath));
    if (folded.empty())
        return;  // never the whole root
    const std::size_t before = file->sections.size();
    std::erase_if(file->sections,
                  [&](const Section& section) { return IsAtOrBelow(section, root, folded); });
    if (file->sections.size() != before)
        SaveRootFile(root, *file);
}

}  // namespace platform
