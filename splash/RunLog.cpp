/*
 * Keeps the run log as code page 1252 lines. New texts are converted on entry, an earlier log file
 * is taken byte for byte, and the whole list is written back with CR LF endings.
 */
#include "RunLog.h"

#include <utility>

#include "Cp1252.h"
#include "base/text_lines.h"
#include "platform/files.h"

const char* const SplashLogFileName = "splash.log";

namespace {
// Between the earlier runs' log and this run's lines.
const std::string RunSeparator(62, '-');
}  // namespace

void RunLogList::Add(const std::string& line) {
    lines_.push_back(Utf8ToCp1252(line));
}

void RunLogList::AppendToLast(const std::string& suffix) {
    if (lines_.empty()) {
        Add(suffix);
    } else {
        lines_.back() += Utf8ToCp1252(suffix);
    }
}

void RunLogList::AddPrevious(const std::string& fileBytes) {
    // The file is already code page 1252: its bytes are kept as they are.
    for (std::string& line : base::SplitLines(fileBytes)) {
        lines_.push_back(std::move(line));
    }
    lines_.emplace_back();
    lines_.push_back(RunSeparator);
    lines_.emplace_back();
}

void RunLogList::LoadPrevious(const std::string& fileName) {
    if (platform::FileExists(fileName)) {
        AddPrevious(platform::ReadFileBytes(fileName));
    }
}

std::string RunLogList::FileBytes() const {
    std::string bytes;
    for (const std::string& line : lines_) {
        // Every line ends with CR LF, the last one included, so an empty list gives an empty file.
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

void RunLogList::Save(const std::string& fileName) const {
    platform::WriteFileAtomic(fileName, FileBytes());
}
