// Profile (INI) files with the observable rules of GetPrivateProfileStringW and
// WritePrivateProfileStringW, so that a settings file behaves the same on both systems.
// Files are UTF-8 (a byte-order mark is accepted and kept), or UTF-16 in either byte order when
// they start with its byte-order mark, as Notepad saves "Unicode": the Windows functions read
// those and write them back in their own encoding, and so do we. A write rewrites the whole file
// through a temporary file, so the service never reads a half-written settings file; lines the
// write does not touch keep their bytes.
#include "platform/profile.h"

#include <sys/stat.h>

#include <optional>

#include "../portable/profile_text.h"
#include "platform/files.h"
#include "posix_support.h"

namespace platform {

namespace portable {

bool SameProfileName(const std::string& left, const std::string& right) {
    return posix::FoldCase(left) == posix::FoldCase(right);
}

}  // namespace portable

std::string ReadProfileString(const std::string& fileName, const std::string& section,
                              const std::string& key, const std::string& defaultValue,
                              std::size_t bufferChars) {
    std::optional<std::string> bytes;
    if (FileExists(fileName)) {
        try {
            bytes = ReadFileBytes(fileName);
        } catch (const SystemError&) {
            // Reading never fails: an unreadable file is treated like an empty one.
            bytes = std::string();
        }
    }
    return portable::ReadProfileValue(bytes, section, key, defaultValue, bufferChars);
}

bool WriteProfileString(const std::string& fileName, const std::string& section,
                        const std::string& key, const std::string& value) {
    try {
        std::optional<std::string> bytes;
        if (FileExists(fileName))
            bytes = ReadFileBytes(fileName);
        // The settings file may hold a password: it is its owner's alone from the first byte on,
        // whatever mode it had before. A link at its name is followed (an administrator may keep
        // the file elsewhere); its folder is the installation's, not one that others can write.
        posix::ReplaceFile(fileName, portable::WithProfileValue(bytes, section, key, value),
                           posix::ReplaceOptions{S_IRUSR | S_IWUSR, false, 0, true});
        return true;
    } catch (const SystemError&) {
        return false;
    }
}

}  // namespace platform
