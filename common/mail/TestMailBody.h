// The body of a test mail: the template filled as for a change, with a sample list in place of
// the changes.
#pragma once

#include <string>

// The template with the folder, this computer's name for "%h" and for "%c" a sample list under
// a heading that marks it as one.
std::string FormatTestMailBody(const std::string& templateText, const std::string& folder);
std::string FormatTestMailBody(const std::string& templateText, const std::string& folder,
                               const std::string& hostName);
constexpr const char* TestMailSampleHeading = "(Beispiel einer Liste, keine echte Änderung)";
