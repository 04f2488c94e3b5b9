// Frame rate of the water animation, for the benchmark (bench/splash_fps.sh); off unless
// QUARVIS_SPLASH_FRAME_RATE=1 is set, and not part of the program's command line. At the end the
// program prints one line "frames <n> milliseconds <t>" on the standard output, counting the
// frames of all animation runs and the sum of their measured frame times.
#pragma once

#include <cstdint>

namespace splash {

class FrameRateCounter {
  public:
    static FrameRateCounter& Instance();
    // A frame is shown and took this long (update, drawing and swap).
    void FrameDone(std::uint32_t frameMilliseconds);
    void Report() const;

  private:
    FrameRateCounter();
    bool counting_ = false;
    std::uint64_t frames_ = 0;
    std::uint64_t frameMilliseconds_ = 0;
};

}  // namespace splash
