# shellcheck shell=bash
# What Debian asks of a package beyond its contents, for tools/checks/check-package
# and ci/chroot/run, which source this file.

# The entries of the package DEB whose mode is not Debian's: directories
# 0755, files 0755 or 0644.
nonDebianModes() {
  dpkg-deb -c "$1" | awk '($1 ~ /^d/ && $1 != "drwxr-xr-x") || ($1 ~ /^-/ && $1 != "-rwxr-xr-x" && $1 != "-rw-r--r--")'
}

# The tags `lintian -I --pedantic` gives the packages DEB... beyond the two
# that Debian's default flags leave: symbols are bound lazily (no BIND_NOW),
# and the program makes no call that fortification could check. A -dbgsym
# package goes with its package, whose documentation it links to.
unexpectedLintianTags() {
  local tags
  tags=$(lintian -I --pedantic --tag-display-limit 0 "$@" 2> >(grep -v 'running with root privileges' >&2)) ||
    { echo "lintian failed: $tags"; return; }
  grep -v -E ': (hardening-no-bindnow|hardening-no-fortify-functions) ' <<<"$tags" | grep . || true
}

# The tags above info (errors and warnings) that `lintian -EvIL +pedantic`
# gives FILE... (a .dsc, .deb files), the release's own lintian deciding;
# lintian's whole report goes to standard error.
lintianAboveInfo() {
  local report
  report=$(lintian -EvIL +pedantic --tag-display-limit 0 "$@" 2>&1) || [ $? -le 2 ] ||
    { echo "lintian failed: $report"; return; }
  printf '%s\n' "$report" | grep -v -e '^N:' -e 'running with root privileges' >&2 || true
  grep -E '^[EW]: ' <<<"$report" || true
}
