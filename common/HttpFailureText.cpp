#include "HttpFailureText.h"

std::string HttpFailureText(const platform::HttpError& error, const std::string& peer,
                            const platform::HttpOptions& options) {
    const std::string& host = error.Host();
    const std::string detail = error.SystemText().empty() ? "" : " (" + error.SystemText() + ")";
    switch (error.Step()) {
        case platform::HttpStep::Url:
            return peer + ": die Adresse ist keine http- oder https-URL mit einem Hostnamen.";
        case platform::HttpStep::Setup:
            return peer + ": die HTTP-Anfrage ließ sich nicht vorbereiten" + detail + ".";
        case platform::HttpStep::Proxy:
            return peer +
                   " ist nicht erreichbar: der Proxy-Server ist nicht zu finden oder "
                   "nicht erreichbar" +
                   detail + ".";
        case platform::HttpStep::Resolve:
            return peer + " ist nicht erreichbar: der Name " + host + " lässt sich nicht auflösen" +
                   detail + ".";
        case platform::HttpStep::Connect:
            return peer + " ist nicht erreichbar: keine Verbindung zu " + host + detail + ".";
        case platform::HttpStep::Tls:
            return peer + ": die TLS-Verbindung zu " + host +
                   " kam nicht zustande, etwa weil sein Zertifikat nicht geprüft werden konnte" +
                   detail + ".";
        case platform::HttpStep::Certificate:
            return peer + ": das Zertifikat von " + host +
                   " ist nicht vertrauenswürdig oder nicht für diesen Namen ausgestellt" + detail +
                   ".";
        case platform::HttpStep::Send:
            return peer + ": die Anfrage an " + host + " ließ sich nicht senden" + detail + ".";
        case platform::HttpStep::Receive:
            return peer + ": die Antwort von " + host + " kam nicht vollständig an" + detail + ".";
        case platform::HttpStep::Timeout:
            return peer + " hat nicht innerhalb von " +
                   std::to_string(options.timeoutMilliseconds / 1000) + " Sekunden geantwortet.";
        case platform::HttpStep::ReplyTooLarge:
            return peer + ": die Antwort ist länger als " +
                   std::to_string(options.maximumReplyBytes / 1024) +
                   " KB; das ist keine Antwort, die hierher gehört.";
    }
    return peer + ": " + error.what();
}
