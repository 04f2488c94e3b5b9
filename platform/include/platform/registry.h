// Read access to the two registry roots the programs use.
// Win32: RegOpenKeyExW(KEY_READ | KEY_WOW64_32KEY). POSIX: .reg-format text files, named by the
// program through SetRegistryRootFiles.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

enum class RegistryRoot { LocalMachine, CurrentUser };

// What a registry call attempted when it failed. The subject of the facts is named beside each.
enum class RegistryAttempt {
    OpenKey,         // the key with its root, "HKEY_LOCAL_MACHINE\\SOFTWARE\\..."
    CreateKey,       // the key with its root
    DeleteKey,       // the key with its root
    ReadValue,       // the value's name
    ReadText,        // the value's name: it holds no text (RegistryTypeError)
    ListSubKeys,     // no subject
    WriteValue,      // the value's name; the one detail: the key with its root
    WriteLineBreak,  // POSIX: the value's name: a text with a line break, which the file
                     // cannot hold
    SaveRootFile,    // POSIX: the file that stands for a root (its folder could not be made)
};

// A registry call the system refused: Attempt() and the facts, with the system's code and text.
class RegistryError : public SystemError {
  public:
    RegistryError(RegistryAttempt attempt, Facts facts);
    RegistryAttempt Attempt() const { return attempt_; }

  private:
    RegistryAttempt attempt_;
};

// A value exists but is not a text value (REG_SZ / REG_EXPAND_SZ): RegistryAttempt::ReadText
// with the value's name as the subject.
class RegistryTypeError : public Failure {
  public:
    explicit RegistryTypeError(const std::string& valueName);
};

class RegistryKey {
  public:
    // Opens an existing key for reading; nullopt when it does not exist or cannot be read.
    // keyPath is relative to the root, without a leading backslash, e.g. "SOFTWARE\\Vendor\\X".
    static std::optional<RegistryKey> Open(RegistryRoot root, const std::string& keyPath);

    RegistryKey(RegistryKey&&) noexcept;
    RegistryKey& operator=(RegistryKey&&) noexcept;
    ~RegistryKey();

    // Text value as stored (no expansion); nullopt when the value is missing.
    // Throws RegistryTypeError when the value has another type.
    std::optional<std::string> ReadString(const std::string& valueName) const;

    // Names of the direct sub-keys, in the order the store lists them.
    std::vector<std::string> SubKeyNames() const;

    struct Impl;

  private:
    explicit RegistryKey(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Write access for the service's install handlers (KEY_READ | KEY_WRITE). Every failure throws
// RegistryError.
class WritableRegistryKey {
  public:
    // Opens an existing key; nullopt when it does not exist.
    static std::optional<WritableRegistryKey> OpenExisting(RegistryRoot root,
                                                           const std::string& keyPath);
    // Opens the key, creating it and missing parents.
    static WritableRegistryKey OpenOrCreate(RegistryRoot root, const std::string& keyPath);

    WritableRegistryKey(WritableRegistryKey&&) noexcept;
    ~WritableRegistryKey();

    void WriteString(const std::string& valueName, const std::string& value);
    void WriteDword(const std::string& valueName, unsigned long value);

    struct Impl;

  private:
    explicit WritableRegistryKey(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// POSIX: the files that stand for the two roots. Each is the value of its environment variable
// when that is set and not empty, otherwise its default; the current user's default is below the
// home folder. The program names them (the platform layer knows no product's paths) before its
// first registry call; until then a root has no file. Win32 keeps the registry itself.
struct RegistryRootFiles {
    std::string localMachineVariable;
    std::string localMachineDefault;
    std::string currentUserVariable;
    std::string currentUserDefaultBelowHome;
};
void SetRegistryRootFiles(const RegistryRootFiles& files);

bool RegistryKeyExists(RegistryRoot root, const std::string& keyPath);
// The file that stands for the root on POSIX, for messages that tell an administrator where a
// missing key was looked for; nullopt on Win32, where the root is the registry itself.
std::optional<std::string> RegistryRootFile(RegistryRoot root);
// Deletes the key with everything below it; throws RegistryError when it exists but cannot go.
void DeleteRegistryTree(RegistryRoot root, const std::string& keyPath);

}  // namespace platform
