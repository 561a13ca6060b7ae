#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds a static qtbase for Windows x86-64 from Debian's qt6-base
# source into the cache (qt-<key>/), unless the entry of the current key is
# there already, and points the link qt at it. Prints the prefix.
# The source's version is that of the installed host tools
# (qt6-base-dev-tools: moc, rcc, uic run on the build machine and must be of
# the same Qt version): 6.4.2 on Debian 12, 6.8.2 on Debian 13.
# Only Core, Gui and Widgets (and Test, for the unit tests) with the windows
# platform plugin and the bundled zlib, libpng, libjpeg, HarfBuzz, FreeType
# and PCRE2. Debian's repack of qtbase leaves out wintab, hence no tablet
# events; direct2d stays on, without it the font database of the windows
# plugin fails to link.
set -euo pipefail
source "$(dirname "$0")/common.sh"

host_version="$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null)" ||
  windows_fail "qt6-base-dev-tools (the Qt host tools) is not installed"
version="$host_version"
windows_apt_setup
if ! windows_apt_cache showsrc --only-source qt6-base | grep -qx "Version: $version"; then
  windows_fail "the mirror offers no source of qt6-base $version, the version of the host tools"
fi

options=(
  -static -static-runtime -release
  -nomake examples -nomake tests
  -no-opengl -no-dbus -no-icu -no-glib -no-vulkan
  -no-feature-sql -no-feature-network -no-feature-concurrent -no-feature-xml
  -no-feature-printsupport -no-feature-tabletevent
  -feature-direct2d
  -qt-zlib -qt-libpng -qt-libjpeg -qt-harfbuzz -qt-freetype -qt-pcre -qt-doubleconversion
)
# Raise when a change below changes what is built.
revision=1
key="$(windows_cache_key qt "qt6-base-$version" "${options[*]}" "$revision")"
prefix="$windows_cache/$key"
if [ -f "$prefix/.complete" ]; then
  windows_link_current qt "$key"
  echo "$prefix"
  exit 0
fi

src="$(windows_fetch_source qt6-base "$version")"
build="$windows_cache/build/$key"
rm -rf "$build" "$prefix"
mkdir -p "$build"
windows_say "configuring qtbase $version (build tree $build)"
(cd "$build" && "$src/configure" -prefix "$prefix" "${options[@]}" -qt-host-path /usr \
  -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$windows_toolchain_file" \
  -DVELQUIST_WINDOWS_PREFIXES= >configure.log 2>&1) ||
  { tail -n 40 "$build/configure.log" >&2; windows_fail "qtbase configure failed ($build/configure.log)"; }
windows_say "building qtbase with $windows_qt_jobs jobs"
(cd "$build" && ninja -j "$windows_qt_jobs" >build.log 2>&1) ||
  { tail -n 40 "$build/build.log" >&2; windows_fail "qtbase build failed ($build/build.log)"; }
(cd "$build" && cmake --install . >install.log 2>&1) ||
  { tail -n 40 "$build/install.log" >&2; windows_fail "qtbase install failed"; }
# The licences of what the static libraries carry: Qt's own and those of the
# bundled third-party code.
mkdir -p "$prefix/licenses"
cp "$src/debian/copyright" "$prefix/licenses/qtbase.copyright"
for f in "$src"/LICENSES/*; do cp "$f" "$prefix/licenses/"; done
touch "$prefix/.complete"
[ -n "${VELQUIST_WINDOWS_KEEP_BUILD:-}" ] || rm -rf "$build"
windows_link_current qt "$key"
echo "$prefix"
