#include "texts/settings_words.h"

std::string_view Words(SettingsWords id) {
    switch (id) {
        case SettingsWords::NotInteger:
            return "'%1' ist kein gültiger Integerwert";
        case SettingsWords::NotBoolean:
            return "'%1' ist kein gültiger Boolescher Wert";
        case SettingsWords::PasswordProtectedElsewhere:
            return "Das gespeicherte Kennwort ist auf diesem Rechner geschützt worden und kann "
                   "hier nicht entschlüsselt werden; bitte das Kennwort neu eingeben und "
                   "speichern";
    }
    return {};
}
