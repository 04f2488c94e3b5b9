// The texture loader's failure report: the standard error dialog ("Fehler", error icon, one
// button "&Abbrechen"), then the program ends with exit code 1.
#pragma once

#include <string>

namespace splash {

[[noreturn]] void ShowTextureErrorAndEnd(const std::string& message);

}  // namespace splash
