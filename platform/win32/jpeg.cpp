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
#include <vector>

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

void Check(HRESULT result, JpegAttempt step) {
    if (FAILED(result)) {
        throw JpegError(step, {.subject = {}, .details = {}, .code = result, .systemText = {}});
    }
}

}  // namespace

JpegImage DecodeJpeg(const std::string& bytes) {
    if (bytes.size() > std::numeric_limits<DWORD>::max()) {
        throw JpegError(JpegAttempt::TakeData, {});
    }
    ComScope com;
    ComReference<IWICImagingFactory> factory;
    Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                           IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Receive())),
          JpegAttempt::CreateImagingFactory);

    // The stream reads the caller's buffer in place; it lives shorter than bytes.
    ComReference<IWICStream> stream;
    Check(factory->CreateStream(stream.Receive()), JpegAttempt::CreateStream);
    auto* data = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
    Check(stream->InitializeFromMemory(data, static_cast<DWORD>(bytes.size())),
          JpegAttempt::CreateStream);

    ComReference<IWICBitmapDecoder> decoder;
    Check(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnLoad,
                                           decoder.Receive()),
          JpegAttempt::CreateDecoder);
    GUID container{};
    Check(decoder->GetContainerFormat(&container), JpegAttempt::ReadContainerFormat);
    if (!IsEqualGUID(container, GUID_ContainerFormatJpeg)) {
        throw JpegError(JpegAttempt::RecogniseJpeg, {});
    }
    ComReference<IWICBitmapFrameDecode> frame;
    Check(decoder->GetFrame(0, frame.Receive()), JpegAttempt::ReadFrame);

    UINT width = 0;
    UINT height = 0;
    Check(frame->GetSize(&width, &height), JpegAttempt::ReadSize);
    const std::uint64_t pixelCount = std::uint64_t{width} * height;
    if (width == 0 || height == 0 ||
        pixelCount * 4 > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
        throw JpegError(JpegAttempt::CheckSize, {});
    }

    // Every colour model (grayscale, CMYK, YCbCr) converts to 32-bit BGRA on every WIC
    // implementation; narrower targets are not offered everywhere.
    ComReference<IWICFormatConverter> converter;
    Check(factory->CreateFormatConverter(converter.Receive()), JpegAttempt::CreateConverter);
    Check(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                nullptr, 0.0, WICBitmapPaletteTypeCustom),
          JpegAttempt::ConvertColours);
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(pixelCount * 4));
    const WICRect whole{0, 0, static_cast<INT>(width), static_cast<INT>(height)};
    Check(converter->CopyPixels(&whole, width * 4, static_cast<UINT>(bgra.size()), bgra.data()),
          JpegAttempt::CopyPixels);

    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(pixelCount * 3));
    for (std::size_t pixel = 0; pixel < pixelCount; ++pixel) {
        rgb[pixel * 3] = bgra[pixel * 4 + 2];
        rgb[pixel * 3 + 1] = bgra[pixel * 4 + 1];
        rgb[pixel * 3 + 2] = bgra[pixel * 4];
    }
    JpegImage image;
    image.width = static_cast<std::int32_t>(width);
    image.height = static_cast<std::int32_t>(height);
    image.rgb = std::move(rgb);
    return image;
}

}  // namespace platform
