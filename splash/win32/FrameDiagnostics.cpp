/*
 * A single process-wide diagnostics object, set up once from environment variables. A dump folder
 * turns on writing the back buffer of two frames as PPM files, and a frame-rate value starting
 * with '1' turns on counting. BeforeSwap decides when to dump by the time since the first frame it
 * saw, and FrameDone accumulates the totals printed by ReportFrameRate.
 */
#include "FrameDiagnostics.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "OpenGl.h"

namespace splash {

namespace {

// Far apart: under Wine most of a frame's time goes to the message pumping, which the ripples'
// clock does not count, so the water needs a few seconds of animation to move visibly.
constexpr std::array<std::uint32_t, 2> DumpAfterMilliseconds{500, 3000};

}  // namespace

FrameDiagnostics& FrameDiagnostics::Instance() {
    static FrameDiagnostics diagnostics;
    return diagnostics;
}

FrameDiagnostics::FrameDiagnostics() {
    if (const char* folder = std::getenv("QUARVIS_SPLASH_FRAME_DUMP")) {
        dumpFolder_ = folder;
    }
    const char* frameRate = std::getenv("QUARVIS_SPLASH_FRAME_RATE");
    countFrames_ = frameRate != nullptr && frameRate[0] == '1';
}

void FrameDiagnostics::FrameDone(std::uint32_t frameMilliseconds) {
    if (countFrames_) {
        ++frames_;
        frameMilliseconds_ += frameMilliseconds;
    }
}

void FrameDiagnostics::BeforeSwap(HWND surface) {
    if (dumpFolder_.empty() || dumped_ >= static_cast<int>(DumpAfterMilliseconds.size())) {
        return;
    }
    const auto now = static_cast<std::uint32_t>(GetTickCount());
    // The tick of the first frame is the zero point; unsigned subtraction keeps the difference
    // right across a GetTickCount wrap.
    if (firstFrameTick_ == 0) {
        firstFrameTick_ = now;
    }
    // Example: the first frame comes at tick T. The first frame at T+500 or later writes
    // frame1.ppm, and the first at T+3000 or later writes frame2.ppm; after that the early return
    // ends all work.
    if (now - firstFrameTick_ < DumpAfterMilliseconds[static_cast<std::size_t>(dumped_)]) {
        return;
    }
    ++dumped_;
    Dump(surface, dumpFolder_ + "\\frame" + std::to_string(dumped_) + ".ppm");
}

void FrameDiagnostics::ReportFrameRate() const {
    if (countFrames_) {
        std::printf("frames %llu milliseconds %llu\n", static_cast<unsigned long long>(frames_),
                    static_cast<unsigned long long>(frameMilliseconds_));
        std::fflush(stdout);
    }
}

void FrameDiagnostics::Dump(HWND surface, const std::string& path) const {
    RECT client{};
    GetClientRect(surface, &client);
    const int width = client.right;
    const int height = client.bottom;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
    gl.glReadBuffer(GL_BACK);
    // Pack alignment 1 makes every row exactly width x 3 bytes, matching rowBytes.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    std::ofstream file(path, std::ios::binary);
    file << "P6\n" << width << ' ' << height << "\n255\n";
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (int row = height - 1; row >= 0; --row) {  // OpenGL's rows run bottom-up
        file.write(reinterpret_cast<const char*>(pixels.data()) + row * rowBytes,
                   static_cast<std::streamsize>(rowBytes));
    }
}

}  // namespace splash
