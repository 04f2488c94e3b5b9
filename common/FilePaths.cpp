#include "FilePaths.h"

#include <cerrno>

#include "InOutError.h"
#include "platform/files.h"
#include "texts/file_words.h"

bool IsPathSeparator(char c) {
    return c == platform::PathSeparator || c == '/';
}

std::string WithTrailingSeparator(std::string folder) {
    if (folder.empty() || !IsPathSeparator(folder.back()))
        folder += platform::PathSeparator;
    return folder;
}

void CreateFolderPart(const std::string& fileName) {
    std::size_t end = fileName.size();
    while (end > 0 && !IsPathSeparator(fileName[end - 1]))
        --end;
    if (end == 0)
        throw InOutError(Say(FileWords::FolderNotCreatable));
    // A name right below the root folder, as a missing folder value in the installation key
    // gives, has nothing to create.
    const std::string folder = fileName.substr(0, end - 1);
    // A folder that a sandbox keeps read-only is said so here; the write that follows would only
    // report the missing folder.
    if (!folder.empty() && !platform::CreateDirectories(folder) &&
        platform::IsReadOnlyFileSystemError(errno)) {
        const int code = errno;
        throw InOutError(
            Say(FileWords::FolderNotCreatableReason, folder, platform::SystemErrorText(code)),
            code);
    }
}

void ThrowIfPresentButUnreadable(const std::string& fileName) {
    if (platform::FileExists(fileName))
        platform::ReadFileBytes(fileName);
}
