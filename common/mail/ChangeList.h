// The list of changed files that "%c" of the mail template stands for.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One line per added (MailWords::ChangeAdded) and removed (MailWords::ChangeRemoved) file, added
// first, each path relative to the watched folder and made printable (platform::PrintableText);
// after MaxChangeLines lines, MailWords::ChangesNotListed for the rest. Lines are separated by CR
// LF. notListed counts further changes whose paths the caller did not keep.
constexpr std::size_t MaxChangeLines = 50;
std::string RenderChangeList(const std::vector<std::string>& added,
                             const std::vector<std::string>& removed, const std::string& folder,
                             std::size_t notListed = 0);

// The folder as the lister puts it in front of every path it lists.
std::string FolderPrefix(std::string folder);
