#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up what is missing (the three package lists of deps/; the Windows leg
# adds deps/windows-packages.txt), checks the
# sources (licence lines, formatting), and runs every test:
#  1. the suite under AddressSanitizer and UndefinedBehaviorSanitizer;
#  2. each fuzz target for a short while ($VELQUIST_FUZZ_SECONDS, default 60;
#     0 leaves fuzzing out);
#  3. the Debian package: scripts/package.sh builds it and runs lintian; it is
#     installed, its desktop entry and AppStream metainfo are validated, the
#     READMEs are looked for under /usr/share/doc/velquist, the end-to-end
#     tests drive the installed /usr/bin/velquist and its menu entry, and the
#     package is removed again; a velquist package that was installed before
#     is saved first (repacked from its installed files) and put back;
#  4. the Windows leg (scripts/test-windows.sh: velquist.exe, its zip and
#     installer cross-built, the core's tests and the end-to-end test under
#     Wine), unless VELQUIST_WINDOWS_LEG=0;
#  5. the normal build's suite, whose CTest summary ends the output
#     (VELQUIST_FINAL_SUITE=0 leaves it out, after the sanitizer build's).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
scripts/check-sources.sh
export VELQUIST_REAL_APKS="$PWD/build/real-apks"
scripts/fetch-real-apks.sh "$VELQUIST_REAL_APKS"

scripts/build.sh build-asan -DVELQUIST_SANITIZE=ON
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/testing/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
(cd build-asan && ctest --output-on-failure -j "${VELQUIST_JOBS:-$(nproc)}")
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

if [ "${VELQUIST_FUZZ_SECONDS:-60}" != 0 ]; then
  scripts/fuzz.sh "${VELQUIST_FUZZ_SECONDS:-60}"
else
  echo "Fuzzing left out (VELQUIST_FUZZ_SECONDS=0)"
fi

# The normal build comes first: its make_sample_folder fills the folder that
# the end-to-end test of the installed package scans.
scripts/build.sh build
scripts/package.sh
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
apt_get() {
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -qq -o DPkg::Lock::Timeout=600 \
    --no-install-recommends "$@" >/dev/null
}
deb="build-package/velquist_$(dpkg-parsechangelog -S Version)_$(dpkg --print-architecture).deb"
# A velquist package installed already: its files and control data packed
# again, to be put back at the end.
previous=""
if [ "$(dpkg-query -W -f='${db:Status-Status}' velquist 2>/dev/null)" = installed ]; then
  previous="$PWD/build-package/previous-velquist.deb"
  saved=$(mktemp -d)
  mkdir "$saved/DEBIAN"
  dpkg-query -s velquist | grep -v '^Status:' >"$saved/DEBIAN/control"
  dpkg-query -L velquist | while read -r f; do
    if [ -L "$f" ] || [ -f "$f" ]; then printf '%s\n' "${f#/}"; fi
  done | tar -C / -cf - -T - | tar -C "$saved" -xf -
  dpkg-deb --root-owner-group --build "$saved" "$previous" >/dev/null
  rm -rf "$saved"
  echo "Saved the installed velquist $(dpkg-query -W -f='${Version}' velquist) as $previous"
fi
echo "Installing $deb"
apt_get install --reinstall "./$deb"
remove_package() {
  if [ -n "$previous" ]; then
    apt_get install --reinstall --allow-downgrades "$previous"
    echo "Put back the velquist package installed before"
  else
    apt_get remove velquist
    echo "Removed the package again"
  fi
}
trap remove_package EXIT
desktop-file-validate /usr/share/applications/org.velquist.velquist.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.velquist.velquist.metainfo.xml
for readme in README.md README.zh-CN.md; do  # compressed when they are long
  doc="/usr/share/doc/velquist/$readme"
  { if [ -f "$doc" ]; then cat "$doc"; else gzip -dc "$doc.gz"; fi; } | cmp -s - "$readme" || {
    echo "scripts/test.sh: /usr/share/doc/velquist/$readme is not the tree's" >&2
    exit 1
  }
done
forum=$(sed -n 's/^VELQUIST_FORUM_URL:STRING=//p' build/CMakeCache.txt)
echo "End-to-end test of the installed /usr/bin/velquist"
bash testing/e2e_x11_test.sh /usr/bin/velquist build/make_sample_folder "$forum"
echo "End-to-end test of the installed menu entry"
bash testing/e2e_menu_entry_test.sh /usr/share/applications/org.velquist.velquist.desktop \
  /usr/bin/velquist
trap - EXIT
remove_package

if [ "${VELQUIST_WINDOWS_LEG:-1}" != 0 ]; then
  echo "The Windows leg"
  scripts/test-windows.sh build
fi

if [ "${VELQUIST_FINAL_SUITE:-1}" = 0 ]; then
  echo "The normal build's suite left out (VELQUIST_FINAL_SUITE=0): the sanitizer build ran it"
  exit 0
fi
cd build && ctest --output-on-failure -j "${VELQUIST_JOBS:-$(nproc)}"
