#include "RunLog.h"

#include <utility>

#include "Cp1252.h"
#include "base/text_lines.h"
#include "platform/files.h"

const char* const SplashLogFileName = "splash.log";

const char* const LogBackgroundCreating = "SplashScrenn Background wird erstellt...";
const char* const LogReadingRegistry = "Registry wird gelesen...";
const char* const LogOpenGlInit = "OpenGL wird initialisiert...";
const char* const LogMultitextureCheck = "GL_ARB_multitexture-Unterstützung wird überprüpft...";
const char* const LogBackgroundLoading = "SplashScreen Background wird geladen...";
const char* const LogAppActions = "Anwendungsaktionen (Minimize, Restore) werden gesetzt...";
const char* const LogTimersStarting = "Timer werden gestartet...";
const char* const LogNoAnimation = "\"Water\"-Animation wird nicht unterstützt...";
const char* const LogFixedBackground = "\"Fester\" SplashScreen Background wird gesetzt...";
const char* const LogShown = "Anwendung wird angezeigt (onShow)...";
const char* const LogAnimationStarting = "Animation wird gestartet...";
const char* const LogOk = " [O.K.]";
const char* const LogFailed = " [fehlgeschlagen]";

namespace {
// Between the earlier runs' log and this run's lines.
const std::string RunSeparator(62, '-');
}  // namespace

std::string ProgramStartLine(const std::string& dateTime) {
    return "Programmstart: " + dateTime;
}

std::string ParamLine(int position, const std::string& parameter) {
    return "Param [" + std::to_string(position) + "]: " + parameter;
}

std::string MinimizedLine(const std::string& time) {
    return "Anwendung wird minimiert... [" + time + "]";
}

std::string RestoredLine(const std::string& time) {
    return "Anwendung wird wieder hergestellt... [" + time + "]";
}

std::string ProgramEndLine(const std::string& dateTime) {
    return "Programmende: " + dateTime;
}

std::string ClosingLine(const std::string& dateTime) {
    return "Anwendung wird geschlossen... [" + dateTime + "]";
}

std::string ProductLine(int number, const std::string& description) {
    return "Installierte Anwendung [" + std::to_string(number) + "]: " + description;
}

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
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

void RunLogList::Save(const std::string& fileName) const {
    platform::WriteFileAtomic(fileName, FileBytes());
}
