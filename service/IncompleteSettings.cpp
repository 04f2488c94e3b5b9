#include "IncompleteSettings.h"

#include <exception>

#include "LoadFunctions.h"
#include "mail/SmtpClient.h"

std::vector<std::string> MissingSettings() {
    std::vector<std::string> missing;
    const std::string from = ReadSetting(Setting::From, Reader::Service);
    const std::string to = ReadSetting(Setting::To, Reader::Service);
    try {
        // The mail's own check, so that what is reported here is what would refuse the mail.
        CheckMailAddresses(MailMessage{from, to, "", ""});
    } catch (const std::exception& error) {
        missing.emplace_back(error.what());
    }
    if (ReadSetting(Setting::SmtpServer, Reader::Service).empty())
        missing.emplace_back("Das Feld \"SMTP Server\" ist leer.");
    if (ReadSetting(Setting::WatchedFolder, Reader::Service).empty())
        missing.emplace_back("Das Feld \"Pfad\" (der überwachte Ordner) ist leer.");
    return missing;
}

void IncompleteSettingsReport::Update(const std::vector<std::string>& missing) {
    if (missing == missing_)
        return;
    if (!missing.empty()) {
        std::string message =
            "Quarvis ist nicht vollständig eingerichtet und meldet keine Änderungen:";
        for (const std::string& sentence : missing)
            message += " " + sentence;
        report_(message, true);
    } else {
        report_("Quarvis ist jetzt vollständig eingerichtet: Änderungen werden per Mail gemeldet.",
                false);
    }
    missing_ = missing;
}
