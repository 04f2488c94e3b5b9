// The words for the failures of the file facilities (platform/files.h, file_listing.h,
// instance_lock.h, privileges.h): each attempt's sentence, with the path and the system's reason
// filled in. SayFailure (failure_words.h) comes here for these errors.
#pragma once

#include <string>

#include "platform/file_listing.h"
#include "platform/files.h"
#include "platform/privileges.h"

// The whole sentence for a failed attempt on a file or folder.
std::string Say(const platform::FileError& error);
// The whole sentence for a step of giving up root that the system refused.
std::string Say(const platform::PrivilegeError& error);

// What stands at a name instead of a regular file, as a sentence of its own ("keine gewöhnliche
// Datei, sondern ein Ordner"), for the sentences that name the file themselves.
std::string SayKind(platform::NotRegularKind kind);
// Why the attempt on a file failed, for a sentence that names the file itself: what stands at the
// name instead of a regular file, or else the system's text for its code.
std::string SayReason(const platform::SystemError& error);
