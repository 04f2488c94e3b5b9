// The platform layer names each report it makes by an id; the words are the program's, from its
// catalog (texts/), with %1, %2, ... for the details the layer fills in. So this layer holds no
// wording of its own, and one file per facility holds all of it.
#pragma once

#include <string>
#include <string_view>

#include "base/fill.h"

namespace platform {

// Secrets at rest (secret.h).
enum class SecretText {
    NotAvailable,  // no protection by the operating system
};
std::string_view Words(SecretText id);

// Files, folders, listings and the instance lock (files.h, file_listing.h, instance_lock.h).
// %1 is the path; the system's own error text follows the words.
enum class FileText {
    Unreadable,          // reading a file's content
    Unwritable,          // opening or creating a file for writing
    WriteFailed,         // a write or flush that was refused half-way
    Unreplaceable,       // the rename of the finished copy over the file
    FolderUnreadable,    // listing a folder
    RightsUnchangeable,  // narrowing who may read a file
    AttributesUnreadable,
    AttributesUnchangeable,
    SidUnavailable,      // a well-known account could not be named (no %1)
    LockUnusable,        // the instance lock's file
    UnknownSystemError,  // %1: the error code the system has no text for
    // Reasons of NotRegularFileError: NotRegular alone where the kind is unknown, otherwise
    // NotRegularBut with %1 one of the kinds below.
    NotRegular,
    NotRegularBut,
    KindNamedPipe,  // Windows: any pipe
    KindFifo,       // POSIX: a FIFO
    KindCharacterDevice,
    KindBlockDevice,
    KindDevice,  // Windows: any device
    KindSocket,
    KindFolder,
    KindSymbolicLink,
    KindLinkOrJunction,  // Windows: any reparse point
};
std::string_view Words(FileText id);

// The snapshot order (collate.h).
enum class CollateText {
    Unavailable,  // %1: the collation library's error name
    ComparisonFailed,
};
std::string_view Words(CollateText id);

// Dates and times in the user's formats (datetime.h).
enum class DateTimeText {
    DateUnformattable,
    TimeUnformattable,
};
std::string_view Words(DateTimeText id);

// Text conversions (text.h).
enum class ConversionText {
    TooLong,
};
std::string_view Words(ConversionText id);

// The report's text with its details filled in.
template <class Id, class... Details>
std::string Say(Id id, const Details&... details) {
    return base::Fill(Words(id), {std::string_view(details)...});
}

}  // namespace platform
