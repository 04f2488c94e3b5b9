// Words with gaps: %1 to %9 stand for the details handed in, %% for a percent sign. The platform
// layer's reports are worded this way, so the words can live with the program.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace base {

// A gap without a detail (%4 when three are given) and a % before anything else stay as they
// stand, so a wording slip shows in the text instead of losing it.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> details);

}  // namespace base
