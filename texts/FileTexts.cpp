#include "platform/report_texts.h"

namespace platform {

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
        case FileText::NotRegular:
            return "keine gewöhnliche Datei";
        case FileText::NotRegularBut:
            return "keine gewöhnliche Datei, sondern %1";
        case FileText::KindNamedPipe:
            return "eine benannte Pipe";
        case FileText::KindFifo:
            return "eine benannte Pipe (FIFO)";
        case FileText::KindCharacterDevice:
            return "ein Zeichengerät";
        case FileText::KindBlockDevice:
            return "ein Blockgerät";
        case FileText::KindDevice:
            return "ein Gerät";
        case FileText::KindSocket:
            return "ein Socket";
        case FileText::KindFolder:
            return "ein Ordner";
        case FileText::KindSymbolicLink:
            return "ein symbolischer Link";
        case FileText::KindLinkOrJunction:
            return "ein symbolischer Link oder eine Verbindung";
    }
    return {};
}

}  // namespace platform
