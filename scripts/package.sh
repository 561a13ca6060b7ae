#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package velquist_<version>_<arch>.deb into build-package/
# from a clean copy of the tree (in a git checkout: the committed HEAD), then
# checks it with lintian --pedantic, which must report no error and no
# warning (an I: or P: tag is to be fixed, or overridden in debian/ with
# the reason why it stays; one tag that differs between Debian 12 and 13 is
# left out below, with its reason). First installs what is missing of
# deps/run-packages.txt and deps/package-packages.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh package
out="$PWD/build-package"
version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg --print-architecture)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
src="$tmp/velquist-$version"
mkdir "$src"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "scripts/package.sh: packaging HEAD; uncommitted changes are left out" >&2
  fi
  git archive HEAD | tar -x -C "$src"
else
  tar --exclude='./build*' -cf - . | tar -x -C "$src"
fi
echo "Building velquist $version in $src"
if ! (cd "$src" && DEB_BUILD_OPTIONS="parallel=${VELQUIST_JOBS:-$(nproc)}" \
      dpkg-buildpackage -us -uc >"$tmp/build.log" 2>&1); then
  tail -n 20 "$tmp/build.log"
  echo "scripts/package.sh: the package build failed" >&2
  exit 1
fi
rm -rf "$out"
mkdir -p "$out"
find "$tmp" -maxdepth 1 -type f -name "velquist*_${version}*" -exec cp {} "$out"/ \;
echo "lintian --pedantic:"
# Standards-Version stays 4.6.2, the newest that Debian 12's lintian knows (a
# newer one is its warning newer-standards-version); Debian 13's lintian
# calls it out of date. The tag is left out here rather than overridden in
# debian/, where Debian 12's lintian would report the override as unused.
lintian --pedantic --display-info --show-overrides --fail-on error,warning \
  --suppress-tags out-of-date-standards-version "$out/velquist_${version}_${arch}.changes"
echo "Built $out/velquist_${version}_${arch}.deb"
