// The sentences of the JPEG decoder's and the change watch's facts, and the service host's
// words: what the splash, the service's log and status and the install messages show.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/jpeg.h"
#include "platform/service_host.h"
#include "texts/change_watch_failures.h"
#include "texts/failure_words.h"
#include "texts/jpeg_failures.h"

namespace {

using platform::JpegAttempt;

// Every JPEG attempt gives one complete sentence. The steps through the system's imaging
// components add a German name for the step and the HRESULT in hex. CopyPixels checks that a code
// written as a positive literal prints as the same eight digits.
TEST(JpegFailuresTest, EachAttemptIsOneWholeSentence) {
    // Empty facts, so the sentence comes from the attempt alone.
    const platform::Facts none;
    // An HRESULT as Windows has it (negative in a 32-bit LONG) comes out as its 8 hex digits.
    const platform::Facts hresult{
        .subject = {}, .details = {}, .code = -2147467259L, .systemText = {}};
    // Decode is the only case with a system text, which follows a colon. RecogniseJpeg supplies
    // its own reason, "kein JPEG-Bild".
    const struct {
        JpegAttempt attempt;
        platform::Facts facts;
        const char* sentence;
    } cases[] = {
        {JpegAttempt::Decode,
         {.subject = {}, .details = {}, .code = 0, .systemText = "Not a JPEG file"},
         "JPEG-Bild kann nicht gelesen werden: Not a JPEG file"},
        {JpegAttempt::DecodeAsRgb, none,
         "JPEG-Bild ist zu groß oder hat ein nicht unterstütztes Farbformat"},
        {JpegAttempt::TakeData, none, "JPEG-Bild ist zu groß"},
        {JpegAttempt::RecogniseJpeg, none, "JPEG-Bild kann nicht gelesen werden: kein JPEG-Bild"},
        {JpegAttempt::CheckSize, none, "JPEG-Bild hat eine ungültige Größe"},
        {JpegAttempt::CreateImagingFactory, hresult,
         "JPEG-Bild kann nicht gelesen werden (Bildverarbeitung, HRESULT 0x80004005)"},
        {JpegAttempt::CreateStream, hresult,
         "JPEG-Bild kann nicht gelesen werden (Datenstrom, HRESULT 0x80004005)"},
        {JpegAttempt::CreateDecoder, hresult,
         "JPEG-Bild kann nicht gelesen werden (kein Bild, HRESULT 0x80004005)"},
        {JpegAttempt::ReadContainerFormat, hresult,
         "JPEG-Bild kann nicht gelesen werden (Bildformat, HRESULT 0x80004005)"},
        {JpegAttempt::ReadFrame, hresult,
         "JPEG-Bild kann nicht gelesen werden (Einzelbild, HRESULT 0x80004005)"},
        {JpegAttempt::ReadSize, hresult,
         "JPEG-Bild kann nicht gelesen werden (Größe, HRESULT 0x80004005)"},
        {JpegAttempt::CreateConverter, hresult,
         "JPEG-Bild kann nicht gelesen werden (Umwandlung, HRESULT 0x80004005)"},
        {JpegAttempt::ConvertColours, hresult,
         "JPEG-Bild kann nicht gelesen werden (Farbumwandlung, HRESULT 0x80004005)"},
        {JpegAttempt::CopyPixels,
         {.subject = {}, .details = {}, .code = 0x88982F50L, .systemText = {}},
         "JPEG-Bild kann nicht gelesen werden (Bildpunkte, HRESULT 0x88982F50)"},
    };
    for (const auto& c : cases) {
        // A JPEG error takes only an attempt and its facts; no path is part of it.
        const platform::JpegError error(c.attempt, c.facts);
        // Say is called on the JPEG error type itself.
        EXPECT_EQ(Say(error), c.sentence);
        // Wherever it is caught as any error, it is worded the same.
        const std::exception& any = error;
        EXPECT_EQ(SayFailure(any), c.sentence);
    }
}

// what() is the English summary "decode JPEG: " plus the system text, kept apart from the German
// sentence. SayFailure passes a plain runtime_error's text through unchanged.
TEST(JpegFailuresTest, WhatIsTheProgrammersSummaryNotTheSentence) {
    const platform::JpegError error(
        JpegAttempt::Decode,
        {.subject = {}, .details = {}, .code = 0, .systemText = "Not a JPEG file"});
    EXPECT_EQ(std::string(error.what()), "decode JPEG: Not a JPEG file");
    EXPECT_EQ(SayFailure(std::runtime_error("schon ein Satz")), "schon ein Satz");
}

TEST(ChangeWatchFailuresTest, EachRefusalIsWordedForTheAdministrator) {
    using platform::ChangeWatchRefusal;
    // The None refusal has empty facts and must give an empty sentence, so a watch that was not
    // refused says nothing.
    const struct {
        ChangeWatchRefusal reason;
        platform::Facts facts;
        const char* sentence;
    } cases[] = {
        {ChangeWatchRefusal::None, {}, ""},
        {ChangeWatchRefusal::LimitReached,
         {.subject = "fs.inotify.max_user_watches",
          .details = {"8192", "16384"},
          .code = 0,
          .systemText = {}},
         "die Grenze fs.inotify.max_user_watches (8192) ist erreicht; erhöhen mit \"sysctl -w "
         "fs.inotify.max_user_watches=16384\" und dauerhaft mit einer Zeile "
         "\"fs.inotify.max_user_watches=16384\" in /etc/sysctl.d/"},
        {ChangeWatchRefusal::NotifierFailed,
         {.subject = {}, .details = {}, .code = 12, .systemText = "Cannot allocate memory"},
         "inotify: Cannot allocate memory"},
        {ChangeWatchRefusal::NoNotifications,
         {.subject = "\\\\server\\q", .details = {}, .code = 1, .systemText = "Falsche Funktion."},
         "das Dateisystem meldet keine Änderungen (Falsche Funktion.)"},
        {ChangeWatchRefusal::EventFailed,
         {.subject = "C:\\Q", .details = {}, .code = 8, .systemText = "Nicht genügend Speicher."},
         "Nicht genügend Speicher."},
    };
    // LimitReached uses the subject as the limit's name and its two details as the current value
    // and the suggested one. The suggested value appears both in the sysctl command and in the
    // line for /etc/sysctl.d/. NotifierFailed puts "inotify: " before the system text.
    // NoNotifications puts the system text in parentheses and leaves out the subject, a network
    // path. EventFailed is the system text alone.
    for (const auto& c : cases) {
        // The refusal is built in place from reason and facts and given to Say directly, not as an
        // exception.
        EXPECT_EQ(Say(platform::WatchRefusal{c.reason, c.facts}), c.sentence);
    }
}

// The service host's refusals are said by the system's own text, with the unit file's path
// where it names one; a code the system has no text for is named as a number.
TEST(ServiceHostFailuresTest, TheSystemsTextSaysTheRefusal) {
    using platform::ServiceHostAttempt;
    const struct {
        ServiceHostAttempt attempt;
        platform::Facts facts;
        const char* sentence;
    } cases[] = {
        {ServiceHostAttempt::RemoveUnitFile,
         {.subject = "/etc/systemd/system/quarvis.service",
          .details = {},
          .code = 2,
          .systemText = "No such file or directory"},
         "/etc/systemd/system/quarvis.service: No such file or directory"},
        {ServiceHostAttempt::RegisterService,
         {.subject = {},
          .details = {},
          .code = 1073,
          .systemText = "Der Dienst ist bereits vorhanden."},
         "Der Dienst ist bereits vorhanden."},
        {ServiceHostAttempt::SetRecovery,
         {.subject = {}, .details = {}, .code = 15100, .systemText = {}},
         "Systemfehler 15100"},
    };
    for (const auto& c : cases) {
        // RemoveUnitFile keeps its path before the colon. RegisterService has no subject, so the
        // system's text stands alone. SetRecovery has no text, so its code is named.
        const platform::ServiceHostError error(c.attempt, c.facts);
        // Worded through the general exception type, as a caller that catches std::exception would
        // word it.
        const std::exception& any = error;
        EXPECT_EQ(SayFailure(any), c.sentence);
        // what() is the programmer's summary, never the sentence.
        EXPECT_NE(std::string(error.what()), c.sentence);
    }
}

}  // namespace
