// Template filling: the mail body made from the "Message" template, the watched folder, the list
// of changes and the computer's name. The list itself is made in ChangeList.h, the test mail's
// sample in TestMailBody.h.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

class FormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Formats the template with the watched folder as its only argument: "%s" (with optional
// argument index 0, "-", width, precision: "%0:s", "%-20s", "%.5s") becomes the folder, "%%" one
// percent sign, "%c" the list of changed files (changeList, see RenderChangeList), "%h" the
// computer's name (hostName); a directive that needs a number or a second argument, or a width
// or precision above MaxFieldWidth, throws FormatError. A body longer than MaxBodyBytes is cut
// there and ends with the mark MailWords::BodyCut (texts/mail_words.h).
std::string FormatMailBody(const std::string& templateText, const std::string& folder,
                           const std::string& changeList = std::string(),
                           const std::string& hostName = std::string());

// The subject with "%h" (or "%H") as the computer's name, so that the mails of many servers tell
// which one they come from, and "%%" as one percent sign. Only that bare form, as in the body;
// every other percent sign stays as written, since subjects were sent unchanged before and
// "100% voll" must not become an error.
std::string FormatMailSubject(const std::string& subject, const std::string& hostName);

// The most a mail's body holds, in bytes of UTF-8 (without the mark); the cut is never inside a
// character.
constexpr std::size_t MaxBodyBytes = 1024 * 1024;

// A mail line holds at most 998 characters (RFC 5322), so a wider field can serve no layout; a
// bound also keeps "%999999999s" from filling the memory.
constexpr std::size_t MaxFieldWidth = 998;
