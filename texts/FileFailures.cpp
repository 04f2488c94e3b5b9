/*
 * Words the file facilities' failures in German. Say(FileError) first tests three subclasses whose
 * sentences carry their own figures: a kind of non-regular file, a size over a limit, or a listing
 * too large. Otherwise it chooses a sentence by the attempted operation and fills it with the path
 * from the facts' subject and the system's reason. KindWords turns a non-regular kind into a whole
 * sentence, which SayKind and SayReason hand out, and Say(PrivilegeError) words a refused
 * privilege step.
 */
#include "texts/file_failures.h"

#include <string_view>

#include "texts/failure_words.h"
#include "texts/file_words.h"
#include "texts/say.h"

namespace {

// The sentences of the file facilities' failures. A file that cannot be written is
// FileWords::CannotWriteReason, the one sentence for that wherever it happens.
enum class FileFailureWords {
    Unreadable,              // %1 the file, %2 the system's reason
    FolderUnreadable,        // %1 the folder, %2 the system's reason
    RightsUnchangeable,      // %1 the file, %2 the system's reason
    AttributesUnreadable,    // %1 the file, %2 the system's reason
    AttributesUnchangeable,  // %1 the file, %2 the system's reason
    SidUnavailable,          // %1 the system's reason
    LockUnusable,            // %1 the lock file, %2 the system's reason
    TooLarge,                // %1 the file, %2 its size, %3 the most its reader takes (bytes)
    ListingTooLarge,         // %1 the folder the walk had reached, %2 the limit (bytes of paths)
    NotRegularAt,            // %1 the path, %2 what stands there (one of the kind sentences below)
    // What stands at a name instead of a regular file, each a whole sentence.
    NotRegular,  // the kind is unknown
    NotRegularNamedPipe,
    NotRegularFifo,
    NotRegularCharacterDevice,
    NotRegularBlockDevice,
    NotRegularDevice,
    NotRegularSocket,
    NotRegularFolder,
    NotRegularSymbolicLink,
    NotRegularLinkOrJunction,
    PrivilegeStepRefused,  // %1 the system call, %2 the system's reason
};

// The sentences take the arguments of Say into %1, %2 and %3 in order. The kind sentences have no
// placeholder because they are inserted whole, as %2 of NotRegularAt.
std::string_view Words(FileFailureWords id) {
    switch (id) {
        case FileFailureWords::Unreadable:
            return "Datei nicht lesbar: %1: %2";
        case FileFailureWords::FolderUnreadable:
            return "Verzeichnis nicht lesbar: %1: %2";
        case FileFailureWords::RightsUnchangeable:
            return "Rechte nicht änderbar: %1: %2";
        case FileFailureWords::AttributesUnreadable:
            return "Attribute nicht lesbar: %1: %2";
        case FileFailureWords::AttributesUnchangeable:
            return "Attribute nicht änderbar: %1: %2";
        case FileFailureWords::SidUnavailable:
            return "SID nicht erstellbar: %1";
        case FileFailureWords::LockUnusable:
            return "Sperrdatei nicht nutzbar: %1: %2";
        case FileFailureWords::TooLarge:
            // For a.txt with Size 2048 and Limit 1024 this reads "Datei zu groß: a.txt (2048
            // Bytes, gelesen werden höchstens 1024 Bytes)".
            return "Datei zu groß: %1 (%2 Bytes, gelesen werden höchstens %3 Bytes)";
        case FileFailureWords::ListingTooLarge:
            return "Auflistung abgebrochen bei %1: mehr als %2 Bytes an Pfaden (ein Ordnerbaum "
                   "ohne Ende?)";
        case FileFailureWords::NotRegularAt:
            return "%1: %2";
        case FileFailureWords::NotRegular:
            return "keine gewöhnliche Datei";
        case FileFailureWords::NotRegularNamedPipe:
            return "keine gewöhnliche Datei, sondern eine benannte Pipe";
        case FileFailureWords::NotRegularFifo:
            return "keine gewöhnliche Datei, sondern eine benannte Pipe (FIFO)";
        case FileFailureWords::NotRegularCharacterDevice:
            return "keine gewöhnliche Datei, sondern ein Zeichengerät";
        case FileFailureWords::NotRegularBlockDevice:
            return "keine gewöhnliche Datei, sondern ein Blockgerät";
        case FileFailureWords::NotRegularDevice:
            return "keine gewöhnliche Datei, sondern ein Gerät";
        case FileFailureWords::NotRegularSocket:
            return "keine gewöhnliche Datei, sondern ein Socket";
        case FileFailureWords::NotRegularFolder:
            return "keine gewöhnliche Datei, sondern ein Ordner";
        case FileFailureWords::NotRegularSymbolicLink:
            return "keine gewöhnliche Datei, sondern ein symbolischer Link";
        case FileFailureWords::NotRegularLinkOrJunction:
            return "keine gewöhnliche Datei, sondern ein symbolischer Link oder eine Verbindung";
        case FileFailureWords::PrivilegeStepRefused:
            return "%1: %2";
    }
    return {};
}

// Gives one sentence per kind. An Unknown kind, or a value outside the enumerators, gets the plain
// sentence that names no kind.
FileFailureWords KindWords(platform::NotRegularKind kind) {
    using platform::NotRegularKind;
    switch (kind) {
        case NotRegularKind::Unknown:
            return FileFailureWords::NotRegular;
        case NotRegularKind::NamedPipe:
            return FileFailureWords::NotRegularNamedPipe;
        case NotRegularKind::Fifo:
            return FileFailureWords::NotRegularFifo;
        case NotRegularKind::CharacterDevice:
            return FileFailureWords::NotRegularCharacterDevice;
        case NotRegularKind::BlockDevice:
            return FileFailureWords::NotRegularBlockDevice;
        case NotRegularKind::Device:
            return FileFailureWords::NotRegularDevice;
        case NotRegularKind::Socket:
            return FileFailureWords::NotRegularSocket;
        case NotRegularKind::Folder:
            return FileFailureWords::NotRegularFolder;
        case NotRegularKind::SymbolicLink:
            return FileFailureWords::NotRegularSymbolicLink;
        case NotRegularKind::LinkOrJunction:
            return FileFailureWords::NotRegularLinkOrJunction;
    }
    return FileFailureWords::NotRegular;
}

}  // namespace

std::string SayKind(platform::NotRegularKind kind) {
    return Say(KindWords(kind));
}

// Gives only the reason part. A non-regular file gets its kind sentence, and any other error gets
// the system's text, or "Systemfehler" with the code.
std::string SayReason(const platform::SystemError& error) {
    if (const auto* notRegular = dynamic_cast<const platform::NotRegularFileError*>(&error))
        return SayKind(notRegular->Kind());
    return SaySystemText(error.Known());
}

std::string Say(const platform::FileError& error) {
    const platform::Facts& facts = error.Known();
    const std::string& path = facts.subject;
    // The three subclass tests come before the switch because otherwise these errors would be
    // worded by their attempt with the system's text, and the kind, size or limit would be lost.
    if (const auto* notRegular = dynamic_cast<const platform::NotRegularFileError*>(&error))
        return Say(FileFailureWords::NotRegularAt, path, SayKind(notRegular->Kind()));
    if (const auto* tooLarge = dynamic_cast<const platform::FileTooLargeError*>(&error)) {
        return Say(FileFailureWords::TooLarge, path, std::to_string(tooLarge->Size()),
                   std::to_string(tooLarge->Limit()));
    }
    // Here path is the folder the walk had reached, and the sentence gives the limit but no size.
    if (const auto* listing = dynamic_cast<const platform::ListingTooLargeError*>(&error))
        return Say(FileFailureWords::ListingTooLarge, path, std::to_string(listing->Limit()));
    // Worked out once for all the attempt cases below; it becomes "Systemfehler" with the code
    // when the system gave no text.
    const std::string reason = SaySystemText(facts);
    switch (error.Attempt()) {
        case platform::FileAttempt::Read:
            return Say(FileFailureWords::Unreadable, path, reason);
        // Opening for writing, writing and replacing share the one write sentence, which comes
        // from FileWords rather than from this file's own list.
        case platform::FileAttempt::OpenForWriting:
        case platform::FileAttempt::Write:
        case platform::FileAttempt::Replace:
            return Say(FileWords::CannotWriteReason, path, reason);
        case platform::FileAttempt::ListFolder:
        case platform::FileAttempt::ListTree:
            return Say(FileFailureWords::FolderUnreadable, path, reason);
        case platform::FileAttempt::RestrictRights:
            return Say(FileFailureWords::RightsUnchangeable, path, reason);
        case platform::FileAttempt::ReadAttributes:
            return Say(FileFailureWords::AttributesUnreadable, path, reason);
        case platform::FileAttempt::ChangeAttributes:
            return Say(FileFailureWords::AttributesUnchangeable, path, reason);
        // Naming the account has no path to show, so only the reason goes in.
        case platform::FileAttempt::NameAccount:
            return Say(FileFailureWords::SidUnavailable, reason);
        case platform::FileAttempt::Lock:
            return Say(FileFailureWords::LockUnusable, path, reason);
    }
    // Reached only for an attempt outside the enumerators, which then keeps the exception's own
    // message.
    return error.what();
}

std::string Say(const platform::PrivilegeError& error) {
    const platform::Facts& facts = error.Known();
    // The first detail names the refused system call. With no details it is empty, and the
    // sentence starts with ": ".
    const std::string call = facts.details.empty() ? std::string() : facts.details.front();
    return Say(FileFailureWords::PrivilegeStepRefused, call, SaySystemText(facts));
}
