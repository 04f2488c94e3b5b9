// Owners of Win32 handles, for the Windows side of the platform layer and the two Win32 window
// programs: one owner per kind of handle, each closing with the function that kind needs.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace platform::win32 {

// Kernel objects: files, events, threads, processes. CreateFileW fails with INVALID_HANDLE_VALUE
// and most other functions with null: neither is closed.
struct HandleCloser {
    void operator()(HANDLE handle) const {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

// The owner of what CreateFileW returned; empty when it failed.
inline UniqueHandle ValidHandle(HANDLE handle) {
    return UniqueHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// A search of FindFirstFileExW.
struct SearchCloser {
    void operator()(HANDLE search) const { FindClose(search); }
};
using UniqueSearch = std::unique_ptr<std::remove_pointer_t<HANDLE>, SearchCloser>;

// The service control manager and the services opened through it.
struct ServiceHandleCloser {
    void operator()(SC_HANDLE handle) const { CloseServiceHandle(handle); }
};
using UniqueServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ServiceHandleCloser>;

// A source of the event log.
struct EventSourceCloser {
    void operator()(HANDLE source) const { DeregisterEventSource(source); }
};
using UniqueEventSource = std::unique_ptr<std::remove_pointer_t<HANDLE>, EventSourceCloser>;

// An open registry key; the predefined roots are never handed to it.
struct RegistryKeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using UniqueRegistryKey = std::unique_ptr<std::remove_pointer_t<HKEY>, RegistryKeyCloser>;

// Memory that a system function handed out with LocalAlloc (messages, security descriptors,
// DPAPI results, argument vectors).
struct LocalFreer {
    void operator()(void* memory) const { LocalFree(memory); }
};
template <class T>
using LocalMemory = std::unique_ptr<T, LocalFreer>;

// A pen, brush, font or bitmap; it must no longer be selected into a device context when its
// owner goes.
struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using GdiObject = std::unique_ptr<std::remove_pointer_t<HGDIOBJ>, GdiObjectDeleter>;

}  // namespace platform::win32
