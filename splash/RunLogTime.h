// The date and time texts of the run log's lines, in the user's formats.
#pragma once

#include <string>

// The current local date and time in the user's short date and long time format, "date time";
// and the time alone.
std::string NowDateTimeText();
std::string NowTimeText();
