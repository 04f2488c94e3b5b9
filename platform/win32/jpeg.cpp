// JPEG decoding through the Windows Imaging Component: the system's own decoder, so no JPEG
// library has to be shipped with the programs.
#include "platform/jpeg.h"

#include <windows.h>

// The GUIDs are defined here rather than taken from an import library.
#include <initguid.h>
#include <wincodec.h>

#include <cstdint>
#include <limits>
#include <utility>

namespace platform {

namespace {

// Owns one reference of a COM interface.
template <typename Interface>
class ComReference {
  public:
    ComReference() = default;
    ComReference(const ComReference&) = delete;
    ComReference& operator=(const ComReference&) = delete;
    ~ComReference() {
        if (pointer_ != nullptr) {
            pointer_->Release();
        }
    }
    Interface* operator->() const { return pointer_; }
    Interface* Get() const { return pointer_; }
    Interface** Receive() { return &pointer_; }

  private:
    Interface* pointer_ = nullptr;
};

// COM for the calling thread for the length of one decode; a thread that already uses COM in
// another apartment model keeps it (the imaging factory works in both).
class ComScope {
  public:
    ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope() {
        if (SUCCEEDED(result_)) {
            CoUninitialize();
        }
    }

  private:
    HRESULT result_;
};

void Check(HRESULT result, const char* step) {
    if (FAILED(result)) {
        throw JpegError(std::string("JPEG decoding failed (") + step + ")");
    }
}

}  // namespace

JpegImage DecodeJpeg(const std::string& bytes) {
    if (bytes.size() > std::numeric_limits<DWORD>::max()) {
        throw JpegError("JPEG data too large");
    }
    ComScope com;
    ComReference<IWICImagingFactory> factory;
    Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                           IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Receive())),
          "imaging factory");

    // The stream reads the caller's buffer in place; it lives shorter than bytes.
    ComReference<IWICStream> stream;
    Check(factory->CreateStream(stream.Receive()), "stream");
    auto* data = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
    Check(stream->InitializeFromMemory(data, static_cast<DWORD>(bytes.size())), "stream");

    ComReference<IWICBitmapDecoder> decoder;
    Check(factory->CreateDecoder(GUID_ContainerFormatJpeg, nullptr, decoder.Receive()), "decoder");
    Check(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand), "not a JPEG");
    ComReference<IWICBitmapFrameDecode> frame;
    Check(decoder->GetFrame(0, frame.Receive()), "frame");

    UINT width = 0;
    UINT height = 0;
    Check(frame->GetSize(&width, &height), "size");
    const std::uint64_t rowBytes = std::uint64_t{width} * 3;
    const std::uint64_t totalBytes = rowBytes * height;
    if (width == 0 || height == 0 ||
        totalBytes > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        throw JpegError("JPEG picture size out of range");
    }

    // Grayscale and CMYK pictures come out as 24-bit colour as well.
    ComReference<IWICFormatConverter> converter;
    Check(factory->CreateFormatConverter(converter.Receive()), "converter");
    Check(converter->Initialize(frame.Get(), GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone,
                                nullptr, 0.0, WICBitmapPaletteTypeCustom),
          "colour conversion");

    JpegImage image;
    image.width = static_cast<std::int32_t>(width);
    image.height = static_cast<std::int32_t>(height);
    image.rgb.resize(static_cast<std::size_t>(totalBytes));
    Check(converter->CopyPixels(nullptr, static_cast<UINT>(rowBytes), static_cast<UINT>(totalBytes),
                                image.rgb.data()),
          "pixels");
    for (std::size_t offset = 0; offset + 2 < image.rgb.size(); offset += 3) {
        std::swap(image.rgb[offset], image.rgb[offset + 2]);
    }
    return image;
}

}  // namespace platform
