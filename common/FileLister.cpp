/*
 * Lists the files below a folder. It can filter them with a wildcard mask that ignores case and
 * understands '?' and '*'. The packed form hands the walk to platform::ListFilesBelow and turns
 * the mask into a name test. The string form runs the packed form, drops the unreadable folders
 * and copies each path out.
 */
#include "FileLister.h"

#include "FilePaths.h"
#include "platform/text.h"

namespace {

// Both sides are upper-cased and compared as UTF-16 units, so "report.TXT" matches "*.txt". A '?'
// stands for exactly one unit and a '*' for any run, including none.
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
    // Trailing stars match an empty rest, so "ABC" matches "ABC*".
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

}  // namespace

bool ListFiles(const std::string& path, platform::PathList& list, const std::string& mask,
               bool recurse, std::vector<platform::UnreadableFolder>& unreadable,
               const std::function<bool()>& stopRequested) {
    platform::FileListingOptions options;
    options.recurse = recurse;
    options.stopRequested = stopRequested;
    // These two masks set no name test, so no name is compared at all. Any other mask goes through
    // MatchesMask.
    if (mask != "*" && mask != "*.*") {
        options.nameMatches = [&mask](std::string_view name) {
            return MatchesMask(std::string(name), mask);
        };
    }
    // The walk always gets a folder ending in a separator, whether or not path ended in one.
    return platform::ListFilesBelow(WithTrailingSeparator(path), list, unreadable, options);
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
