# Cross build for 32-bit Windows with mingw-w64 (Debian: g++-mingw-w64-i686):
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
# 32-bit Windows programs need a 32-bit wine, which these machines cannot
# run: this build is linked and inspected, not run.
set(KREL_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
