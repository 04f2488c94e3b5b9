// Diagnostic aid for the screenshot tests, off unless the environment variable
// QUARVIS_SPLASH_FRAME_DUMP names a folder: then the back buffer of the first frame drawn after
// 1.0 s and after 1.4 s of animation is written there as frame1.ppm and frame2.ppm (binary PPM,
// top row first). The front buffer cannot be read back reliably, so this reads the frame
// before the swap.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace splash {

class FrameDump {
  public:
    static FrameDump& Instance();
    void AfterFrame(HWND surface);

  private:
    FrameDump();
    void Write(HWND surface, const std::string& path) const;
    std::string folder_;
    std::uint32_t startTick_ = 0;
    int written_ = 0;
};

}  // namespace splash
