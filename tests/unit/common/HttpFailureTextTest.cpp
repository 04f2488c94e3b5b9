/*
 * Checks that HttpFailureText turns a platform::HttpError for each HttpStep into one German
 * sentence that starts with the peer text it is given. A table pairs a step and the system's text
 * with the whole sentence expected. One HttpOptions value supplies the timeout and reply limit
 * that the Timeout and ReplyTooLarge sentences quote.
 */
#include "HttpFailureText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::HttpStep;

// Every step's sentence, whole: with the system's reason in parentheses where it gave one, and
// the peer and the host where the sentence names them.
TEST(HttpFailureTextTest, EveryStepReadsAsOneSentenceWithOrWithoutTheSystemsReason) {
    // One row per sentence; Setup and Connect appear twice, with and without system text, to show
    // the parenthesis is added only when that text is non-empty.
    struct Case {
        HttpStep step;
        std::string systemText;
        std::string sentence;
    };
    // The peer text is passed through verbatim as the sentence's subject, so every expected
    // sentence is built on it.
    const std::string peer = "Der Ping-Endpunkt https://ping.example";
    const std::vector<Case> cases = {
        {HttpStep::Url, "no host",
         peer + ": die Adresse ist keine http- oder https-URL mit einem Hostnamen."},
        {HttpStep::Setup, "", peer + ": die HTTP-Anfrage ließ sich nicht vorbereiten."},
        {HttpStep::Setup, "out of memory",
         peer + ": die HTTP-Anfrage ließ sich nicht vorbereiten (out of memory)."},
        {HttpStep::Proxy, "",
         peer + " ist nicht erreichbar: der Proxy-Server ist nicht zu finden oder nicht "
                "erreichbar."},
        {HttpStep::Resolve, "no such name",
         peer + " ist nicht erreichbar: der Name ping.example lässt sich nicht auflösen (no "
                "such name)."},
        {HttpStep::Connect, "", peer + " ist nicht erreichbar: keine Verbindung zu ping.example."},
        {HttpStep::Connect, "refused",
         peer + " ist nicht erreichbar: keine Verbindung zu ping.example (refused)."},
        {HttpStep::Tls, "",
         peer + ": die TLS-Verbindung zu ping.example kam nicht zustande, etwa weil sein "
                "Zertifikat nicht geprüft werden konnte."},
        {HttpStep::Certificate, "expired",
         peer + ": das Zertifikat von ping.example ist nicht vertrauenswürdig oder nicht für "
                "diesen Namen ausgestellt (expired)."},
        {HttpStep::Send, "", peer + ": die Anfrage an ping.example ließ sich nicht senden."},
        {HttpStep::Receive, "reset",
         peer + ": die Antwort von ping.example kam nicht vollständig an (reset)."},
        {HttpStep::Timeout, "ignored", peer + " hat nicht innerhalb von 7 Sekunden geantwortet."},
        {HttpStep::ReplyTooLarge, "",
         peer + ": die Antwort ist länger als 64 KB; das ist keine Antwort, die hierher gehört."},
    };
    platform::HttpOptions options;
    // 7500 ms reads as "7 Sekunden" in the Timeout sentence, so the half second is dropped, not
    // rounded up.
    options.timeoutMilliseconds = 7500;
    // 65536 bytes reads as "64 KB" in the ReplyTooLarge sentence.
    options.maximumReplyBytes = 64 * 1024;
    for (const Case& c : cases) {
        // The host given here is the one the Resolve, Connect, Tls, Certificate, Send and Receive
        // sentences name. The Url and Timeout rows show their system text ("no host", "ignored")
        // left out of the sentence.
        const platform::HttpError error(c.step, "https", "ping.example", 1, c.systemText);
        EXPECT_EQ(HttpFailureText(error, peer, options), c.sentence);
    }
}

}  // namespace
