# SPDX-License-Identifier: GPL-3.0-or-later
# Debian builds its packages with the flags dpkg-buildflags names, hardened throughout (hardening=+all): stack
# protector, fortified C library calls, read-only relocations bound at start. The program and its tests are built
# with them wherever dpkg-buildflags is found, so that what the tests run is what the package ships. The build
# type keeps its own -O and -g, and the sources keep their full paths in the debug information (the start-up memcheck
# test tells our frames by them; the package's program is stripped). The sanitizer build goes without: it checks
# the same faults itself, and fortified calls get in its way.
option(OELTROPFEN_DEBIAN_BUILDFLAGS "Build with Debian's hardening flags from dpkg-buildflags" ON)
# Whether this build carries them; the package checker holds the program to them only then.
set(OELTROPFEN_HARDENED OFF)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
# They are flags for Linux's compilers and linker (MinGW's linker knows no -z): a Windows build goes without.
if(NOT OELTROPFEN_DEBIAN_BUILDFLAGS OR NOT DPKG_BUILDFLAGS OR OELTROPFEN_SANITIZE OR NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()
foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${kind}
                  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^(-g[0-9]?|-O[0-9sgz]?|-f(file|debug|macro)-prefix-map=.*)$")
  foreach(flag IN LISTS flags)
    if(kind STREQUAL LDFLAGS)
      add_link_options(${flag})
    elseif(flag MATCHES "^-D_FORTIFY_SOURCE")
      # Fortified calls need the optimiser; without it glibc warns, and warnings may be errors here.
      add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
    else()
      add_compile_options(${flag})
    endif()
  endforeach()
  list(JOIN flags " " shown)
  message(STATUS "Debian build flags (${kind}): ${shown}")
endforeach()
set(OELTROPFEN_HARDENED ON)
