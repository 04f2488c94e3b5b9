#include "texts/registry_failures.h"

#include <string_view>

#include "texts/say.h"

namespace {

using platform::RegistryAttempt;

enum class RegistryWords {
    NotText,          // %1 the value that holds no text
    KeyNotOpened,     // %1 the key with its root, %2 the system's text
    KeyNotCreated,    // %1 the key with its root, %2 the system's text
    KeyNotDeleted,    // %1 the key with its root, %2 the system's text
    ValueNotRead,     // %1 the value, %2 the system's text
    ValueNotWritten,  // %1 the value, %2 the key with its root, %3 the system's text
    SubKeysNotRead,   // %1 the system's text
    RootFileFailed,   // POSIX: %1 the file of a root, %2 the system's text
    ValueRefused,     // POSIX: %1 the value, %2 the system's text
};

std::string_view Words(RegistryWords id) {
    switch (id) {
        case RegistryWords::NotText:
            return "Ungültiger Datentyp für '%1'";
        case RegistryWords::KeyNotOpened:
            return "Registrierungsschlüssel %1 kann nicht geöffnet werden: %2";
        case RegistryWords::KeyNotCreated:
            return "Registrierungsschlüssel %1 kann nicht angelegt werden: %2";
        case RegistryWords::KeyNotDeleted:
            return "Registrierungsschlüssel %1 kann nicht gelöscht werden: %2";
        case RegistryWords::ValueNotRead:
            return "Registrierungswert %1 nicht lesbar: %2";
        case RegistryWords::ValueNotWritten:
            return "Registrierungswert %1 in %2 kann nicht geschrieben werden: %3";
        case RegistryWords::SubKeysNotRead:
            return "Unterschlüssel nicht lesbar: %1";
        case RegistryWords::RootFileFailed:
            return "Registrierungsdatei %1: %2";
        case RegistryWords::ValueRefused:
            return "Registrierungswert '%1': %2";
    }
    return {};
}

}  // namespace

std::string Say(const platform::RegistryError& error) {
    const platform::Facts& facts = error.Known();
    const std::string& subject = facts.subject;
    const std::string& reason = facts.systemText;
    switch (error.Attempt()) {
        case RegistryAttempt::OpenKey:
            return Say(RegistryWords::KeyNotOpened, subject, reason);
        case RegistryAttempt::CreateKey:
            return Say(RegistryWords::KeyNotCreated, subject, reason);
        case RegistryAttempt::DeleteKey:
            return Say(RegistryWords::KeyNotDeleted, subject, reason);
        case RegistryAttempt::ReadValue:
            return Say(RegistryWords::ValueNotRead, subject, reason);
        case RegistryAttempt::ReadText:
            return Say(RegistryWords::NotText, subject);
        case RegistryAttempt::ListSubKeys:
            return Say(RegistryWords::SubKeysNotRead, reason);
        case RegistryAttempt::WriteValue:
            return Say(RegistryWords::ValueNotWritten, subject,
                       facts.details.empty() ? std::string() : facts.details.front(), reason);
        case RegistryAttempt::WriteLineBreak:
            return Say(RegistryWords::ValueRefused, subject, reason);
        case RegistryAttempt::SaveRootFile:
            return Say(RegistryWords::RootFileFailed, subject, reason);
    }
    return error.what();
}

std::string Say(const platform::RegistryTypeError& error) {
    return Say(RegistryWords::NotText, error.Known().subject);
}
