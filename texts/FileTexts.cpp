/*
 * Maps each FileText id to a fixed German message template for file and folder failures, where %1
 * marks the slot for a path or a system code. The returned views point at string literals, which
 * live for the whole program, so callers may keep them. SidUnavailable and the NotRegular family
 * take no slot. The NotRegular texts read as a bare reason ("not an ordinary file, but ..."), so
 * another message can embed them.
 */
#include "platform/report_texts.h"

namespace platform {

// A value outside the named enumerators, such as one cast from an integer, matches no case and
// falls through to the empty view at the end.
std::string_view Words(FileText id) {
    switch (id) {
        case FileText::Unreadable:
            return "Datei nicht lesbar: %1";
        case FileText::Unwritable:
            return "Datei nicht beschreibbar: %1";
        case FileText::WriteFailed:
            return "Schreibfehler in %1";
        case FileText::Unreplaceable:
            return "Datei nicht ersetzbar: %1";
        case FileText::FolderUnreadable:
            return "Verzeichnis nicht lesbar: %1";
        case FileText::RightsUnchangeable:
            return "Rechte nicht änderbar: %1";
        case FileText::AttributesUnreadable:
            return "Attribute nicht lesbar: %1";
        case FileText::AttributesUnchangeable:
            return "Attribute nicht änderbar: %1";
        case FileText::SidUnavailable:
            return "SID nicht erstellbar";
        case FileText::LockUnusable:
            return "Sperrdatei nicht nutzbar: %1";
        case FileText::UnknownSystemError:
            return "Systemfehler %1";
        // Each NotRegular text begins with the same phrase, so the plain form and the typed forms
        // read alike and differ only in the kind of object they name.
        case FileText::NotRegular:
            return "keine gewöhnliche Datei";
        case FileText::NotRegularNamedPipe:
            return "keine gewöhnliche Datei, sondern eine benannte Pipe";
        case FileText::NotRegularFifo:
            return "keine gewöhnliche Datei, sondern eine benannte Pipe (FIFO)";
        case FileText::NotRegularCharacterDevice:
            return "keine gewöhnliche Datei, sondern ein Zeichengerät";
        case FileText::NotRegularBlockDevice:
            return "keine gewöhnliche Datei, sondern ein Blockgerät";
        case FileText::NotRegularDevice:
            return "keine gewöhnliche Datei, sondern ein Gerät";
        case FileText::NotRegularSocket:
            return "keine gewöhnliche Datei, sondern ein Socket";
        case FileText::NotRegularFolder:
            return "keine gewöhnliche Datei, sondern ein Ordner";
        case FileText::NotRegularSymbolicLink:
            return "keine gewöhnliche Datei, sondern ein symbolischer Link";
        case FileText::NotRegularLinkOrJunction:
            return "keine gewöhnliche Datei, sondern ein symbolischer Link oder eine Verbindung";
    }
    return {};
}

}  // namespace platform
