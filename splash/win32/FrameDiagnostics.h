// Diagnostic aids for the screenshot tests and the frame-rate benchmark; both are off unless
// their environment variable is set, and neither is part of the program's command line.
//   QUARVIS_SPLASH_FRAME_DUMP=<folder>: the back buffer of the first frame drawn after 0.6 s and
//     after 1.2 s of animation (random drops fall about every 0.5 s, so the water has moved in
//     between) is written there as frame1.ppm and frame2.ppm (binary PPM, top row first). The
//     front buffer cannot be read back reliably, so the frame is read before the swap.
//   QUARVIS_SPLASH_FRAME_RATE=1: at the end, one line "frames <n> milliseconds <t>" on the
//     standard output, counting the frames of all animation runs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace splash {

class FrameDiagnostics {
  public:
    static FrameDiagnostics& Instance();
    // A frame is drawn and finished; the buffers are not swapped yet.
    void BeforeSwap(HWND surface);
    // The frame is shown and took this long (update, drawing and swap).
    void FrameDone(std::uint32_t frameMilliseconds);
    void ReportFrameRate() const;

  private:
    FrameDiagnostics();
    void Dump(HWND surface, const std::string& path) const;
    std::string dumpFolder_;
    bool countFrames_ = false;
    std::uint32_t firstFrameTick_ = 0;
    int dumped_ = 0;
    std::uint64_t frames_ = 0;
    std::uint64_t frameMilliseconds_ = 0;
};

}  // namespace splash
