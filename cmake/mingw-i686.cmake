# Cross build of the 32-bit Windows programs (the product) with mingw-w64.
set(QUARVIS_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
