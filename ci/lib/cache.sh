# shellcheck shell=bash
# What the guests need (images, cards, wiringPi's packages, roots) is made
# once per machine and kept in a cache, under a key made of everything
# that goes into it. Sourced by bash scripts:
#
#   . ci/lib/cache.sh
#   key=$(cacheKey NAME FILE... [archive:DEBIAN...] [word:WORD...])
#   cacheTakeOrMake "$key" DIR COMMAND...   (COMMAND makes DIR)
#
# The key is NAME and a checksum of the files' names and contents (not
# where they are: every clone has its own copy), of the words, and
# for archive:DEBIAN of the dates of the Debian archive's indexes of
# that Debian release and its updates, as they are now: a change there makes a new
# entry. Where the mirror cannot be reached, cacheKey prints nothing and
# nothing is kept or found. An entry is a directory, stored whole under a
# temporary name and renamed into place, so that a run killed meanwhile,
# or another run at once, never leaves half of one; storing it removes
# older entries of the same NAME.
#
# PINVIGIL_CACHE names the cache (by default /var/cache/pinvigil for root,
# else ~/.cache/pinvigil); PINVIGIL_CACHE=off keeps and finds nothing.

cacheRoot() {
  if [ -n "${PINVIGIL_CACHE:-}" ]; then
    echo "$PINVIGIL_CACHE"
  elif [ "$(id -u)" -eq 0 ]; then
    echo /var/cache/pinvigil
  else
    echo "${XDG_CACHE_HOME:-$HOME/.cache}/pinvigil"
  fi
}

# The archive's own dates for the Debian release DEBIAN: its index, its updates' and its
# security updates'.
archiveState() {
  local debian=$1 index
  for index in "debian/dists/$debian" "debian/dists/$debian-updates" "debian-security/dists/$debian-security"; do
    curl -fsS --max-time 30 "http://deb.debian.org/$index/InRelease" | sed -n 's/^Date: //p' | grep . || return 1
  done
}

cacheKey() {
  local name=$1 part parts sum
  shift
  [ "$(cacheRoot)" != off ] || return 0
  parts=$(for part in "$@"; do
    case $part in
      archive:*) echo "$part"; archiveState "${part#archive:}" || exit 1 ;;
      word:*) echo "$part" ;;
      *) echo "file:${part##*/}"; sha256sum <"$part" || exit 1 ;;
    esac
  done) || return 0
  sum=$(sha256sum <<<"$parts")
  echo "$name-${sum%% *}"
}

# cacheGet KEY DIR: copies the entry KEY to DIR, as a new directory;
# fails if there is none.
cacheGet() {
  local entry
  [ -n "$1" ] || return 1
  entry=$(cacheRoot)/$1
  [ -d "$entry" ] || return 1
  rm -rf --one-file-system "$2"
  mkdir -p "$(dirname "$2")"
  cp -a --sparse=always "$entry" "$2"
}

# cacheKeep KEY DIR: keeps a copy of DIR as the entry KEY.
cacheKeep() {
  local root name staging
  [ -n "$1" ] || return 0
  root=$(cacheRoot)
  mkdir -p "$root"
  staging=$(mktemp -d "$root/.new-XXXXXX")
  cp -a --sparse=always "$2/." "$staging/"
  if mv -T "$staging" "$root/$1" 2>/dev/null; then
    name=${1%-*}
    find "$root" -mindepth 1 -maxdepth 1 -regextype posix-extended -regex ".*/$name-[0-9a-f]{64}" ! -name "$1" \
      -exec rm -rf --one-file-system {} +
  else
    rm -rf --one-file-system "$staging"
  fi
}

# cacheHas KEY: the cache holds the entry KEY.
cacheHas() {
  [ -n "$1" ] && [ -d "$(cacheRoot)/$1" ]
}

# cacheTakeOrMake KEY DIR COMMAND...: DIR becomes a copy of the entry KEY
# where the cache holds it; else COMMAND makes DIR, which is then kept as
# that entry. Says which, and how long the making took.
cacheTakeOrMake() {
  local key=$1 dir=$2 started
  shift 2
  if cacheGet "$key" "$dir"; then
    echo "cache: taken: $key"
    return 0
  fi
  started=$(date +%s)
  "$@" || return 1
  echo "cache: made in $(($(date +%s) - started)) s: ${key:-(no cache)}"
  cacheKeep "$key" "$dir"
}
