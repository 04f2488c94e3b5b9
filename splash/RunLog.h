// The splash window's run log: a list of 8-bit (code page 1252) lines that every start-up step
// appends to, optionally saved to "splash.log" when the window is destroyed.
//
// How the window uses it (TmForm owns one RunLogList named RunLog):
//   FormCreate: RunLog.LoadPrevious(SplashLogFileName) (nothing when the file is missing);
//     RunLog.Add(Say(SplashWords::ProgramStart, NowDateTimeText())); ApplyCommandLine
//     (CommandLine.h) adds the "Param [" lines; then the fixed lines of each step, with
//     AppendToLast(Say(SplashWords::StepOk / StepFailed)).
//   FormShow / AppMinimize / AppRestore / FormClose / FormDestroy: the matching lines.
//   FormDestroy: if LogOnExit, RunLog.Save(SplashLogFileName).
// The lines' words are in texts/splash_words.h.
// All texts given to Add / AppendToLast are UTF-8; the list converts them to code page 1252.
#pragma once

#include <string>
#include <vector>

extern const char* const SplashLogFileName;  // "splash.log", in the current directory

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
