#include "FrameDump.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "OpenGl.h"

namespace splash {

namespace {

constexpr std::array<std::uint32_t, 2> DumpAfterMilliseconds{1000, 1400};

}  // namespace

FrameDump& FrameDump::Instance() {
    static FrameDump dump;
    return dump;
}

FrameDump::FrameDump() {
    if (const char* folder = std::getenv("QUARVIS_SPLASH_FRAME_DUMP")) {
        folder_ = folder;
    }
}

void FrameDump::AfterFrame(HWND surface) {
    if (folder_.empty() || written_ >= static_cast<int>(DumpAfterMilliseconds.size())) {
        return;
    }
    const auto now = static_cast<std::uint32_t>(GetTickCount());
    if (startTick_ == 0) {
        startTick_ = now;
    }
    if (now - startTick_ < DumpAfterMilliseconds[static_cast<std::size_t>(written_)]) {
        return;
    }
    ++written_;
    Write(surface, folder_ + "\\frame" + std::to_string(written_) + ".ppm");
}

void FrameDump::Write(HWND surface, const std::string& path) const {
    RECT client{};
    GetClientRect(surface, &client);
    const int width = client.right;
    const int height = client.bottom;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
    gl.glReadBuffer(GL_BACK);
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
