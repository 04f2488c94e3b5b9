/*
 * A process-wide frame counter that is on only when the frame-rate variable starts with '1'.
 * FrameDone adds frames and their times, and Report prints the totals.
 */
#include "FrameRateCounter.h"

#include <cstdio>
#include <cstdlib>

namespace splash {

FrameRateCounter& FrameRateCounter::Instance() {
    static FrameRateCounter counter;
    return counter;
}

FrameRateCounter::FrameRateCounter() {
    const char* frameRate = std::getenv("QUARVIS_SPLASH_FRAME_RATE");
    // Only the first character is checked, so "10" also turns counting on.
    counting_ = frameRate != nullptr && frameRate[0] == '1';
}

void FrameRateCounter::FrameDone(std::uint32_t frameMilliseconds) {
    if (counting_) {
        ++frames_;
        frameMilliseconds_ += frameMilliseconds;
    }
}

void FrameRateCounter::Report() const {
    if (counting_) {
        std::printf("frames %llu milliseconds %llu\n", static_cast<unsigned long long>(frames_),
                    static_cast<unsigned long long>(frameMilliseconds_));
        std::fflush(stdout);
    }
}

}  // namespace splash
