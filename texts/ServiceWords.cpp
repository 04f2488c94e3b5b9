#include "texts/service_words.h"

std::string_view Words(ServiceWords id) {
    switch (id) {
        case ServiceWords::ReadOnlyElsewhere:
            return "%1 (der Dienst darf nur in seinen eigenen Ordnern schreiben; weitere mit "
                   "ReadWritePaths= in einem Drop-in freigeben)";
        case ServiceWords::ReadOnlyFolder:
            return "%1 (der Ordner %2 aus \"%3\" ist für den Dienst schreibgeschützt. Abhilfe: "
                   "\"systemctl edit %4\", dort \"[Service]\" und \"ReadWritePaths=%2\" eintragen, "
                   "dann \"systemctl restart %4\")";
    }
    return {};
}
