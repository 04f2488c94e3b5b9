// The notification mail's body template and the storage of multi-line settings values.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

class FormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Formats the template with the watched folder as its only argument: "%s" (with optional
// argument index 0, "-", width, precision: "%0:s", "%-20s", "%.5s") becomes the folder, "%%" one
// percent sign, "%c" the list of changed files (changeList, see RenderChangeList), "%h" the
// computer's name (hostName); a directive that needs a number or a second argument, or a width
// or precision above MaxFieldWidth, throws FormatError. A body longer than MaxBodyBytes is cut
// there and ends with BodyCutMark.
std::string FormatMailBody(const std::string& templateText, const std::string& folder,
                           const std::string& changeList = std::string(),
                           const std::string& hostName = std::string());

// The most a mail's body holds, in bytes of UTF-8 (without the mark); the cut is never inside a
// character.
constexpr std::size_t MaxBodyBytes = 1024 * 1024;
constexpr const char* BodyCutMark = "\r\n[... gekürzt: die Nachricht ist auf 1 MiB begrenzt]";

// A mail line holds at most 998 characters (RFC 5322), so a wider field can serve no layout; a
// bound also keeps "%999999999s" from filling the memory.
constexpr std::size_t MaxFieldWidth = 998;

// The list that "%c" stands for: one line per added ("+ ") and removed ("\u2212 ") file, added
// first, each path relative to the watched folder and made printable (PrintableName); after
// MaxChangeLines lines, "... und N weitere" for the rest. Lines are separated by CR LF.
// notListed counts further changes whose paths the caller did not keep.
constexpr std::size_t MaxChangeLines = 50;
std::string RenderChangeList(const std::vector<std::string>& added,
                             const std::vector<std::string>& removed, const std::string& folder,
                             std::size_t notListed = 0);

// A file name as a mail may show it: line breaks, tabs and other control characters, bytes that
// are not UTF-8, and the invisible characters that reorder or separate text are shown as escapes
// ("\n", "\r", "\t", "\x1B", "\u{202E}"), so a name can neither add lines to the mail nor
// disguise itself.
std::string PrintableName(const std::string& name);

// The body of a test mail: the template with the folder, this computer's name for "%h" and for
// "%c" a sample list under a heading that marks it as one.
std::string FormatTestMailBody(const std::string& templateText, const std::string& folder);
std::string FormatTestMailBody(const std::string& templateText, const std::string& folder,
                               const std::string& hostName);
constexpr const char* TestMailSampleHeading = "(Beispiel einer Liste, keine echte Änderung)";

// A settings value is one line. Multi-line texts are stored with each line break as "%n": "%n"
// is not a valid directive of the template rule, so no old value can have held it, and an old
// single-line value decodes unchanged. "%%" pairs are left alone so "%%n" stays literal.
std::string EncodeMultiLineValue(const std::string& text);   // CR LF / LF / CR -> "%n"
std::string DecodeMultiLineValue(const std::string& value);  // "%n" -> CR LF
