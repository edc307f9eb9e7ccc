# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the posix-thread compilers, which Qt needs).
# OEL_WINDOWS_PREFIX names the toolchain folder that scripts/windows-toolchain.sh fills (Qt, libjpeg, GoogleTest);
# it is searched before anything else and the host's libraries never are.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT OEL_WINDOWS_PREFIX AND DEFINED ENV{OEL_WINDOWS_PREFIX})
  set(OEL_WINDOWS_PREFIX $ENV{OEL_WINDOWS_PREFIX})
endif()
# try_compile projects run with this file too; they need the prefix as well.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES OEL_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${OEL_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Programs built for Windows that the build itself runs (a code generator, test discovery) run under Wine.
find_program(OEL_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(OEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${OEL_WINE})
endif()
