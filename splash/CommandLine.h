// The splash program's command line: "?" / "help", "nohidden", "log" and "t=<seconds>", each a
// case-insensitive substring test on every parameter in turn.
//
// How the window uses it (FormCreate step 4):
//     SplashOptions options;   // fields start as the window's defaults
//     try { ApplyCommandLine(arguments, options, RunLog); }
//     catch (const std::exception&) { apply options; throw; }   // what was set stays
//     HideBackgroundFile = options.HideBackgroundFile; LogOnExit = options.LogOnExit;
//     if (options.CloseIntervalMilliseconds) { CloseTimer interval := it; enable CloseTimer; }
//     if (options.ShowHelp) { MessageBox(SplashWords::HelpText, SplashTitle, MB_OK); end with
//         exit code 1 (FormDestroy still runs) }
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "RunLog.h"

extern const char* const SplashTitle;  // "brevon SplashScreen": window caption, help box caption

struct SplashOptions {
    bool ShowHelp = false;           // "?" or "help": help box, exit code 1
    bool HideBackgroundFile = true;  // cleared by "nohidden"
    bool LogOnExit = false;          // set by "log"
    // Set by "t=": enable CloseTimer with this interval. 0 (from "t=0", or a negative value)
    // never fires; a value whose milliseconds leave the 32-bit range is held at INT32_MAX ms.
    std::optional<std::uint32_t> CloseIntervalMilliseconds;
};

// A "t=" value that is not a whole number; what() is the conversion error text of the settings
// (SettingsWords::NotInteger).
class InvalidIntegerError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Appends "Param [i]: <parameter>" to the log for each parameter and applies its options, in
// order. Stops after the first parameter that asks for help (ShowHelp set, later parameters
// neither logged nor examined). Throws InvalidIntegerError for a bad "t=" value; options then
// keep what the earlier parameters (and the failing one's other options) set.
// Parameters are UTF-8 (platform::ProgramArguments).
void ApplyCommandLine(const std::vector<std::string>& parameters, SplashOptions& options,
                      RunLogList& log);

// Signed 32-bit whole number as the toolkit reads it (leading blanks skipped, optional sign,
// decimal digits, nothing after them); throws InvalidIntegerError.
std::int32_t ParseWholeNumber(const std::string& text);
