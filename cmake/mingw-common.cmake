# What the two mingw-w64 cross builds share; the including toolchain file sets
# QUARVIS_MINGW_PROCESSOR (i686 or x86_64) first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${QUARVIS_MINGW_PROCESSOR})
set(quarvis_mingw_triple ${QUARVIS_MINGW_PROCESSOR}-w64-mingw32)
# The posix thread model: GoogleTest (and std::thread, std::mutex) need it; winpthread is
# linked statically like the rest of the runtime.
set(CMAKE_C_COMPILER ${quarvis_mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${quarvis_mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${quarvis_mingw_triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${quarvis_mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Cross-built tests run under Wine inside scripts/wine/session.sh.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine/run.sh)
