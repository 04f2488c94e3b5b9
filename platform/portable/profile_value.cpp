// The cut that the profile functions make is found the same way on both systems: through
// ReadProfileString itself, so that the Windows functions are asked exactly as for the value.
#include "platform/profile.h"

#include <algorithm>

#include "platform/text.h"

namespace platform {
namespace {

std::size_t Utf16Units(const std::string& text) {
    return Utf8ToUtf16(text).size();
}

// A value that fills the buffer may have been cut there. The cut leaves out half a surrogate
// pair, so a value one unit short of the buffer's room may have been cut as well.
bool FillsBuffer(std::size_t units, std::size_t bufferChars) {
    return bufferChars > 0 && units + 2 >= bufferChars;
}

}  // namespace

ProfileValue ReadProfileValue(const std::string& fileName, const std::string& section,
                              const std::string& key, const std::string& defaultValue,
                              std::size_t bufferChars) {
    ProfileValue value;
    value.text = ReadProfileString(fileName, section, key, defaultValue, bufferChars);
    value.stored = value.text;
    value.storedUnits = Utf16Units(value.text);
    std::size_t larger = bufferChars;
    while (FillsBuffer(value.storedUnits, larger) && larger < LongestWholeProfileValue + 1) {
        larger =
            std::min(std::max(larger * 16, std::size_t{64 * 1024}), LongestWholeProfileValue + 1);
        value.stored = ReadProfileString(fileName, section, key, defaultValue, larger);
        value.storedUnits = Utf16Units(value.stored);
    }
    value.cut = value.stored != value.text;
    return value;
}

}  // namespace platform
