# SPDX-License-Identifier: MIT
# Shared by the scripts of scripts/windows/ (sourced): where the cache of
# cross-built dependencies lives, the key that names each of its entries, the
# private apt configuration through which sources are fetched, and the
# toolchain's names.

windows_tree="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
windows_cache="${VELQUIST_WINDOWS_CACHE:-/var/cache/velquist-windows}"
windows_triplet=x86_64-w64-mingw32
windows_toolchain_file="$windows_tree/cmake/mingw-w64-x86_64.cmake"
# The Qt build may use up to 10 cores, everything else 4.
windows_qt_jobs="${VELQUIST_WINDOWS_QT_JOBS:-10}"
windows_jobs="${VELQUIST_JOBS:-4}"

windows_say() { echo "[windows] $*" >&2; }
windows_fail() { echo "[windows] error: $*" >&2; exit 1; }

# The version of the cross compiler, part of every cache key: a new compiler
# builds the dependencies again.
windows_toolchain_version() {
  "$windows_triplet-g++-posix" -dumpfullversion
}

# The one key computation, for every entry of the cache: KIND (libs, qt),
# the versions of the sources, the options of the build, the cross
# compiler's version and the recipe revision of the script that builds the
# entry (raised by hand when a change to the script changes what it builds).
# Prints "KIND-LABEL-<12 hex digits of the hash of all that>"; LABEL is
# the versions themselves, or the fifth argument when given (the libraries
# are too many to name).
windows_cache_key() {
  local kind="$1" versions="$2" options="$3" revision="$4" label="${5:-$2}"
  local digest
  digest="$(printf '%s\n' "$kind" "$versions" "$options" "$(windows_toolchain_version)" \
    "$revision" | sha256sum | cut -c1-12)"
  echo "$kind-${label//[^A-Za-z0-9.+_~-]/_}-$digest"
}

# The private apt configuration under $windows_cache/apt: a sources list with
# deb-src lines for the mirror and suite the system's own deb lines name, and
# lists and caches of its own, so that the system's apt state stays untouched.
windows_apt_dir="$windows_cache/apt"
windows_apt_options() {
  printf '%s\n' -o "Dir::Etc::SourceList=$windows_apt_dir/sources.list" \
    -o "Dir::Etc::SourceParts=$windows_apt_dir/sources.list.d" \
    -o "Dir::State::Lists=$windows_apt_dir/lists" \
    -o "Dir::Cache=$windows_apt_dir/cache" \
    -o APT::Sandbox::User=root
}
windows_apt() {
  local options
  mapfile -t options < <(windows_apt_options)
  apt-get "${options[@]}" "$@"
}
windows_apt_cache() {
  local options
  mapfile -t options < <(windows_apt_options)
  apt-cache "${options[@]}" "$@"
}

# The mirror and suite of the first deb line of the system's configuration
# (one-line or deb822 format), printed as "URI SUITE".
windows_system_mirror() {
  local uri suite
  if read -r uri suite < <(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' \
    'Created-By: Packages' 2>/dev/null | grep -v -e security -e updates | head -n1); then
    [ -n "$uri" ] && { echo "${uri%/} $suite"; return; }
  fi
  windows_fail "no deb line in the system's apt configuration to derive a deb-src line from"
}

windows_apt_setup() {
  mkdir -p "$windows_apt_dir/lists/partial" "$windows_apt_dir/cache/archives/partial" \
    "$windows_apt_dir/sources.list.d"
  local uri suite
  read -r uri suite < <(windows_system_mirror)
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  echo "deb-src [signed-by=$keyring] $uri $suite main" >"$windows_apt_dir/sources.list.new"
  if ! cmp -s "$windows_apt_dir/sources.list.new" "$windows_apt_dir/sources.list" ||
    [ -z "$(find "$windows_apt_dir/lists" -name '*Sources*' -mmin -1440 2>/dev/null)" ]; then
    mv "$windows_apt_dir/sources.list.new" "$windows_apt_dir/sources.list"
    windows_say "apt-get update (private lists: deb-src $uri $suite)"
    windows_apt update -qq >/dev/null
  else
    rm -f "$windows_apt_dir/sources.list.new"
  fi
}

# Downloads the source package PKG=VERSION into $windows_cache/src/dl-PKG-VERSION
# (once); false when the mirror doesn't serve it.
windows_download_source() {
  local pkg="$1" version="$2"
  local dir="$windows_cache/src/dl-$pkg-$version"
  [ -f "$dir/.downloaded" ] && return 0
  rm -rf "$dir"
  mkdir -p "$dir"
  if (cd "$dir" && windows_apt source -qq --download-only --only-source "$pkg=$version" \
    >/dev/null 2>&1); then
    touch "$dir/.downloaded"
    return 0
  fi
  rm -rf "$dir"
  return 1
}

# The newest version of source package PKG that the private lists offer and
# the mirror serves (a mirror's lists can name an update whose files it
# doesn't hold yet); it is downloaded on the way.
windows_source_version() {
  local version
  while read -r version; do
    if windows_download_source "$1" "$version"; then
      echo "$version"
      return
    fi
    windows_say "the mirror lists $1 $version but doesn't serve it; trying an older one"
  done < <(windows_apt_cache showsrc --only-source "$1" 2>/dev/null |
    sed -n 's/^Version: //p' | sort -Vr | uniq)
}

# Unpacks source package PKG=VERSION into $windows_cache/src/PKG-VERSION
# (once) and prints that folder.
windows_fetch_source() {
  local pkg="$1" version="$2"
  local dir="$windows_cache/src/$pkg-$version"
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir" "$dir.tmp"
    mkdir -p "$dir.tmp"
    windows_download_source "$pkg" "$version" || windows_fail "the mirror doesn't serve $pkg $version"
    windows_say "unpacking $pkg $version"
    local dsc
    dsc="$(find "$windows_cache/src/dl-$pkg-$version" -maxdepth 1 -name '*.dsc' | head -n1)"
    (cd "$dir.tmp" && dpkg-source -q -x "$dsc" >/dev/null)
    local unpacked
    unpacked="$(find "$dir.tmp" -mindepth 1 -maxdepth 1 -type d | head -n1)"
    [ -n "$unpacked" ] || windows_fail "apt-get source $pkg=$version unpacked nothing"
    mv "$unpacked" "$dir"
    rm -rf "$dir.tmp"
    touch "$dir/.unpacked"
  fi
  echo "$dir"
}

# Points the stable link $windows_cache/NAME at ENTRY (a folder beside it).
windows_link_current() {
  ln -sfn "$2" "$windows_cache/$1.new"
  mv -T "$windows_cache/$1.new" "$windows_cache/$1"
}
