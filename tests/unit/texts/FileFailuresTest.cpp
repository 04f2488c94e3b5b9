// The catalog words the file facilities' facts: each attempt its sentence, the path and the
// system's reason in their places, and one sentence for a file that cannot be written.
#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "platform/file_listing.h"
#include "platform/files.h"
#include "platform/privileges.h"
#include "texts/failure_words.h"
#include "texts/file_failures.h"

namespace {

using platform::FileAttempt;

// Builds the error the file facilities raise for one attempt, with no details. The path becomes
// the facts' subject and the code and system text go beside it, so the cases below differ only in
// the attempt.
platform::FileError Failed(FileAttempt attempt, std::string path, long code,
                           std::string systemText) {
    return platform::FileError(attempt, platform::Facts{.subject = std::move(path),
                                                        .details = {},
                                                        .code = code,
                                                        .systemText = std::move(systemText)});
}

TEST(FileFailuresTest, EachAttemptIsSaidWithThePathAndTheSystemsReason) {
    // Each attempt is paired with its whole expected sentence. The three writing attempts share
    // one sentence, which puts the path inside the words instead of before a colon.
    const struct {
        FileAttempt attempt;
        std::string sentence;
    } cases[] = {
        {FileAttempt::Read, "Datei nicht lesbar: /q/a.txt: Zugriff verweigert"},
        {FileAttempt::OpenForWriting,
         "In /q/a.txt kann nicht geschrieben werden: Zugriff verweigert"},
        {FileAttempt::Write, "In /q/a.txt kann nicht geschrieben werden: Zugriff verweigert"},
        {FileAttempt::Replace, "In /q/a.txt kann nicht geschrieben werden: Zugriff verweigert"},
        {FileAttempt::ListFolder, "Verzeichnis nicht lesbar: /q/a.txt: Zugriff verweigert"},
        {FileAttempt::RestrictRights, "Rechte nicht änderbar: /q/a.txt: Zugriff verweigert"},
        {FileAttempt::ReadAttributes, "Attribute nicht lesbar: /q/a.txt: Zugriff verweigert"},
        {FileAttempt::ChangeAttributes, "Attribute nicht änderbar: /q/a.txt: Zugriff verweigert"},
        {FileAttempt::Lock, "Sperrdatei nicht nutzbar: /q/a.txt: Zugriff verweigert"},
    };
    for (const auto& c : cases) {
        // Path, code and system text are the same for every attempt, so any difference in the
        // sentence can only come from the attempt.
        const platform::FileError error = Failed(c.attempt, "/q/a.txt", 13, "Zugriff verweigert");
        // Say and SayFailure must agree: a file error is worded the same whether it is passed as
        // itself or given to the general wording. The attempt's name labels a failing case.
        EXPECT_EQ(Say(error), c.sentence) << platform::AttemptName(c.attempt);
        EXPECT_EQ(SayFailure(error), c.sentence) << platform::AttemptName(c.attempt);
    }
    // An attempt with an empty path has no "path: " part, so the sentence goes straight from its
    // words to the system's text.
    EXPECT_EQ(Say(Failed(FileAttempt::NameAccount, "", 87, "Falscher Parameter")),
              "SID nicht erstellbar: Falscher Parameter");
}

TEST(FileFailuresTest, ACodeWithoutTheSystemsTextIsNamed) {
    // With an empty system text the code is named instead, as "Systemfehler 15100". A Windows path
    // keeps its backslashes.
    EXPECT_EQ(Say(Failed(FileAttempt::Read, "C:\\q\\a.txt", 15100, "")),
              "Datei nicht lesbar: C:\\q\\a.txt: Systemfehler 15100");
    // SayReason gives only the reason, without the attempt's words or the path.
    EXPECT_EQ(SayReason(Failed(FileAttempt::Write, "/q/a", 15100, "")), "Systemfehler 15100");
}

TEST(FileFailuresTest, WhatStandsAtTheNameIsSaidByItsKind) {
    using platform::NotRegularKind;
    const struct {
        NotRegularKind kind;
        std::string words;
    } cases[] = {
        {NotRegularKind::Unknown, "keine gewöhnliche Datei"},
        {NotRegularKind::NamedPipe, "keine gewöhnliche Datei, sondern eine benannte Pipe"},
        {NotRegularKind::Fifo, "keine gewöhnliche Datei, sondern eine benannte Pipe (FIFO)"},
        {NotRegularKind::CharacterDevice, "keine gewöhnliche Datei, sondern ein Zeichengerät"},
        {NotRegularKind::BlockDevice, "keine gewöhnliche Datei, sondern ein Blockgerät"},
        {NotRegularKind::Device, "keine gewöhnliche Datei, sondern ein Gerät"},
        {NotRegularKind::Socket, "keine gewöhnliche Datei, sondern ein Socket"},
        {NotRegularKind::Folder, "keine gewöhnliche Datei, sondern ein Ordner"},
        {NotRegularKind::SymbolicLink, "keine gewöhnliche Datei, sondern ein symbolischer Link"},
        {NotRegularKind::LinkOrJunction,
         "keine gewöhnliche Datei, sondern ein symbolischer Link oder eine Verbindung"},
    };
    for (const auto& c : cases) {
        // The attempt, the path and the ELOOP code are the same for every kind, so only the kind
        // decides the words.
        const platform::NotRegularFileError error(FileAttempt::OpenForWriting, "/v/log", c.kind,
                                                  ELOOP);
        EXPECT_EQ(SayKind(c.kind), c.words);
        // The file's own sentence, and the reason a sentence that names the file takes.
        EXPECT_EQ(SayFailure(error), "/v/log: " + c.words);
        // SayReason of this error gives the same words as SayKind, with no path in front.
        EXPECT_EQ(SayReason(error), c.words);
    }
}

TEST(FileFailuresTest, LimitsAreSaidWithTheSizesInBytes) {
    // The error carries the actual size and the limit, and both are said in bytes: 1025 found
    // against at most 1024 read.
    EXPECT_EQ(SayFailure(platform::FileTooLargeError("/v/snapshot.txt", 1025, 1024, EFBIG)),
              "Datei zu groß: /v/snapshot.txt (1025 Bytes, gelesen werden höchstens 1024 Bytes)");
    // The listing error has a path and a byte limit but no system code, so no system text appears.
    EXPECT_EQ(SayFailure(platform::ListingTooLargeError("/q/a/b", 4096)),
              "Auflistung abgebrochen bei /q/a/b: mehr als 4096 Bytes an Pfaden (ein Ordnerbaum "
              "ohne Ende?)");
}

TEST(FileFailuresTest, ARefusedStepOfGivingUpRootNamesTheSystemCall) {
    // The sentence is the name of the system call, setresuid for SetUserIds, followed by the
    // system's text for the code. The account name passed in does not appear in it.
    const platform::PrivilegeError error(platform::PrivilegeAttempt::SetUserIds, "quarvis", EPERM);
    EXPECT_EQ(SayFailure(error), "setresuid: " + platform::SystemErrorText(EPERM));
}

TEST(FileFailuresTest, AnErrorThatIsNoPlatformFailureKeepsItsSentence) {
    // An exception that is not a platform error keeps its what() text unchanged.
    EXPECT_EQ(SayFailure(std::runtime_error("Einstellungsdatei /e/q.ini fehlt")),
              "Einstellungsdatei /e/q.ini fehlt");
}

}  // namespace
