// The platform layer names each report it makes by an id; the words are the program's, from its
// catalog (texts/), with %1, %2, ... for the details the layer fills in. So this layer holds no
// wording of its own, and one file per facility holds all of it.
#pragma once

#include <string>
#include <string_view>

#include "base/fill.h"

namespace platform {

// JPEG decoding (jpeg.h).
enum class JpegText {
    Unreadable,          // %1 what the decoder found wrong
    NoJpeg,              // the detail of Unreadable for data of another picture format
    TooLarge,            // Win32: more data than the decoder takes
    TooLargeOrNotRgb,    // POSIX: too large, or colours that do not come out as RGB
    InvalidSize,         // Win32: no pixels, or too many
    StepFailed,          // Win32: %1 the decoding step (one of the Step ids), %2 the HRESULT
    StepImagingFactory,  // the steps of StepFailed
    StepStream,
    StepDecoder,
    StepContainerFormat,
    StepFrame,
    StepSize,
    StepConverter,
    StepColourConversion,
    StepPixels,
};
std::string_view Words(JpegText id);

// Change notifications (change_watch.h).
enum class ChangeWatchText {
    LimitReached,     // POSIX: %1 the sysctl setting, %2 its limit, %3 the value to raise it to
    NoNotifications,  // Win32: %1 the system's text of the refusal
};
std::string_view Words(ChangeWatchText id);

// The service host (service_host.h).
enum class ServiceHostText {
    InstallFailed,    // %1 the service's display name, %2 the error
    UninstallFailed,  // %1 the service's display name, %2 the error
    Installed,
    Uninstalled,
    ExecuteFailed,       // %1 the error that ended the service's work
    UnknownError,        // an error that carries no text (POSIX, both reports)
    UnknownErrorInline,  // Win32: the same as the detail of ExecuteFailed, in lower case
    ErrorCaption,        // Win32: the message box of a failure
    InformationCaption,  // Win32: the message box of a success
};
std::string_view Words(ServiceHostText id);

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
    TooLarge,            // %1 the file, %2 its size, %3 the most its reader takes (bytes)
    ListingTooLarge,     // %1 the folder the walk had reached, %2 the limit (bytes of paths)
    UnknownSystemError,  // %1: the error code the system has no text for
    // Reasons of NotRegularFileError, each a whole sentence: NotRegular where the kind is
    // unknown, otherwise the one that names what stands at the name instead.
    NotRegular,
    NotRegularNamedPipe,  // Windows: any pipe
    NotRegularFifo,       // POSIX: a FIFO
    NotRegularCharacterDevice,
    NotRegularBlockDevice,
    NotRegularDevice,  // Windows: any device
    NotRegularSocket,
    NotRegularFolder,
    NotRegularSymbolicLink,
    NotRegularLinkOrJunction,  // Windows: any reparse point
};
std::string_view Words(FileText id);

// The report's text with its details filled in.
template <class Id, class... Details>
std::string Say(Id id, const Details&... details) {
    return base::Fill(Words(id), {std::string_view(details)...});
}

}  // namespace platform
