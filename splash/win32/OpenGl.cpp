/*
 * Loads the OpenGL and GLU libraries at run time into the global table gl. It then picks a pixel
 * format and creates a rendering context for a device context, and fetches the multitexture
 * extension entry points once a context is current. The file-level statics are the shared state:
 * the two module handles alone decide OpenGLLoaded, and multitextureSupported is cleared on every
 * activation and on unload. The calls go in this order: LoadOpenGL, CreateRenderingContext,
 * ActivateRenderingContext, then DestroyRenderingContext for each context before UnloadOpenGL.
 * After unloading, every wgl pointer is null and DestroyRenderingContext returns without doing
 * anything.
 */
#include "OpenGl.h"

#include <cstring>
#include <string>

#include "platform/files.h"

namespace splash {

// Value-initialised at start, so every pointer stays null until ResolveAll fills it and again
// after UnloadOpenGL resets it.
GlEntryPoints gl;

namespace {

// LoadOpenGL and UnloadOpenGL are the only writers of these handles; both handles being non-null
// is what OpenGLLoaded reports.
HMODULE openglLibrary = nullptr;
HMODULE gluLibrary = nullptr;
bool multitextureSupported = false;

// GetProcAddress hands out one generic function type; going through void (*)() is the cast
// that the compiler accepts between unrelated function pointer types.
template <typename Function, typename Procedure>
Function ProcedureAs(Procedure address) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

template <typename Function>
void Resolve(HMODULE library, const char* name, Function& target) {
    // GetProcAddress returns null for a name the library does not export, which leaves the target
    // null so that ResolveAll can notice the gap.
    target = ProcedureAs<Function>(GetProcAddress(library, name));
}

// The X-macro expands to one Resolve per entry of SPLASH_GL_ENTRY_POINTS, pasting the prefix onto
// "Library", so opengl selects openglLibrary and glu selects gluLibrary. Resolution goes on past a
// missing name, so the other pointers are still filled while complete turns false.
bool ResolveAll() {
    bool complete = true;
#define SPLASH_GL_RESOLVE(library, name)       \
    Resolve(library##Library, #name, gl.name); \
    complete = complete && gl.name != nullptr;
    SPLASH_GL_ENTRY_POINTS(SPLASH_GL_RESOLVE)
#undef SPLASH_GL_RESOLVE
    return complete;
}

[[noreturn]] void ThrowLastError() {
    // The error code is read first, before anything else runs that could change the thread's last
    // error.
    const DWORD code = GetLastError();
    throw platform::SystemError("set up OpenGL", platform::SystemFacts(static_cast<int>(code)));
}

// An 8-bit display needs a logical palette: 3 bits red, 3 green, 2 blue, as the format's
// shifts describe.
void SelectPaletteForFormat(HDC dc, const PIXELFORMATDESCRIPTOR& format) {
    // For an 8-bit format this gives 1 << 8 = 256 entries.
    const int entryCount = 1 << format.cColorBits;
    // The string serves as a zero-filled byte buffer sized for the LOGPALETTE header plus
    // entryCount PALETTEENTRY records.
    std::string storage(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * entryCount, '\0');
    auto* palette = reinterpret_cast<LOGPALETTE*>(storage.data());
    // 0x300 is the version value a LOGPALETTE carries for CreatePalette.
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(entryCount);
    // channel scales one colour field of the index to 0..255. With 3 bits at shift 0, index 5
    // gives mask 7 and (5 & 7) * 255 / 7 = 182. A 2-bit field at shift 6 with index 0xC0 gives 3 *
    // 255 / 3 = 255. The mask == 0 guard keeps a channel with no bits from dividing by zero.
    const auto channel = [](int index, int bits, int shift) {
        const int mask = (1 << bits) - 1;
        return static_cast<BYTE>(((index >> shift) & mask) * 255 / (mask == 0 ? 1 : mask));
    };
    for (int index = 0; index < entryCount; ++index) {
        palette->palPalEntry[index].peRed = channel(index, format.cRedBits, format.cRedShift);
        palette->palPalEntry[index].peGreen = channel(index, format.cGreenBits, format.cGreenShift);
        palette->palPalEntry[index].peBlue = channel(index, format.cBlueBits, format.cBlueShift);
        palette->palPalEntry[index].peFlags = 0;
    }
    // The palette lives as long as the window's device context; the system frees it with
    // the process.
    HPALETTE handle = CreatePalette(palette);
    // When CreatePalette fails, no palette is selected, and context creation goes on all the same.
    if (handle != nullptr) {
        SelectPalette(dc, handle, FALSE);
        RealizePalette(dc);
    }
}

}  // namespace

// A second call returns at once without loading the libraries again.
bool LoadOpenGL() {
    if (OpenGLLoaded()) {
        return true;
    }
    openglLibrary = LoadLibraryW(L"OpenGL32.DLL");
    gluLibrary = LoadLibraryW(L"GLU32.DLL");
    // Any failure undoes the whole load. Afterwards either both libraries are loaded with every
    // core pointer set, or nothing is loaded and gl is empty.
    if (openglLibrary == nullptr || gluLibrary == nullptr || !ResolveAll()) {
        UnloadOpenGL();
        return false;
    }
    return true;
}

bool OpenGLLoaded() {
    return openglLibrary != nullptr && gluLibrary != nullptr;
}

void UnloadOpenGL() {
    if (gluLibrary != nullptr) {
        FreeLibrary(gluLibrary);
        gluLibrary = nullptr;
    }
    if (openglLibrary != nullptr) {
        FreeLibrary(openglLibrary);
        openglLibrary = nullptr;
    }
    // Assigning a fresh GlEntryPoints also nulls the two extension pointers, not only the core
    // ones.
    gl = GlEntryPoints{};
    multitextureSupported = false;
}

HGLRC CreateRenderingContext(HDC dc) {
    // Zero-initialised, so the stencil, accumulation and auxiliary fields stay 0.
    PIXELFORMATDESCRIPTOR request{};
    request.nSize = sizeof(request);
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = 32;
    request.cDepthBits = 32;
    request.iLayerType = PFD_MAIN_PLANE;

    // ChoosePixelFormat returns the closest format the driver offers, which may differ from the
    // request, for example in colour or depth bits; the actual format is read back below.
    const int format = ChoosePixelFormat(dc, &request);
    if (format == 0 || !SetPixelFormat(dc, format, &request)) {
        ThrowLastError();
    }
    PIXELFORMATDESCRIPTOR chosen{};
    // The chosen format, not the request, decides whether a palette is needed.
    DescribePixelFormat(dc, format, sizeof(chosen), &chosen);
    if ((chosen.dwFlags & PFD_NEED_PALETTE) != 0) {
        SelectPaletteForFormat(dc, chosen);
    }
    // This call goes through the gl table, so LoadOpenGL must have succeeded before it.
    HGLRC context = gl.wglCreateContext(dc);
    if (context == nullptr) {
        ThrowLastError();
    }
    return context;
}

void ActivateRenderingContext(HDC dc, HGLRC context) {
    // The extension string can only be read once a context is current, which is why the
    // multitexture check lives here and not in LoadOpenGL.
    gl.wglMakeCurrent(dc, context);
    // Cleared first, so a later activation never keeps the answer from an earlier context.
    multitextureSupported = false;
    const auto* extensions = reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS));
    if (extensions == nullptr || std::strstr(extensions, "GL_ARB_multitexture") == nullptr) {
        return;
    }
    gl.glActiveTextureARB =
        ProcedureAs<PFNGLACTIVETEXTUREARBPROC>(gl.wglGetProcAddress("glActiveTextureARB"));
    gl.glMultiTexCoord2fARB =
        ProcedureAs<PFNGLMULTITEXCOORD2FARBPROC>(gl.wglGetProcAddress("glMultiTexCoord2fARB"));
    // An extension string that names the extension without handing out its entry points
    // would send the render loop into a null call; treat it as not supported.
    multitextureSupported = gl.glActiveTextureARB != nullptr && gl.glMultiTexCoord2fARB != nullptr;
}

bool MultitextureSupported() {
    return multitextureSupported;
}

void DestroyRenderingContext(HGLRC context) {
    // A null context needs nothing. After UnloadOpenGL the wgl pointers are null, so nothing is
    // called either.
    if (context == nullptr || !OpenGLLoaded()) {
        return;
    }
    // Only when this context is the current one is the current context cleared; another current
    // context is left alone.
    if (gl.wglGetCurrentContext() == context) {
        gl.wglMakeCurrent(nullptr, nullptr);
    }
    gl.wglDeleteContext(context);
}

}  // namespace splash
