/*
 * Turns lists of added and removed paths into the CR LF separated text of a change mail, each path
 * shortened to its place below the watched folder. FolderPrefix gives the folder as listed paths
 * begin, RelativeToFolder cuts that prefix off, and RenderChangeList caps the lines and counts
 * what it leaves out.
 */
#include "mail/ChangeList.h"

#include "platform/files.h"
#include "platform/printable.h"
#include "texts/mail_words.h"

std::string FolderPrefix(std::string folder) {
    // An empty folder stays empty, so nothing is cut from any path; a folder without a trailing
    // slash or separator gets the platform separator.
    if (!folder.empty() && folder.back() != '/' && folder.back() != platform::PathSeparator)
        folder += platform::PathSeparator;
    return folder;
}

namespace {

std::string RelativeToFolder(const std::string& path, const std::string& folder) {
    const std::string prefix = FolderPrefix(folder);
    // A removed entry from a snapshot of another folder keeps its full path.
    if (!prefix.empty() && path.size() > prefix.size() &&
        path.compare(0, prefix.size(), prefix) == 0)
        return path.substr(prefix.size());
    return path;
}

}  // namespace

std::string RenderChangeList(const std::vector<std::string>& added,
                             const std::vector<std::string>& removed, const std::string& folder,
                             std::size_t notListed) {
    // Example: 60 added, none removed and notListed 5 give a total of 65; 50 lines are shown and
    // the last line counts the other 15.
    const std::size_t total = added.size() + removed.size() + notListed;
    std::string list;
    std::size_t shown = 0;
    const auto append = [&](const std::vector<std::string>& paths, MailWords line) {
        for (const std::string& path : paths) {
            if (shown == MaxChangeLines)
                return;
            if (shown > 0)
                list += "\r\n";
            list += Say(line, platform::PrintableText(RelativeToFolder(path, folder)));
            ++shown;
        }
    };
    append(added, MailWords::ChangeAdded);
    // Added paths use up the cap first, so removed paths are the first to be left out.
    append(removed, MailWords::ChangeRemoved);
    if (shown < total)
        list += "\r\n" + Say(MailWords::ChangesNotListed, std::to_string(total - shown));
    return list;
}
