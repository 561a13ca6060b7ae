#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up what is missing (both package lists of deps/), checks the sources
# (licence lines, formatting), and runs every test:
#  1. the suite under AddressSanitizer and UndefinedBehaviorSanitizer;
#  2. each fuzz target for a short while ($VELQUIST_FUZZ_SECONDS, default 60);
#  3. the Debian package: scripts/package.sh builds it and runs lintian; it is
#     installed, its desktop entry and AppStream metainfo are validated, the
#     end-to-end test drives the installed /usr/bin/velquist, and the package
#     is removed again;
#  4. the normal build, whose CTest summary ends the output.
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
(cd build-asan && ctest --output-on-failure -j "$(nproc)")
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

scripts/fuzz.sh "${VELQUIST_FUZZ_SECONDS:-60}"

# The normal build comes first: its make_sample_folder fills the folder that
# the end-to-end test of the installed package scans.
scripts/build.sh build
scripts/package.sh
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
deb="build-package/velquist_$(dpkg-parsechangelog -S Version)_$(dpkg --print-architecture).deb"
echo "Installing $deb"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall \
  -o DPkg::Lock::Timeout=600 --no-install-recommends "./$deb" >/dev/null
remove_package() {
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq \
    -o DPkg::Lock::Timeout=600 velquist >/dev/null
}
trap remove_package EXIT
desktop-file-validate /usr/share/applications/org.velquist.velquist.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.velquist.velquist.metainfo.xml
forum=$(sed -n 's/^VELQUIST_FORUM_URL:STRING=//p' build/CMakeCache.txt)
echo "End-to-end test of the installed /usr/bin/velquist"
bash testing/e2e_x11_test.sh /usr/bin/velquist build/make_sample_folder "$forum"
trap - EXIT
remove_package
echo "Removed the package again"

cd build && ctest --output-on-failure -j "$(nproc)"
