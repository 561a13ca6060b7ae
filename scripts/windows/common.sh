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

# The private apt configurations under $windows_cache/apt: a sources list with
# a deb-src line for the mirror and suite the system's own deb lines name,
# and lists and caches of its own, so that the system's apt state stays
# untouched; and under apt/other/ the same for the other Debian releases
# this tree is built on, asked only for a source the system's own suite
# names but the mirror doesn't serve (a source of another release builds
# the same cross libraries).
windows_apt_dir="$windows_cache/apt"
windows_other_suites=(bookworm trixie)
windows_apt_options() {  # windows_apt_options [DIR]
  local dir="${1:-$windows_apt_dir}"
  printf '%s\n' -o "Dir::Etc::SourceList=$dir/sources.list" \
    -o "Dir::Etc::SourceParts=$dir/sources.list.d" \
    -o "Dir::State::Lists=$dir/lists" \
    -o "Dir::Cache=$dir/cache" \
    -o APT::Sandbox::User=root
}
# windows_apt and windows_apt_cache use $windows_apt_set, the main
# configuration unless it names apt/other/.
windows_apt_set="$windows_apt_dir"
windows_apt() {
  local options
  mapfile -t options < <(windows_apt_options "$windows_apt_set")
  apt-get "${options[@]}" "$@"
}
windows_apt_cache() {
  local options
  mapfile -t options < <(windows_apt_options "$windows_apt_set")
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

# windows_apt_write_sources DIR LINES...: the sources list of DIR; its lists
# are fetched again when it changed or is a day old.
windows_apt_write_sources() {
  local dir="$1"
  shift
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial" "$dir/sources.list.d"
  printf '%s\n' "$@" >"$dir/sources.list.new"
  if ! cmp -s "$dir/sources.list.new" "$dir/sources.list" ||
    [ -z "$(find "$dir/lists" -name '*Sources*' -mmin -1440 2>/dev/null)" ]; then
    mv "$dir/sources.list.new" "$dir/sources.list"
    windows_say "apt-get update (private lists: ${*#deb-src })"
    windows_apt_set="$dir" windows_apt update -qq >/dev/null
  else
    rm -f "$dir/sources.list.new"
  fi
}

windows_apt_setup() {
  local uri suite other
  read -r uri suite < <(windows_system_mirror)
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  windows_apt_write_sources "$windows_apt_dir" "deb-src [signed-by=$keyring] $uri $suite main"
  windows_other_sources=()
  for other in "${windows_other_suites[@]}"; do
    [ "$other" = "$suite" ] || windows_other_sources+=("deb-src [signed-by=$keyring] $uri $other main")
  done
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
# doesn't hold yet), from the system's own suite, else from another
# release's; it is downloaded on the way.
windows_source_version() {
  local version set
  for set in main other; do
    if [ "$set" = other ]; then
      [ ${#windows_other_sources[@]} -gt 0 ] || break
      windows_apt_write_sources "$windows_apt_dir/other" "${windows_other_sources[@]}"
      windows_apt_set="$windows_apt_dir/other"
    fi
    while read -r version; do
      if windows_download_source "$1" "$version"; then
        windows_apt_set="$windows_apt_dir"
        echo "$version"
        return
      fi
      windows_say "the mirror lists $1 $version but doesn't serve it; trying an older one"
    done < <(windows_apt_cache showsrc --only-source "$1" 2>/dev/null |
      sed -n 's/^Version: //p' | sort -Vr | uniq)
  done
  windows_apt_set="$windows_apt_dir"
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
