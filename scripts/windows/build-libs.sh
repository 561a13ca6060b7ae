#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the C libraries velquist links, statically for Windows x86-64,
# from Debian's sources into the cache (libs-<key>/), unless the entry of the
# current key is there already, and points the link libs at it: liblzma
# (xz-utils), libbz2 (bzip2), libdeflate, ISA-L (libisal, its assembly with
# nasm) and GoogleTest with GoogleMock for the cross-built unit tests. Each
# library gets a pkg-config file or the CMake files of its own build, and its
# licence goes to licenses/. Prints the prefix.
set -euo pipefail
source "$(dirname "$0")/common.sh"

packages=(xz-utils bzip2 libdeflate libisal googletest)
cflags="-O2"
windows_apt_setup
declare -A version
versions=""
for pkg in "${packages[@]}"; do
  version[$pkg]="$(windows_source_version "$pkg")"
  [ -n "${version[$pkg]}" ] || windows_fail "the mirror offers no source of $pkg"
  versions+="$pkg-${version[$pkg]} "
done
# Raise when a change below changes what is built.
revision=1
key="$(windows_cache_key libs "$versions" "CFLAGS=$cflags" "$revision" static)"
prefix="$windows_cache/$key"
if [ -f "$prefix/.complete" ]; then
  windows_link_current libs "$key"
  echo "$prefix"
  exit 0
fi

cc="$windows_triplet-gcc-posix"
ar="$windows_triplet-gcc-ar-posix"
build="$windows_cache/build/$key"
rm -rf "$build" "$prefix"
mkdir -p "$build" "$prefix/lib/pkgconfig" "$prefix/include" "$prefix/licenses"
src() { windows_fetch_source "$1" "${version[$1]}"; }
log() { echo "$build/$1.log"; }
run_logged() {
  local name="$1"
  shift
  "$@" >>"$(log "$name")" 2>&1 || { tail -n 30 "$(log "$name")" >&2; windows_fail "$name: $* failed"; }
}

build_lzma() {
  local s
  s="$(src xz-utils)"
  mkdir -p "$build/xz"
  cd "$build/xz"
  run_logged xz "$s/configure" --host="$windows_triplet" --prefix="$prefix" CC="$cc" \
    CFLAGS="$cflags" --enable-static --disable-shared --disable-xz --disable-xzdec \
    --disable-lzmadec --disable-lzmainfo --disable-lzma-links --disable-scripts --disable-doc \
    --disable-nls
  run_logged xz make -j "$windows_jobs" -C src/liblzma
  run_logged xz make -C src/liblzma install
  cp "$s/COPYING" "$prefix/licenses/xz-utils.COPYING"
  cp "$s/debian/copyright" "$prefix/licenses/xz-utils.copyright"
}

build_bz2() {
  local s
  s="$(src bzip2)"
  mkdir -p "$build/bzip2"
  cd "$build/bzip2"
  local f
  for f in blocksort huffman crctable randtable compress decompress bzlib; do
    run_logged bzip2 "$cc" $cflags -D_FILE_OFFSET_BITS=64 -c "$s/$f.c" -o "$f.o"
  done
  run_logged bzip2 "$ar" rcs libbz2.a ./*.o
  install -m644 libbz2.a "$prefix/lib/"
  # On Windows bzlib.h declares pointers into a DLL loaded by hand and pulls
  # in <windows.h>; against the static library the plain declarations are
  # the right ones (the calling conventions are the same on x86-64).
  sed 's/^#ifdef _WIN32$/#if 0 \/* static library: plain declarations *\//' "$s/bzlib.h" \
    >"$prefix/include/bzlib.h"
  cat >"$prefix/lib/pkgconfig/bzip2.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: bzip2
Description: Lossless, block-sorting data compression library
Version: ${version[bzip2]%%-*}
Libs: -L\${libdir} -lbz2
Cflags: -I\${includedir}
PC
  cp "$s/LICENSE" "$prefix/licenses/bzip2.LICENSE"
}

build_deflate() {
  local s
  s="$(src libdeflate)"
  rm -rf "$build/libdeflate"
  cp -a "$s" "$build/libdeflate"
  cd "$build/libdeflate"
  run_logged libdeflate make -j "$windows_jobs" CC="$cc" AR="$ar" CFLAGS="$cflags" \
    libdeflatestatic.lib
  install -m644 libdeflatestatic.lib "$prefix/lib/libdeflate.a"
  install -m644 libdeflate.h "$prefix/include/"
  sed -e "s|@PREFIX@|$prefix|" -e "s|@LIBDIR@|$prefix/lib|" -e "s|@INCDIR@|$prefix/include|" \
    -e "s|@VERSION@|${version[libdeflate]%%-*}|" libdeflate.pc.in >"$prefix/lib/pkgconfig/libdeflate.pc"
  cp "$s/COPYING" "$prefix/licenses/libdeflate.COPYING"
}

build_isal() {
  local s
  s="$(src libisal)"
  rm -rf "$build/libisal"
  cp -a "$s" "$build/libisal"
  cd "$build/libisal"
  run_logged libisal make -j "$windows_jobs" -f Makefile.unx arch=mingw CC="$cc" AR="$ar" AS=nasm \
    CFLAGS_mingw="$cflags" lib isa-l.h
  install -m644 bin/isa-l.a "$prefix/lib/libisal.a"
  mkdir -p "$prefix/include/isa-l"
  install -m644 include/*.h "$prefix/include/isa-l/"
  install -m644 isa-l.h "$prefix/include/"
  sed -e "s|@prefix@|$prefix|" -e "s|@exec_prefix@|\${prefix}|" -e "s|@libdir@|\${prefix}/lib|" \
    -e "s|@includedir@|\${prefix}/include|" -e "s|@VERSION@|${version[libisal]%%-*}|" \
    libisal.pc.in >"$prefix/lib/pkgconfig/libisal.pc"
  cp "$s/LICENSE" "$prefix/licenses/libisal.LICENSE"
}

build_gtest() {
  local s
  s="$(src googletest)"
  run_logged googletest cmake -S "$s" -B "$build/googletest" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$windows_toolchain_file" -DVELQUIST_WINDOWS_PREFIXES= \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF
  run_logged googletest ninja -C "$build/googletest" -j "$windows_jobs" install
  cp "$s/LICENSE" "$prefix/licenses/googletest.LICENSE"
}

for step in build_lzma build_bz2 build_deflate build_isal build_gtest; do
  windows_say "${step#build_}"
  "$step"
done
touch "$prefix/.complete"
[ -n "${VELQUIST_WINDOWS_KEEP_BUILD:-}" ] || rm -rf "$build"
windows_link_current libs "$key"
echo "$prefix"
