#include "DebugLog.h"

#include "FilePaths.h"
#include "InOutError.h"
#include "InstallPaths.h"
#include "platform/files.h"
#include "platform/printable.h"
#include "platform/text.h"

bool DebugEnabled = false;

const std::array<const char*, 3> LogTags = {"[Fail]", "[O.K.]", "[LOG-MESSAGE]"};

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
    } catch (const platform::SystemError& error) {
        // A link planted at the log's name is refused, never written through.
        ThrowCannotWrite(fileName, error);
    }
}

void WriteLog(const std::string& message, int tag) {
    WriteLog(LogFileName, message, tag, platform::Now());
}
