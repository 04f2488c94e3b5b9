// The error of the settings library's file work: the settings file, the debug log and the folders
// they live in.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/files.h"

// An I/O error with the documented text ("Verzeichnis kann nicht erstellt werden", ...).
class InOutError : public std::runtime_error {
  public:
    InOutError(const std::string& message, int code = 0)
        : std::runtime_error(message), code_(code) {}
    int Code() const { return code_; }

  private:
    int code_;
};

// One of our files (settings file, debug log, snapshot) that cannot be written, said one way
// wherever it happens: the file's name, then the system's reason (for a name that holds no
// regular file: what it holds instead). The error keeps the system's code.
[[noreturn]] void ThrowCannotWrite(const std::string& fileName, const platform::SystemError& error);
