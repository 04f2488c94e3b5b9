# 64-bit variant of the Windows cross build, for hosts that cannot run 32-bit code (a kernel
# without IA-32 emulation cannot start Wine's 32-bit loader). The product stays 32-bit; this
# build only lets the Win32 code and its tests run under 64-bit Wine there.
set(QUARVIS_MINGW_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
