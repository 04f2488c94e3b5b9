/*
 * Maps each FileWords id to a German template for settings-file, folder and install-key failures,
 * with %1, %2 and %3 as numbered slots; an id outside the enum yields an empty view. Several
 * messages come in pairs, one bare and one with a trailing reason slot, so a caller can pick the
 * form by whether it has a reason.
 */
#include "texts/file_words.h"

std::string_view Words(FileWords id) {
    switch (id) {
        case FileWords::CannotWrite:
            return "In %1 kann nicht geschrieben werden";
        case FileWords::CannotWriteReason:
            return "In %1 kann nicht geschrieben werden: %2";
        case FileWords::SettingsFileMissing:
            return "Einstellungsdatei %1 fehlt";
        // The template is only "%1: %2", so the second slot must carry the whole explanation.
        case FileWords::SettingsFileNotRegular:
            return "Einstellungsdatei %1: %2";
        case FileWords::SettingsFileUnreadable:
            return "Einstellungsdatei %1 nicht lesbar: %2";
        case FileWords::FolderNotCreatable:
            return "Verzeichnis kann nicht erstellt werden";
        case FileWords::FolderNotCreatableReason:
            return "Verzeichnis kann nicht erstellt werden: %1: %2";
        case FileWords::InstallValueNotAbsolute:
            // Three slots in order: the value's name, the key, and the value itself, in quotes.
            return "Ungültiger Wert für '%1' im Installationsschlüssel %2: '%3' ist kein "
                   "vollständiger Pfad";
        case FileWords::InstallKeyUnreadable:
            return "Installationsschlüssel %1 nicht lesbar: %2";
        case FileWords::InstallKeyNotFound:
            return "Installationsschlüssel %1 nicht gefunden";
        case FileWords::InstallKeyNotFoundInFile:
            return "Installationsschlüssel %1 nicht gefunden in %2";
        case FileWords::InstallValueMissing:
            return "Wert '%1' im Installationsschlüssel %2 fehlt oder ist leer";
    }
    return {};
}
