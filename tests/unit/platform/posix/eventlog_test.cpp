#include "platform/eventlog.h"

#include <gtest/gtest.h>

namespace {

// Where no event viewer exists, standard error is where the journal and a console see it.
TEST(EventLogTest, ErrorEventAlsoGoesToStandardError) {
    testing::internal::CaptureStderr();
    platform::ReportErrorEvent("ServiceQuarvis", "Verzeichnis kann nicht erstellt werden");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ServiceQuarvis: Verzeichnis kann nicht erstellt werden\n");
}

}  // namespace
