// The sentences the catalog makes of the platform's facts, as the event log, the debug log, the
// status file and the window show them.
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/collate.h"
#include "platform/datetime.h"
#include "platform/net.h"
#include "platform/registry.h"
#include "platform/secret.h"
#include "platform/text.h"
#include "texts/failure_words.h"

namespace {

using platform::Facts;
using platform::NetAttempt;
using platform::TlsRejection;

// Builds the facts a platform failure carries: subject names what failed, code and systemText hold
// the platform's number and message, and details hold extras such as a hex code or a key path.
// Of({}) gives a fact with empty texts and code 0.
Facts Of(std::string subject, long code = 0, std::string systemText = {},
         std::vector<std::string> details = {}) {
    // Designated initialisers must follow Facts' member declaration order, so this order cannot be
    // changed on its own.
    return Facts{.subject = std::move(subject),
                 .details = std::move(details),
                 .code = code,
                 .systemText = std::move(systemText)};
}

// what labels the trace, raise throws the exception under test, and sentence is the exact text
// SayFailure must return for it.
struct Case {
    const char* what;
    std::function<void()> raise;
    std::string sentence;
};

// A raise that returns adds a failure. Anything thrown that does not derive from std::exception
// escapes the loop and fails the whole test.
void ExpectSentences(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.raise();
            ADD_FAILURE() << "nothing raised";
        } catch (const std::exception& error) {
            EXPECT_EQ(SayFailure(error), c.sentence);
        }
    }
}

// The failure a handshake met on the socket below it, as the TLS layer carries it.
std::exception_ptr PeerClosedDuringHandshake() {
    // Captures a NetworkClosed inside its own catch block so it can be handed to a TlsError as the
    // failure underneath the handshake.
    try {
        throw platform::NetworkClosed(NetAttempt::Receive, Of("mail.example.org:465"));
    } catch (...) {
        return std::current_exception();
    }
}

// Each NetAttempt is met with the exception kinds it can end in: error, timeout, closed or
// aborted.
TEST(NetFailureWords, EachAttemptAndOutcomeReadsAsTheProgramsSay) {
    using platform::NetworkAborted;
    using platform::NetworkClosed;
    using platform::NetworkError;
    using platform::NetworkTimeout;
    using platform::TlsError;
    // Lambdas with [&] capture peer by reference; this holds because ExpectSentences calls them
    // before peer goes out of scope.
    const std::string peer = "mail.example.org:587";
    // A system text follows the catalog's sentence after a colon, while the numeric code never
    // appears in any sentence here. Timeouts and closed connections need only the subject, and a
    // closed connection reads the same on Receive and TlsReceive. TLS set-up without any text
    // falls back to unbekannter Fehler, and an empty server name leaves the sentence ending in a
    // colon and a space.
    ExpectSentences({
        {"sockets", [] { throw NetworkError(NetAttempt::StartSockets, Of({})); },
         "Windows Sockets konnten nicht gestartet werden."},
        {"wait", [] { throw NetworkError(NetAttempt::Wait, Of({}, 4, "Unterbrochen")); },
         "Fehler beim Warten auf die Verbindung: Unterbrochen"},
        {"stop", [] { throw NetworkAborted(NetAttempt::Wait, Of({})); },
         "Warten auf die Verbindung abgebrochen: der Dienst wird beendet."},
        {"resolve",
         [] { throw NetworkError(NetAttempt::Resolve, Of("mail.invalid", -2, "Name unbekannt")); },
         "Der Hostname mail.invalid konnte nicht aufgelöst werden: Name unbekannt"},
        {"connect", [&] { throw NetworkError(NetAttempt::Connect, Of(peer, 111, "abgewiesen")); },
         "Verbindung mit mail.example.org:587 fehlgeschlagen: abgewiesen"},
        {"connect late", [&] { throw NetworkTimeout(NetAttempt::Connect, Of(peer)); },
         "Zeitüberschreitung beim Verbinden mit mail.example.org:587"},
        {"closed here", [&] { throw NetworkError(NetAttempt::UseConnection, Of(peer)); },
         "Die Verbindung zu mail.example.org:587 ist geschlossen."},
        {"send", [&] { throw NetworkError(NetAttempt::Send, Of(peer, 32, "Broken pipe")); },
         "Senden an mail.example.org:587 fehlgeschlagen: Broken pipe"},
        {"send late", [&] { throw NetworkTimeout(NetAttempt::Send, Of(peer)); },
         "Zeitüberschreitung beim Senden an mail.example.org:587"},
        {"receive", [&] { throw NetworkError(NetAttempt::Receive, Of(peer, 104, "Reset")); },
         "Empfangen von mail.example.org:587 fehlgeschlagen: Reset"},
        {"receive late", [&] { throw NetworkTimeout(NetAttempt::Receive, Of(peer)); },
         "Zeitüberschreitung beim Warten auf Daten von mail.example.org:587"},
        {"closed there", [&] { throw NetworkClosed(NetAttempt::Receive, Of(peer)); },
         "Der Server mail.example.org:587 hat die Verbindung geschlossen."},
        {"closed in TLS", [&] { throw NetworkClosed(NetAttempt::TlsReceive, Of(peer)); },
         "Der Server mail.example.org:587 hat die Verbindung geschlossen."},
        {"TLS setup without reason", [] { throw TlsError(NetAttempt::SetUpTls, Of({})); },
         "TLS konnte nicht eingerichtet werden: unbekannter Fehler"},
        {"TLS twice", [&] { throw TlsError(NetAttempt::StartTlsAgain, Of(peer)); },
         "Die Verbindung zu mail.example.org:587 ist bereits verschlüsselt."},
        {"server name", [] { throw TlsError(NetAttempt::NameTlsServer, Of("")); },
         "Ungültiger Servername für TLS: "},
        {"buffer", [&] { throw TlsError(NetAttempt::BufferTls, Of(peer)); },
         "TLS-Puffer für mail.example.org:587 konnte nicht beschrieben werden."},
        {"handshake late", [&] { throw NetworkTimeout(NetAttempt::TlsHandshake, Of(peer)); },
         "Zeitüberschreitung beim TLS-Handshake mit mail.example.org:587"},
        {"handshake, OpenSSL's reason",
         [&] {
             // The library's error text is passed on unchanged, whatever code comes with it.
             throw TlsError(NetAttempt::TlsHandshake,
                            Of(peer, 0xA00010B, "error:0A00010B:SSL routines::wrong version"));
         },
         "TLS-Handshake mit mail.example.org:587 fehlgeschlagen: "
         "error:0A00010B:SSL routines::wrong version"},
        {"handshake broken below",
         [] {
             // With no system text, the captured cause is worded on its own and appended after the
             // colon, so both sentences name the peer.
             throw TlsError(NetAttempt::TlsHandshake, Of("mail.example.org:465"),
                            TlsRejection::None, PeerClosedDuringHandshake());
         },
         "TLS-Handshake mit mail.example.org:465 fehlgeschlagen: Der Server "
         "mail.example.org:465 hat die Verbindung geschlossen."},
        {"handshake, Windows' reason",
         [&] {
             // A TlsRejection replaces the system text with the catalog's own words, and the first
             // detail follows in brackets.
             throw TlsError(NetAttempt::TlsHandshake,
                            Of(peer, 0x80090331L, "Kein gemeinsamer Algorithmus", {"0x80090331"}),
                            TlsRejection::NoCommonProtocol);
         },
         "TLS-Handshake mit mail.example.org:587 fehlgeschlagen: Client und Server haben kein "
         "gemeinsames TLS-Verfahren (0x80090331)"},
        {"no certificate",
         [&] {
             // Without a rejection reason the system text is used, still followed by the detail in
             // brackets.
             throw TlsError(NetAttempt::ReceiveCertificate,
                            Of(peer, 0x80090304L, "Interner Fehler", {"0x80090304"}));
         },
         "Der Server mail.example.org:587 hat kein TLS-Zertifikat gesendet: Interner Fehler "
         "(0x80090304)"},
        {"certificate, OpenSSL's reason",
         [] {
             // No details, so no brackets follow the system text.
             throw TlsError(NetAttempt::VerifyCertificate,
                            Of("127.0.0.1", 18, "self-signed certificate"));
         },
         "Das TLS-Zertifikat von 127.0.0.1 wurde nicht akzeptiert: self-signed certificate"},
        {"certificate, Windows' reason",
         [] {
             throw TlsError(NetAttempt::VerifyCertificate,
                            Of("localhost", 0x800B0109L, "Stammzertifikat", {"0x800B0109"}),
                            TlsRejection::UntrustedRoot);
         },
         "Das TLS-Zertifikat von localhost wurde nicht akzeptiert: Die Zertifikatskette endet "
         "nicht bei einer vertrauenswürdigen Stammzertifizierungsstelle (0x800B0109)"},
        {"TLS send", [&] { throw TlsError(NetAttempt::TlsSend, Of(peer, 1, "bad record mac")); },
         "Senden über TLS an mail.example.org:587 fehlgeschlagen: bad record mac"},
        {"TLS receive",
         [&] { throw TlsError(NetAttempt::TlsReceive, Of(peer, 1, "decryption failed")); },
         "Empfangen über TLS von mail.example.org:587 fehlgeschlagen: decryption failed"},
        // A layer above raised it with its own sentence (the SMTP dialogue's deadline).
        {"worded above",
         [] { throw NetworkTimeout("Zeitüberschreitung: der Dialog dauerte zu lange."); },
         "Zeitüberschreitung: der Dialog dauerte zu lange."},
    });
}

// Every listed reason must have its own sentence: the system text must not show through, and no
// two reasons may share words. seen collects the sentences met so far.
TEST(NetFailureWords, EveryRejectionReasonHasItsWords) {
    const TlsRejection reasons[] = {
        TlsRejection::UntrustedRoot,    TlsRejection::NameMismatch,   TlsRejection::Expired,
        TlsRejection::WrongUsage,       TlsRejection::NoChain,        TlsRejection::Revoked,
        TlsRejection::NoCommonProtocol, TlsRejection::IllegalMessage,
    };
    std::vector<std::string> seen;
    for (const TlsRejection reason : reasons) {
        try {
            throw platform::TlsError(NetAttempt::VerifyCertificate, Of("h", 1, "system", {"0x1"}),
                                     reason);
        } catch (const std::exception& error) {
            const std::string sentence = SayFailure(error);
            EXPECT_EQ(sentence.find("system"), std::string::npos) << sentence;
            EXPECT_EQ(std::count(seen.begin(), seen.end(), sentence), 0) << sentence;
            seen.push_back(sentence);
        }
    }
}

// Opening, creating and deleting a key share one sentence with only the verb changed.
// RegistryTypeError takes just the value name and quotes it, and writing names the key from the
// first detail after in.
TEST(RegistryFailureWords, EachAttemptReadsAsTheProgramsSay) {
    using platform::RegistryAttempt;
    using platform::RegistryError;
    // Each doubled backslash in the source is one backslash in the key, as the expected sentences
    // show.
    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\X";
    ExpectSentences({
        {"not text", [] { throw platform::RegistryTypeError("QCheck"); },
         "Ungültiger Datentyp für 'QCheck'"},
        {"open",
         [&] { throw RegistryError(RegistryAttempt::OpenKey, Of(key, 5, "Zugriff verweigert")); },
         "Registrierungsschlüssel HKEY_LOCAL_MACHINE\\SOFTWARE\\X kann nicht geöffnet werden: "
         "Zugriff verweigert"},
        {"create",
         [&] { throw RegistryError(RegistryAttempt::CreateKey, Of(key, 5, "Zugriff verweigert")); },
         "Registrierungsschlüssel HKEY_LOCAL_MACHINE\\SOFTWARE\\X kann nicht angelegt werden: "
         "Zugriff verweigert"},
        {"delete",
         [&] { throw RegistryError(RegistryAttempt::DeleteKey, Of(key, 5, "Zugriff verweigert")); },
         "Registrierungsschlüssel HKEY_LOCAL_MACHINE\\SOFTWARE\\X kann nicht gelöscht werden: "
         "Zugriff verweigert"},
        {"read",
         [] {
             throw RegistryError(RegistryAttempt::ReadValue, Of("LogDir", 5, "Zugriff verweigert"));
         },
         "Registrierungswert LogDir nicht lesbar: Zugriff verweigert"},
        {"list",
         [] { throw RegistryError(RegistryAttempt::ListSubKeys, Of({}, 5, "Zugriff verweigert")); },
         "Unterschlüssel nicht lesbar: Zugriff verweigert"},
        {"write",
         [&] {
             throw RegistryError(RegistryAttempt::WriteValue,
                                 Of("QCheck", 5, "Zugriff verweigert", {key}));
         },
         "Registrierungswert QCheck in HKEY_LOCAL_MACHINE\\SOFTWARE\\X kann nicht geschrieben "
         "werden: Zugriff verweigert"},
        {"line break",
         [] {
             // Here the sentence is just the quoted value name and the system text; code 22 is not
             // shown.
             throw RegistryError(RegistryAttempt::WriteLineBreak, Of("A", 22, "Invalid argument"));
         },
         "Registrierungswert 'A': Invalid argument"},
        {"root file",
         [] {
             throw RegistryError(RegistryAttempt::SaveRootFile,
                                 Of("/etc/q/hklm.reg", 20, "Not a directory"));
         },
         "Registrierungsdatei /etc/q/hklm.reg: Not a directory"},
    });
}

// Some attempts keep the system text and some drop it. An exception outside the platform's kinds
// gives back its own what() unchanged.
TEST(TextFacilityFailureWords, SecretCollationDateAndConversionReadAsTheProgramsSay) {
    ExpectSentences({
        {"no secret store",
         [] { throw platform::SecretError(platform::SecretAttempt::UseSystemProtection, Of({})); },
         "Kennwortschutz durch das Betriebssystem ist hier nicht verfügbar"},
        {"DPAPI refused",
         [] {
             // Protection refused by the system yields the system text alone, with no lead-in.
             throw platform::SecretError(platform::SecretAttempt::Protect,
                                         Of({}, 5, "Zugriff verweigert"));
         },
         "Zugriff verweigert"},
        {"no collator",
         [] {
             throw platform::CollateError(platform::CollateAttempt::OpenCollator,
                                          Of({}, 2, "U_MISSING_RESOURCE_ERROR"));
         },
         "Sortierung nicht verfügbar: U_MISSING_RESOURCE_ERROR"},
        {"comparison",
         [] {
             // Comparison failures drop the system text and say only that the comparison failed.
             throw platform::CollateError(platform::CollateAttempt::Compare,
                                          Of({}, 87, "Falscher Parameter"));
         },
         "Textvergleich fehlgeschlagen"},
        {"date",
         [] {
             throw platform::DateTimeError(platform::DateTimeAttempt::FormatDate,
                                           Of({}, 87, "Falscher Parameter"));
         },
         "Datum nicht formatierbar: Falscher Parameter"},
        {"time",
         [] {
             throw platform::DateTimeError(platform::DateTimeAttempt::FormatTime,
                                           Of({}, 87, "Falscher Parameter"));
         },
         "Uhrzeit nicht formatierbar: Falscher Parameter"},
        {"too long",
         [] {
             // The length in the details stays out of the sentence.
             throw platform::ConversionFailure(platform::ConversionAttempt::Convert,
                                               Of({}, 0, {}, {"2147483648"}));
         },
         "Text zu lang für die Umwandlung"},
        // Anything else already carries its sentence.
        {"other", [] { throw std::runtime_error("Eigener Satz"); }, "Eigener Satz"},
    });
}

}  // namespace
