/*
 * Sets up and drives the OpenGL drawing of the water. InitWaterGL fixes the GL state, uploads the
 * background picture as a mipmapped texture on texture unit 1 and sets the view. ResizeWater keeps
 * the viewport, the projection and the simulation size in step. RenderLoop steps the simulation,
 * draws its strips to PanelDC and swaps buffers until WaterRunning is cleared or the application
 * terminates. The loop pumps messages itself, so StartWater returns only when the animation stops.
 */
#include "WaterGl.h"

#include <cstdlib>
#include <memory>

#include "Application.h"
#include "Background.h"
#include "FrameRateCounter.h"
#include "Main.h"
#include "OpenGl.h"
#include "Texture.h"
#include "Water.h"
#include "WaterGeometry.h"
#include "texts/splash_words.h"

namespace splash {

namespace {

// Filled anew every frame; static so that no frame allocates.
WaterStrips strips;

// Both checks are needed: with the libraries unloaded, gl.wglGetCurrentContext is null and cannot
// be called.
bool ContextCurrent() {
    return OpenGLLoaded() && gl.wglGetCurrentContext() != nullptr;
}

}  // namespace

void InitWaterGL(std::int32_t width, std::int32_t height) {
    // Clockwise strips count as front faces, and with culling on the other winding is not drawn.
    gl.glFrontFace(GL_CW);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glEnable(GL_CULL_FACE);
    // Runs before the texture is loaded, so the projection and the simulation already match the
    // window size.
    ResizeWater(width, height);
    if (!BackgroundFileExists(BackgroundFileName)) {
        throw ProgramExit{1};
    }
    mForm->RunLog.Add(Say(SplashWords::BackgroundLoading));

    auto texture = std::make_unique<TTexture>(1, BackgroundFileName);
    // Unit 1 is chosen because RenderLoop passes its coordinates with GL_TEXTURE1_ARB; the binding
    // and parameters below apply to that unit.
    gl.glActiveTextureARB(GL_TEXTURE1_ARB);
    gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture->TextureID));
    gl.glEnable(GL_TEXTURE_2D);
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // This filter samples mipmaps, which is why gluBuild2DMipmaps builds the whole chain rather
    // than a single level.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    // With no pixels, no image is uploaded and the bound texture stays without data.
    if (!texture->Pixels.empty()) {
        gl.gluBuild2DMipmaps(GL_TEXTURE_2D, 4, texture->Width, texture->Height, GL_RGBA,
                             GL_UNSIGNED_BYTE, texture->Pixels.data());
    }
    gl.glEnable(GL_BLEND);
    texture.reset();  // OpenGL keeps its own copy of the pixels
    // Each fragment is added to the frame weighted by one minus the destination alpha.
    gl.glBlendFunc(GL_ONE, GL_ONE_MINUS_DST_ALPHA);
    // gluLookAt multiplies into the current matrix, which ResizeWater left as GL_MODELVIEW.
    const LookAt& view = WaterEyePosition;
    gl.gluLookAt(view.EyeX, view.EyeY, view.EyeZ, view.CentreX, view.CentreY, view.CentreZ,
                 view.UpX, view.UpY, view.UpZ);
}

void ResizeWater(std::int32_t width, std::int32_t height) {
    // Without a context (OpenGL missing or not set up yet) only the simulation follows the size.
    if (ContextCurrent()) {
        gl.glViewport(0, 0, width, height);
        gl.glMatrixMode(GL_PROJECTION);
        gl.glLoadIdentity();
        const OrthoBox box = WaterProjection(width, height);
        gl.glOrtho(box.Left, box.Right, box.Bottom, box.Top, box.Near, box.Far);
        gl.glMatrixMode(GL_MODELVIEW);
    }
    // Runs with or without a context, so the simulation always gets the new size.
    ResizeWaterSimulation(width, height);
}

void StartWater() {
    // The flag is set before the do-while, which always draws at least one frame. Clearing it from
    // a handler reached through ProcessMessages ends the loop after the frame under way.
    WaterRunning = true;
    RenderLoop();
}

void RenderLoop() {
    FrameRateCounter& frameRate = FrameRateCounter::Instance();
    do {
        // The tick count is cut to 32 bits; RecordFrameTime receives both ends of the frame.
        const auto startTick = static_cast<std::uint32_t>(GetTickCount());
        UpdateWater();
        // BuildWaterStrips refills the same static container each frame.
        BuildWaterStrips(strips);
        for (const WaterStrip& strip : strips) {
            gl.glBegin(GL_QUAD_STRIP);
            for (const StripVertex& vertex : strip) {
                gl.glMultiTexCoord2fARB(GL_TEXTURE1_ARB, vertex.S, vertex.T);
                gl.glVertex2f(vertex.X, vertex.Y);
            }
            gl.glEnd();
        }
        // glFinish waits until all drawing is done, so the measured time covers the rendering and
        // not only the issuing of commands.
        gl.glFinish();
        SwapBuffers(PanelDC);
        RecordFrameTime(startTick, static_cast<std::uint32_t>(GetTickCount()));
        frameRate.FrameDone(FrameTime);
        // The loop runs inside a message handler, so messages are pumped here. Without this the
        // window would not respond, and no key or close request could clear WaterRunning.
        application.ProcessMessages();
        // A program end requested meanwhile (an exit code) stops drawing as well.
    } while (WaterRunning && !application.Terminated());
}

}  // namespace splash
