# What both mingw-w64 toolchain files share; they set KREL_MINGW_ARCH
# (x86_64 or i686) and include this file.
set(CMAKE_SYSTEM_NAME Windows)
if(KREL_MINGW_ARCH STREQUAL "x86_64")
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
else()
  set(CMAKE_SYSTEM_PROCESSOR x86)
endif()
set(triple ${KREL_MINGW_ARCH}-w64-mingw32)

# The POSIX-threads flavour: its C++ library has std::mutex and the like,
# which GoogleTest needs (linked statically, like everything else).
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

# Libraries and packages for the target only, never the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
