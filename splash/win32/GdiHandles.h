// Small owners for the GDI handles of the splash window's drawing code.
#pragma once

#include <windows.h>

#include "platform/win32_handles.h"

namespace splash {

// A pen, brush, font or bitmap, deleted with its owner.
class GdiObject : public platform::win32::GdiObject {
  public:
    using platform::win32::GdiObject::GdiObject;
    HGDIOBJ Get() const { return get(); }
};

// A memory device context compatible with the screen.
class MemoryDc {
  public:
    MemoryDc() : dc_(CreateCompatibleDC(nullptr)) {}
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    ~MemoryDc() {
        if (dc_ != nullptr) {
            DeleteDC(dc_);
        }
    }
    HDC Get() const { return dc_; }

  private:
    HDC dc_;
};

// The screen's device context, for measuring.
class ScreenDc {
  public:
    ScreenDc() : dc_(GetDC(nullptr)) {}
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    ~ScreenDc() { ReleaseDC(nullptr, dc_); }
    HDC Get() const { return dc_; }

  private:
    HDC dc_;
};

// Selects an object into a device context and puts the previous one back at the end of the
// scope, so that the object can be deleted afterwards.
class Selection {
  public:
    Selection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    ~Selection() { SelectObject(dc_, previous_); }

  private:
    HDC dc_;
    HGDIOBJ previous_;
};

}  // namespace splash
