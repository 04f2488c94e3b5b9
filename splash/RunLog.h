// The splash window's run log: a list of 8-bit (code page 1252) lines that every start-up step
// appends to, optionally saved to "splash.log" when the window is destroyed.
//
// How the window uses it (TmForm owns one RunLogList named RunLog):
//   FormCreate: RunLog.LoadPrevious(SplashLogFileName) (nothing when the file is missing);
//     RunLog.Add(ProgramStartLine(NowDateTimeText())); ApplyCommandLine (CommandLine.h) adds the
//     "Param [" lines; then the fixed lines below, with AppendToLast(LogOk / LogFailed).
//   FormShow / AppMinimize / AppRestore / FormClose / FormDestroy: the matching line builders.
//   FormDestroy: if LogOnExit, RunLog.Save(SplashLogFileName).
// All texts given to Add / AppendToLast are UTF-8; the list converts them to code page 1252.
#pragma once

#include <string>
#include <vector>

extern const char* const SplashLogFileName;  // "splash.log", in the current directory

// Fixed lines, in the order they can occur.
extern const char* const LogBackgroundCreating;  // "SplashScrenn Background wird erstellt..."
extern const char* const LogReadingRegistry;     // "Registry wird gelesen..."
extern const char* const LogOpenGlInit;          // "OpenGL wird initialisiert..."
extern const char* const LogMultitextureCheck;   // "GL_ARB_multitexture-Unterstützung ..."
extern const char* const LogBackgroundLoading;   // "SplashScreen Background wird geladen..."
extern const char* const LogAppActions;          // "Anwendungsaktionen (Minimize, Restore) ..."
extern const char* const LogTimersStarting;      // "Timer werden gestartet..."
extern const char* const LogNoAnimation;         // "\"Water\"-Animation wird nicht unterstützt..."
extern const char* const LogFixedBackground;     // "\"Fester\" SplashScreen Background wird ..."
extern const char* const LogShown;               // "Anwendung wird angezeigt (onShow)..."
extern const char* const LogAnimationStarting;   // "Animation wird gestartet..."
// Suffixes for the line a step added last.
extern const char* const LogOk;      // " [O.K.]"
extern const char* const LogFailed;  // " [fehlgeschlagen]"

// Line builders; the date/time texts come from NowDateTimeText / NowTimeText (RunLogTime.h).
std::string ProgramStartLine(const std::string& dateTime);          // "Programmstart: " + ...
std::string ParamLine(int position, const std::string& parameter);  // "Param [1]: -t=8"
std::string MinimizedLine(const std::string& time);       // "Anwendung wird minimiert... [t]"
std::string RestoredLine(const std::string& time);        // "... wieder hergestellt... [t]"
std::string ProgramEndLine(const std::string& dateTime);  // "Programmende: " + ...
std::string ClosingLine(const std::string& dateTime);     // "Anwendung wird geschlossen... [dt]"
std::string ProductLine(int number, const std::string& description);  // "Installierte ..."

class RunLogList {
  public:
    // Appends one line (UTF-8 in, stored as code page 1252).
    void Add(const std::string& line);
    // Appends suffix to the last line (a new line when the list is empty).
    void AppendToLast(const std::string& suffix);

    // The earlier runs' log: when the file exists, its lines, then an empty line, 62 hyphens
    // and an empty line. A missing file leaves the list as it is. Other read errors throw
    // platform::SystemError.
    void LoadPrevious(const std::string& fileName);
    // The same from bytes already read (lines end at CR LF, LF or CR).
    void AddPrevious(const std::string& fileBytes);

    // Replaces the file with all lines, each ended by CR LF. Throws platform::SystemError.
    void Save(const std::string& fileName) const;
    std::string FileBytes() const;

    const std::vector<std::string>& Lines() const { return lines_; }  // code page 1252

  private:
    std::vector<std::string> lines_;
};
