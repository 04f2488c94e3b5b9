// The text format of a registry export (.reg), in which the POSIX registry keeps its two roots
// (not part of the platform API):
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Vendor\Product]
//   "InstallDir"="/opt/product"
//   "Count"=dword:0000000a
//
// Parsing keeps every line it does not understand, so that a file written back loses nothing an
// administrator or another program put there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace platform::posix {

// One line of a section: a value, or any other line (comment) kept as it stands.
struct SectionLine {
    bool isValue = false;
    std::string name;  // value name ("" for the default value "@")
    std::string data;  // the text right of '=', continuation lines joined
    std::string raw;
};

struct Section {
    std::string header;                // the text between the brackets, as the file spells it
    std::optional<RegistryRoot> root;  // none for a root this format does not know
    std::string keyPath;               // normalised, without the root
    std::vector<SectionLine> lines;
};

struct RegistryFile {
    std::vector<Section> sections;
};

// "A\\\\B\\" -> "A\\B": no empty components, so that spellings with doubled or trailing
// backslashes name the same key.
std::string NormaliseKeyPath(const std::string& path);

// The file's bytes as UTF-8 text: UTF-16LE with its byte-order mark (as regedit writes), else
// text in the ANSI code page, a UTF-8 byte-order mark dropped.
std::string DecodeRegistryFileText(std::string bytes);
RegistryFile ParseRegistryFile(const std::string& text);
// The whole file, header line first, as UTF-8 with '\n' line ends.
std::string FormatRegistryFile(const RegistryFile& file);

// The section of a key that the file does not hold yet; keyPath normalised.
Section NewSection(RegistryRoot root, const std::string& keyPath);

// What a text or a number value looks like right of '='.
std::string TextValueData(const std::string& text);
std::string DwordValueData(unsigned long value);

enum class ValueKind { Text, Other, Deleted };

struct DecodedValue {
    ValueKind kind = ValueKind::Other;
    std::string text;
};

// A value's data as a reader of text sees it: a quoted text or an expandable string is text, "-"
// is a value deleted by the file, anything else is of another type.
DecodedValue DecodeValue(const std::string& data);

}  // namespace platform::posix
