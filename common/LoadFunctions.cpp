#include "LoadFunctions.h"

#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "ServiceActionPhases.h"
#include "platform/clock.h"
#include "platform/file_listing.h"
#include "platform/files.h"
#include "platform/printable.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/service_control.h"
#include "platform/text.h"

std::string IniFileName;
std::string LogFileName;
std::string DatabaseFileName;
bool DebugEnabled = false;
std::uint8_t ScrambleKey = QUARVIS_SCRAMBLE_KEY;

const std::array<const char*, 3> LogTags = {"[Fail]", "[O.K.]", "[LOG-MESSAGE]"};
const char* const InstallKeyPath = "SOFTWARE\\brevon\\Quarvis Service for Antivirus";

namespace {

constexpr std::size_t IniBufferChars = 2048;
constexpr const char* PasswordKey = "Password";

// Access rights asked of the service control manager.
constexpr std::uint32_t ManagerConnectAccess = 0x0001;
constexpr std::uint32_t ServiceQueryStatusAccess = 0x0004;
constexpr std::uint32_t ServiceAllAccess = 0x000F003F;

bool IsPathSeparator(char c) {
    return c == platform::PathSeparator || c == '/';
}

bool IsPasswordKey(const std::string& key) {
    return platform::ToUpper(key) == platform::ToUpper(PasswordKey);
}

std::string WithTrailingSeparator(std::string folder) {
    if (folder.empty() || !IsPathSeparator(folder.back()))
        folder += platform::PathSeparator;
    return folder;
}

// Creates the folder part of fileName with its parents. A folder that cannot be created is
// left to the file access that follows; only a name without any folder (the paths before the
// installation key was found) is an error here. A name right below the root folder, as a missing
// folder value in the installation key gives, has nothing to create.
void CreateFolderPart(const std::string& fileName) {
    std::size_t end = fileName.size();
    while (end > 0 && !IsPathSeparator(fileName[end - 1]))
        --end;
    if (end == 0)
        throw InOutError("Verzeichnis kann nicht erstellt werden");
    const std::string folder = fileName.substr(0, end - 1);
    // A folder that a sandbox keeps read-only is said so here; the write that follows would only
    // report the missing folder.
    if (!folder.empty() && !platform::CreateDirectories(folder) &&
        platform::IsReadOnlyFileSystemError(errno)) {
        const int code = errno;
        throw InOutError("Verzeichnis kann nicht erstellt werden: " + folder + ": " +
                             platform::SystemErrorText(code),
                         code);
    }
}

std::uint8_t ParseScrambleKey(const std::string& text) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    const std::string allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
    if (digits.empty() || digits.size() > 3 ||
        digits.find_first_not_of(allowed) != std::string::npos) {
        throw std::runtime_error("Ungültiger Wert für 'ScrambleKey': " + text);
    }
    const unsigned long value = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
    if (value > 0xFF)
        throw std::runtime_error("Ungültiger Wert für 'ScrambleKey': " + text);
    return static_cast<std::uint8_t>(value);
}

std::string InstallKeyName() {
    return std::string("HKEY_LOCAL_MACHINE\\") + InstallKeyPath;
}

// A path that depended on the current folder would put the settings, the log or the snapshot
// wherever the program happened to be started.
std::string AbsoluteInstallPath(const platform::RegistryKey& key, const char* valueName) {
    const std::string value = key.ReadString(valueName).value_or("");
    if (!value.empty() && !platform::IsAbsolutePath(value)) {
        throw InOutError(std::string("Ung\xC3\xBCltiger Wert f\xC3\xBCr '") + valueName +
                         "' im Installationsschl\xC3\xBCssel " + InstallKeyName() + ": '" + value +
                         "' ist kein vollst\xC3\xA4ndiger Pfad");
    }
    return value;
}

std::string SettingsLine(const char* operation, const std::string& fileName,
                         const std::string& section, const std::string& key,
                         const std::string& value) {
    // The debug log never shows a password.
    return std::string("Internal | ") + operation + ": " + fileName + " - " + section + " - " +
           key + " - " + (IsPasswordKey(key) ? std::string() : value);
}

}  // namespace

void ReadInstallPaths() {
    const auto key =
        platform::RegistryKey::Open(platform::RegistryRoot::LocalMachine, InstallKeyPath);
    if (!key)
        return;
    const std::string iniFileName =
        WithTrailingSeparator(AbsoluteInstallPath(*key, "InstallDir")) + "ServiceQuarvis.ini";
    const std::string logFileName =
        WithTrailingSeparator(AbsoluteInstallPath(*key, "LogDir")) + "ServiceQuarvis.log";
    const std::string databaseFileName = AbsoluteInstallPath(*key, "Database");
    const auto scrambleKey = key->ReadString("ScrambleKey");
    const std::uint8_t newScrambleKey = scrambleKey && !scrambleKey->empty()
                                            ? ParseScrambleKey(*scrambleKey)
                                            : std::uint8_t{QUARVIS_SCRAMBLE_KEY};
    IniFileName = iniFileName;
    LogFileName = logFileName;
    DatabaseFileName = databaseFileName;
    ScrambleKey = newScrambleKey;
}

namespace {

// The values without which the service would work with files it was not meant to: the settings
// and the log in the root folder, no snapshot at all.
constexpr const char* RequiredInstallValues[] = {"InstallDir", "LogDir", "Database"};

// Reading a file that is there but cannot be read (no right, a named pipe) gives what a missing
// one gives, to the settings window too; the read's own error says what is wrong.
void ThrowIfPresentButUnreadable(const std::string& fileName) {
    if (platform::FileExists(fileName))
        platform::ReadFileBytes(fileName);
}

}  // namespace

void CheckInstallation() {
    ReadInstallPaths();
    const auto key =
        platform::RegistryKey::Open(platform::RegistryRoot::LocalMachine, InstallKeyPath);
    if (!key) {
        const auto file = platform::RegistryRootFile(platform::RegistryRoot::LocalMachine);
        try {
            if (file)
                ThrowIfPresentButUnreadable(*file);
        } catch (const platform::SystemError& error) {
            throw InOutError("Installationsschl\xC3\xBCssel " + InstallKeyName() +
                                 " nicht lesbar: " + error.what(),
                             error.Code());
        }
        throw InOutError("Installationsschl\xC3\xBCssel " + InstallKeyName() + " nicht gefunden" +
                         (file ? " in " + *file : std::string()));
    }
    for (const char* name : RequiredInstallValues) {
        if (key->ReadString(name).value_or("").empty()) {
            throw InOutError(std::string("Wert '") + name + "' im Installationsschl\xC3\xBCssel " +
                             InstallKeyName() + " fehlt oder ist leer");
        }
    }
    CheckSettingsFile();
}

void CheckSettingsFile() {
    // Without the file every setting reads as empty, and the error that follows names an empty
    // folder or an empty sender instead of the missing file.
    if (!platform::FileExists(IniFileName))
        throw InOutError("Einstellungsdatei " + IniFileName + " fehlt");
    try {
        ThrowIfPresentButUnreadable(IniFileName);
    } catch (const platform::NotRegularFileError& error) {
        throw InOutError("Einstellungsdatei " + IniFileName + ": " + error.Reason(), error.Code());
    } catch (const platform::SystemError& error) {
        throw InOutError("Einstellungsdatei " + IniFileName +
                             " nicht lesbar: " + platform::SystemErrorText(error.Code()),
                         error.Code());
    }
}

std::string GetIni(const std::string& fileName, const std::string& section, const std::string& key,
                   const std::string& defaultValue) {
    ReadInstallPaths();
    CreateFolderPart(fileName);
    std::string result = platform::ReadProfileString(fileName, section, key, "", IniBufferChars);
    if (result.empty())
        result = defaultValue;  // present but empty counts as missing
    if (DebugEnabled)
        WriteLog(SettingsLine("GetIni", fileName, section, key, result));
    return result;
}

void SetIni(const std::string& fileName, const std::string& section, const std::string& key,
            const std::string& value) {
    ReadInstallPaths();
    if (DebugEnabled)
        WriteLog(SettingsLine("SetIni", fileName, section, key, value));
    CreateFolderPart(fileName);
    if (!platform::WriteProfileString(fileName, section, key, value)) {
        throw InOutError("In " + fileName + " kann nicht geschrieben werden");
    }
    // The file may hold the mail password: only its owner may read it.
    try {
        platform::RestrictToOwner(fileName);
    } catch (const platform::SystemError& error) {
        throw InOutError("In " + fileName + " kann nicht geschrieben werden", error.Code());
    }
}

bool WarnIfSettingsReadableByOthers() {
    ReadInstallPaths();
    // Readable by the process's own group is intended: the daemon's group reads the settings
    // file that root writes.
    if (IniFileName.empty() || !platform::FileExists(IniFileName) ||
        !platform::IsReadableOutsideOwnGroup(IniFileName)) {
        return false;
    }
    if (platform::ReadProfileString(IniFileName, "SMTP", PasswordKey, "", IniBufferChars).empty()) {
        return false;
    }
    const std::string message = "Internal | Die Einstellungsdatei " + IniFileName +
                                " enthält ein Kennwort und ist für andere Benutzer lesbar";
    std::cerr << platform::PrintableText(message) << std::endl;
    if (DebugEnabled)
        WriteLog(message, TagFail);
    return true;
}

void WriteLog(const std::string& fileName, const std::string& message, int tag,
              const platform::LocalDateTime& time) {
    CreateFolderPart(fileName);
    std::string line = platform::FormatShortDate(time);
    if (time.hour != 0 || time.minute != 0 || time.second != 0) {
        line += ' ';
        line += platform::FormatLongTime(time);
    }
    // Messages carry names and server text that others chose: a line break in one would forge
    // a line of the log, a control sequence would act on the terminal of whoever reads it.
    line += " - " + platform::PrintableText(message) + " - " +
            LogTags.at(static_cast<std::size_t>(tag)) + "\r\n";
    try {
        platform::AppendToFile(fileName, platform::Utf8ToAnsi(line));
    } catch (const platform::NotRegularFileError& error) {
        // A link planted at the log's name is refused, never written through.
        throw InOutError("In " + fileName + " kann nicht geschrieben werden: " + error.Reason(),
                         error.Code());
    } catch (const platform::SystemError& error) {
        throw InOutError("In " + fileName + " kann nicht geschrieben werden: " +
                             platform::SystemErrorText(error.Code()),
                         error.Code());
    }
}

void WriteLog(const std::string& message, int tag) {
    WriteLog(LogFileName, message, tag, platform::Now());
}

std::string ScramblePassword(const std::string& text) {
    std::u16string units = platform::Utf8ToUtf16(text);
    for (char16_t& unit : units)
        unit = static_cast<char16_t>(unit ^ ScrambleKey);
    return platform::Utf16ToUtf8(units);
}

// ---------------------------------------------------------------------------------------------

namespace {

bool MatchesMask(const std::string& name, const std::string& mask) {
    const std::u16string text = platform::Utf8ToUtf16(platform::ToUpper(name));
    const std::u16string pattern = platform::Utf8ToUtf16(platform::ToUpper(mask));
    // Wildcard match with backtracking to the last '*'.
    std::size_t t = 0, p = 0, starPattern = std::u16string::npos, starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == text[t])) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starPattern = p++;
            starText = t;
        } else if (starPattern != std::u16string::npos) {
            p = starPattern + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

}  // namespace

void ListFiles(const std::string& path, platform::PathList& list, const std::string& mask,
               bool recurse, std::vector<platform::UnreadableFolder>& unreadable) {
    platform::FileListingOptions options;
    options.recurse = recurse;
    if (mask != "*" && mask != "*.*") {
        options.nameMatches = [&mask](std::string_view name) {
            return MatchesMask(std::string(name), mask);
        };
    }
    platform::ListFilesBelow(WithTrailingSeparator(path), list, unreadable, options);
}

void ListFiles(const std::string& path, std::vector<std::string>& list, const std::string& mask,
               bool recurse) {
    // A folder that cannot be read contributes nothing here, as a failed search finds nothing;
    // the service takes the other form to report such folders.
    platform::PathList files;
    std::vector<platform::UnreadableFolder> unreadable;
    ListFiles(path, files, mask, recurse, unreadable);
    list.reserve(list.size() + files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        list.emplace_back(files[i]);
}

// ---------------------------------------------------------------------------------------------

namespace {

// Asks the state while it is pendingState, pausing between two queries, up to the wait limit.
void WaitWhileState(const ControllableService& service, std::uint32_t pendingState,
                    const ServiceWaitClock& clock) {
    const std::uint64_t start = clock.milliseconds();
    while (true) {
        const auto state = service.QueryState();
        if (!state || *state != pendingState)
            return;
        if (clock.milliseconds() - start >= ServiceWaitLimitMilliseconds)
            return;
        clock.sleep(ServiceStatePollMilliseconds);
    }
}

class ManagedService : public ControllableService {
  public:
    explicit ManagedService(const platform::ServiceConnection& connection)
        : connection_(connection) {}
    std::optional<std::uint32_t> QueryState() const override { return connection_.QueryState(); }
    std::uint32_t ControlStop() const override { return connection_.ControlStop(); }
    bool Start() const override { return connection_.Start(); }

  private:
    const platform::ServiceConnection& connection_;
};

}  // namespace

ServicePhasesResult RunServiceActionPhases(const ControllableService& service,
                                           const std::string& upperAction,
                                           const std::function<std::uint32_t()>& serviceState,
                                           const ServiceWaitClock& clock) {
    ServicePhasesResult result;
    if (upperAction != "START") {
        const std::uint32_t refusal = service.ControlStop();
        if (refusal == 0) {
            WaitWhileState(service, platform::ServiceStopPending, clock);
        } else if (refusal != platform::ErrorServiceNotActive) {
            result.stopRefused = true;
            return result;
        }
        result.inWantedState = serviceState() == platform::ServiceStopped;
    }
    if (upperAction != "STOP") {
        if (service.Start())
            WaitWhileState(service, platform::ServiceStartPending, clock);
        result.inWantedState = serviceState() == platform::ServiceRunning;
    }
    return result;
}

namespace {

// Opens the service, runs the phases and closes the service handle, then the manager
// connection, whichever way it ends. Not opened: nothing done, not in the wanted state.
ServicePhasesResult ControlService(const std::string& serviceName, const std::string& upperAction) {
    const auto manager = platform::ServiceManagerConnection::Connect(ManagerConnectAccess);
    if (!manager)
        return ServicePhasesResult{};
    const auto service = platform::ServiceConnection::Open(*manager, serviceName, ServiceAllAccess);
    if (!service)
        return ServicePhasesResult{};
    const ServiceWaitClock clock{platform::TickCountMilliseconds, platform::SleepMilliseconds};
    return RunServiceActionPhases(
        ManagedService(*service), upperAction, [&] { return GetServiceState(serviceName); }, clock);
}

}  // namespace

std::uint32_t GetServiceState(const std::string& serviceName) {
    const auto manager = platform::ServiceManagerConnection::Connect(ManagerConnectAccess);
    if (!manager)
        return 0;
    const auto service =
        platform::ServiceConnection::Open(*manager, serviceName, ServiceQueryStatusAccess);
    if (!service)
        return 0;
    return service->QueryState().value_or(0);
}

bool ServiceAction(const std::string& serviceName, const std::string& action) {
    const ServicePhasesResult phases = ControlService(serviceName, platform::ToUpper(action));
    if (phases.stopRefused)
        return false;  // the service could not take the stop now: no start, no log line
    ReadInstallPaths();
    if (DebugEnabled) {
        WriteLog(LogFileName, "Internal | ServiceAction: " + serviceName + " - " + action,
                 phases.inWantedState ? TagOk : TagFail, platform::Now());
    }
    return phases.inWantedState;
}
