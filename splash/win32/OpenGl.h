// The splash window's OpenGL binding: loads "OpenGL32.DLL" and "GLU32.DLL" by name at run time
// (so a PC without them still shows the still picture), resolves the entry points the water
// renderer uses, creates the rendering context on a device context and checks for
// GL_ARB_multitexture once a context is current.
#pragma once

#include <windows.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

namespace splash {

// Core entry points, resolved from OpenGL32.DLL / GLU32.DLL by LoadOpenGL.
#define SPLASH_GL_ENTRY_POINTS(X)   \
    X(opengl, wglCreateContext)     \
    X(opengl, wglDeleteContext)     \
    X(opengl, wglMakeCurrent)       \
    X(opengl, wglGetCurrentContext) \
    X(opengl, wglGetProcAddress)    \
    X(opengl, glGetString)          \
    X(opengl, glFrontFace)          \
    X(opengl, glEnable)             \
    X(opengl, glDisable)            \
    X(opengl, glBindTexture)        \
    X(opengl, glTexEnvi)            \
    X(opengl, glTexParameteri)      \
    X(opengl, glBlendFunc)          \
    X(opengl, glViewport)           \
    X(opengl, glMatrixMode)         \
    X(opengl, glLoadIdentity)       \
    X(opengl, glOrtho)              \
    X(opengl, glBegin)              \
    X(opengl, glEnd)                \
    X(opengl, glVertex2f)           \
    X(opengl, glFinish)             \
    X(opengl, glReadBuffer)         \
    X(opengl, glReadPixels)         \
    X(opengl, glPixelStorei)        \
    X(glu, gluBuild2DMipmaps)       \
    X(glu, gluLookAt)

struct GlEntryPoints {
#define SPLASH_GL_DECLARE(library, name) decltype(&::name) name = nullptr;
    SPLASH_GL_ENTRY_POINTS(SPLASH_GL_DECLARE)
#undef SPLASH_GL_DECLARE
    // Extension entry points, fetched once a context is current.
    PFNGLACTIVETEXTUREARBPROC glActiveTextureARB = nullptr;
    PFNGLMULTITEXCOORD2FARBPROC glMultiTexCoord2fARB = nullptr;
};

// The resolved entry points; all null while the libraries are not loaded.
extern GlEntryPoints gl;

// Loads both libraries and resolves every entry point. True when both libraries loaded and
// every entry point was found; true at once when they are loaded already.
bool LoadOpenGL();
bool OpenGLLoaded();
// Frees both libraries and clears the entry points. Delete every context first.
void UnloadOpenGL();

// The pixel format the window asks for: drawing to a window, OpenGL, double buffering, RGBA,
// 32 colour bits, 32 depth bits, main layer, no stencil, accumulation or auxiliary buffers.
// Selects the closest format on dc (with a palette when the format needs one) and creates a
// context. Throws platform::SystemError with the system's text when no format or context can
// be had.
HGLRC CreateRenderingContext(HDC dc);

// Makes context current on dc; afterwards MultitextureSupported() tells whether the
// implementation offers GL_ARB_multitexture with both entry points the renderer calls.
void ActivateRenderingContext(HDC dc, HGLRC context);
bool MultitextureSupported();

// Releases the context (nothing for 0); makes no context current first when it is current.
void DestroyRenderingContext(HGLRC context);

}  // namespace splash
