# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the Windows programs of a cross build under Wine: every target made after this gets the build folder's
# wine-run.sh as its emulator, which finds the Qt and compiler DLLs and keeps a Wine prefix of its own.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll OUTPUT_VARIABLE stdcxx_dll
                OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread-1.dll OUTPUT_VARIABLE pthread_dll
                OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(OEL_COMPILER_DLL_DIR ${stdcxx_dll} DIRECTORY)
get_filename_component(OEL_PTHREAD_DLL_DIR ${pthread_dll} DIRECTORY)
# The compiler's run-time DLLs, shipped beside the program.
set(OEL_COMPILER_DLL_DIRS ${OEL_COMPILER_DLL_DIR} ${OEL_PTHREAD_DLL_DIR})
set(OEL_QT_PREFIX ${QT6_INSTALL_PREFIX})
set(OEL_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine)
# Qt's offscreen platform on Windows reads its fonts from one folder; the widget tests measure text in these.
set(OEL_HOST_FONTS /usr/share/fonts/truetype/liberation2 CACHE PATH "Liberation Sans (fonts-liberation2)")
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR bash ${CMAKE_BINARY_DIR}/wine-run.sh)
# Listing a test program's tests starts Wine, which takes seconds on a busy machine.
set(OEL_GTEST_DISCOVERY_TIMEOUT 300)
# pkg-config would find the host's libraries; a cross build looks only in the toolchain's folder.
set(ENV{PKG_CONFIG_LIBDIR} ${OEL_QT_PREFIX}/lib/pkgconfig)
