# SPDX-License-Identifier: MIT
# CMake toolchain file for Windows x86-64 with Debian's MinGW-w64 (the posix
# threads variant, which std::thread and std::mutex need). Libraries and
# packages are looked for only in the MinGW sysroot and in the prefixes of
# cross-built dependencies: VELQUIST_WINDOWS_PREFIXES (a list), by default
# the current libs/ and qt/ of the cache that scripts/windows/ fills
# (VELQUIST_WINDOWS_CACHE, default /var/cache/velquist-windows).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VELQUIST_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${VELQUIST_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELQUIST_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VELQUIST_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${VELQUIST_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${VELQUIST_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_ASM_NASM_OBJECT_FORMAT win64)

if(NOT DEFINED VELQUIST_WINDOWS_PREFIXES)
  if(DEFINED ENV{VELQUIST_WINDOWS_PREFIXES})
    set(VELQUIST_WINDOWS_PREFIXES "$ENV{VELQUIST_WINDOWS_PREFIXES}")
  else()
    set(_velquist_cache "$ENV{VELQUIST_WINDOWS_CACHE}")
    if(NOT _velquist_cache)
      set(_velquist_cache /var/cache/velquist-windows)
    endif()
    set(VELQUIST_WINDOWS_PREFIXES "")
    foreach(_velquist_part libs qt)
      if(EXISTS "${_velquist_cache}/${_velquist_part}")
        # The stable links point at the entry of the current key; the real
        # path keeps the build from following a later change of the link.
        file(REAL_PATH "${_velquist_cache}/${_velquist_part}" _velquist_prefix)
        list(APPEND VELQUIST_WINDOWS_PREFIXES "${_velquist_prefix}")
      endif()
    endforeach()
  endif()
endif()
set(VELQUIST_WINDOWS_PREFIXES "${VELQUIST_WINDOWS_PREFIXES}" CACHE STRING
    "Prefixes of the cross-built dependencies")

set(CMAKE_FIND_ROOT_PATH /usr/${VELQUIST_MINGW_TRIPLET} ${VELQUIST_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the .pc files of the prefixes only, never the build
# machine's.
set(_velquist_pc "")
foreach(_velquist_prefix IN LISTS VELQUIST_WINDOWS_PREFIXES)
  list(APPEND _velquist_pc "${_velquist_prefix}/lib/pkgconfig")
endforeach()
string(REPLACE ";" ":" _velquist_pc "${_velquist_pc}")
set(ENV{PKG_CONFIG_LIBDIR} "${_velquist_pc}")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# A cross-built Qt runs the build machine's moc, rcc and uic: Debian's own
# (qt6-base-dev-tools), of the same Qt version.
if(NOT DEFINED QT_HOST_PATH)
  set(QT_HOST_PATH /usr CACHE PATH "Prefix of the Qt host tools")
endif()
if(NOT DEFINED QT_HOST_PATH_CMAKE_DIR)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH
      "CMake folder of the Qt host tools")
endif()

# Static runtime: the program needs no DLL of the compiler.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Tests (add_test, gtest_discover_tests) run the Windows programs under Wine.
find_program(VELQUIST_WINE wine)
if(VELQUIST_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELQUIST_WINE})
endif()
