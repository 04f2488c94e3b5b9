#include "texts/service_host_words.h"

#include "texts/failure_words.h"

// Builds a ServiceHostWords value holding the same German texts as the ServiceHostText ids, and
// returns it by value. It adds a sayError callback that captures nothing and hands any
// std::exception it is given to SayFailure.
platform::ServiceHostWords HostWords() {
    platform::ServiceHostWords words;
    words.installFailed = "Service \"%1\" konnte nicht installiert werden; Fehler: \"%2\"";
    words.uninstallFailed = "Service \"%1\" konnte nicht deinstalliert werden; Fehler: \"%2\"";
    words.installed = "Service erfolgreich installiert";
    words.uninstalled = "Service erfolgreich deinstalliert";
    words.executeFailed = "Service fehlgeschlagen bei execute:%1";
    words.unknownError = "Unbekannter Fehler";
    words.errorCaption = "Fehler";
    words.informationCaption = "Information";
    words.sayError = [](const std::exception& error) { return SayFailure(error); };
    return words;
}
