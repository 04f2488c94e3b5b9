// The error of the settings library's file work: the settings file, the debug log and the folders
// they live in.
#pragma once

#include <stdexcept>
#include <string>

// An I/O error with the documented text ("Verzeichnis kann nicht erstellt werden", ...).
class InOutError : public std::runtime_error {
  public:
    InOutError(const std::string& message, int code = 0)
        : std::runtime_error(message), code_(code) {}
    int Code() const { return code_; }

  private:
    int code_;
};
