/*
 * Maps each SplashWords id to the text of a splash-screen program. The texts include step lines
 * for its start-up log, the list of installed products, the help dialog, errors from loading TGA
 * and BMP pictures, and dialog captions. Each case returns a literal, so the view stays valid for
 * the whole run. A value outside the cases yields an empty view.
 */
#include "texts/splash_words.h"

std::string_view Words(SplashWords id) {
    switch (id) {
        case SplashWords::ProgramStart:
            // ProgramStart, ProgramEnd and the Minimized, Restored and Closing lines each take one
            // value in %1, the last three inside square brackets.
            return "Programmstart: %1";
        case SplashWords::Param:
            return "Param [%1]: %2";
        case SplashWords::BackgroundCreating:
            return "SplashScrenn Background wird erstellt...";
        case SplashWords::ReadingRegistry:
            return "Registry wird gelesen...";
        case SplashWords::InstalledProduct:
            return "Installierte Anwendung [%1]: %2";
        case SplashWords::OpenGlInit:
            return "OpenGL wird initialisiert...";
        case SplashWords::MultitextureCheck:
            return "GL_ARB_multitexture-Unterstützung wird überprüpft...";
        case SplashWords::BackgroundLoading:
            return "SplashScreen Background wird geladen...";
        case SplashWords::AppActions:
            return "Anwendungsaktionen (Minimize, Restore) werden gesetzt...";
        case SplashWords::TimersStarting:
            return "Timer werden gestartet...";
        case SplashWords::NoAnimation:
            return "\"Water\"-Animation wird nicht unterstützt...";
        case SplashWords::FixedBackground:
            return "\"Fester\" SplashScreen Background wird gesetzt...";
        case SplashWords::Shown:
            return "Anwendung wird angezeigt (onShow)...";
        case SplashWords::AnimationStarting:
            return "Animation wird gestartet...";
        case SplashWords::Minimized:
            return "Anwendung wird minimiert... [%1]";
        case SplashWords::Restored:
            return "Anwendung wird wieder hergestellt... [%1]";
        case SplashWords::ProgramEnd:
            return "Programmende: %1";
        case SplashWords::Closing:
            return "Anwendung wird geschlossen... [%1]";
        case SplashWords::StepOk:
            // Both start with a space so they can be appended directly after a step text, such as
            // OpenGlInit, to mark its outcome.
            return " [O.K.]";
        case SplashWords::StepFailed:
            return " [fehlgeschlagen]";

        case SplashWords::ProductsHeadline:
            return "Installierte Anwendungen:";
        case SplashWords::NoProductsTitle:
            return "brevon - Splash";
        case SplashWords::NoProducts:
            return "Keine installierten Anwendungen gefunden.";

        case SplashWords::HelpText:
            // Lines end in \r\n, the line break Windows dialogs show, and \t tabs line up the
            // descriptions: short parameter names such as log and ? take two tabs, longer ones
            // such as nohidden and t=[xx] take one.
            return "brevon - SplashScreen\r\n"
                   "\r\n"
                   "Parameter:\r\n"
                   " - log\t\tLegt eine Logdatei beim beenden an (splash.log)\r\n"
                   " - nohidden\terstellt den dynamischen Hintergrund sichtbar (Attribute "
                   "'hidden' nicht gesetzt)\r\n"
                   " - t=[xx]\txx ist die Zeit in Sekunden die bis zum autom. beenden gewartet "
                   "wird\r\n"
                   " - ?\t\truft diesen Dialog auf\r\n"
                   " - help\t\truft diesen Dialog auf\r\n"
                   "\r\n"
                   "Have Fun\r\n"
                   "R. Lindqvor";

        case SplashWords::PictureUnreadable:
            // Two arguments joined by " - "; the TGA texts below keep the same " - " layout after
            // their %1.
            return "%1 - %2";
        case SplashWords::PictureNotFound:
            return "%1 not found";
        case SplashWords::TgaUnrecognized:
            return "%1 - unrecognized format";
        case SplashWords::TgaReadError:
            return "%1 - read error";
        case SplashWords::BmpTooShort:
            // Every Bmp text starts with the same "ungültiges Bitmap:" prefix and names no file,
            // unlike the TGA texts, which take it as %1.
            return "ungültiges Bitmap: Datei zu kurz";
        case SplashWords::BmpNotABitmap:
            return "ungültiges Bitmap: keine Bitmap-Datei";
        case SplashWords::BmpUnknownHeader:
            return "ungültiges Bitmap: unbekannter Bitmap-Kopf";
        case SplashWords::BmpUnsupportedFormat:
            return "ungültiges Bitmap: nicht unterstützte Farbtiefe oder Kompression";
        case SplashWords::BmpInvalidSize:
            return "ungültiges Bitmap: ungültige Bildgröße";
        case SplashWords::BmpTooLarge:
            return "ungültiges Bitmap: Bild zu groß";
        case SplashWords::BmpCompressedTopDown:
            return "ungültiges Bitmap: komprimiertes Bitmap von oben nach unten";
        case SplashWords::BmpNoPixels:
            return "ungültiges Bitmap: keine Bilddaten";
        case SplashWords::BmpSizeNotMatchingPixels:
            return "ungültiges Bitmap: Bildgröße passt nicht zu den Bilddaten";
        case SplashWords::BmpPixelsTooShort:
            return "ungültiges Bitmap: Bilddaten zu kurz";

        case SplashWords::ErrorCaption:
            return "Fehler";
        case SplashWords::CancelButton:
            // The & is not shown; in Windows dialog text it underlines the letter after it, here
            // A, as the button's access key.
            return "&Abbrechen";
    }
    // Returned only for a value outside the listed cases; the caller then gets an empty view.
    return {};
}
