/*
 * Reads the installation key into the process-wide paths and scramble key, and checks that the
 * installation is complete. ReadInstallPaths keeps the previous values when the key is absent.
 * CheckInstallation calls it first, then turns an absent or unreadable key, an empty required
 * value or a bad settings file into an InOutError.
 */
#include "InstallPaths.h"

#include "FilePaths.h"
#include "InOutError.h"
#include "PasswordScrambling.h"
#include "SettingsFile.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "texts/failure_words.h"
#include "texts/file_words.h"

std::string IniFileName;
std::string LogFileName;
std::string DatabaseFileName;

const char* const InstallKeyPath = "SOFTWARE\\brevon\\Quarvis Service for Antivirus";

namespace {

// The values without which the service would work with files it was not meant to: the settings
// and the log in the root folder, no snapshot at all.
constexpr const char* RequiredInstallValues[] = {"InstallDir", "LogDir", "Database"};

std::string InstallKeyName() {
    return std::string("HKEY_LOCAL_MACHINE\\") + InstallKeyPath;
}

// A path that depended on the current folder would put the settings, the log or the snapshot
// wherever the program happened to be started.
std::string AbsoluteInstallPath(const platform::RegistryKey& key, const char* valueName) {
    // A missing value reads as empty and passes here; only CheckInstallation rejects it.
    const std::string value = key.ReadString(valueName).value_or("");
    if (!value.empty() && !platform::IsAbsolutePath(value)) {
        throw InOutError(
            Say(FileWords::InstallValueNotAbsolute, valueName, InstallKeyName(), value));
    }
    return value;
}

}  // namespace

void ReadInstallPaths() {
    const auto key =
        platform::RegistryKey::Open(platform::RegistryRoot::LocalMachine, InstallKeyPath);
    // Without the key the globals keep what they held, which is empty at program start.
    if (!key)
        return;
    // An empty InstallDir still gets a separator, giving a settings file right below the root
    // folder.
    const std::string iniFileName =
        WithTrailingSeparator(AbsoluteInstallPath(*key, "InstallDir")) + "ServiceQuarvis.ini";
    const std::string logFileName =
        WithTrailingSeparator(AbsoluteInstallPath(*key, "LogDir")) + "ServiceQuarvis.log";
    const std::string databaseFileName = AbsoluteInstallPath(*key, "Database");
    const auto scrambleKey = key->ReadString("ScrambleKey");
    const std::uint8_t newScrambleKey =
        scrambleKey && !scrambleKey->empty() ? ScrambleKeyFromText(*scrambleKey) : BuildScrambleKey;
    // Every value is computed before any global changes, so a throw above leaves the previous set
    // intact.
    IniFileName = iniFileName;
    LogFileName = logFileName;
    DatabaseFileName = databaseFileName;
    ScrambleKey = newScrambleKey;
}

void CheckInstallation() {
    ReadInstallPaths();
    // The key is opened again because ReadInstallPaths does not report whether it found it.
    const auto key =
        platform::RegistryKey::Open(platform::RegistryRoot::LocalMachine, InstallKeyPath);
    if (!key) {
        const auto file = platform::RegistryRootFile(platform::RegistryRoot::LocalMachine);
        try {
            // A registry file that exists but cannot be read is reported as unreadable, not as a
            // missing key.
            if (file)
                ThrowIfPresentButUnreadable(*file);
        } catch (const platform::SystemError& error) {
            throw InOutError(
                Say(FileWords::InstallKeyUnreadable, InstallKeyName(), SayFailure(error)),
                error.Code());
        }
        throw InOutError(file ? Say(FileWords::InstallKeyNotFoundInFile, InstallKeyName(), *file)
                              : Say(FileWords::InstallKeyNotFound, InstallKeyName()));
    }
    for (const char* name : RequiredInstallValues) {
        if (key->ReadString(name).value_or("").empty()) {
            throw InOutError(Say(FileWords::InstallValueMissing, name, InstallKeyName()));
        }
    }
    CheckSettingsFile();
}
