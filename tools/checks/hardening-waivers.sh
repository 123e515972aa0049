# shellcheck shell=bash
# The hardening-check options that waive what Debian's default flags, or
# this program, do not give, one a line with its reason; sourced by
# tools/check-package. Everything else hardening-check knows must pass:
# on arm64, branch protection included, where the release's flags ask for
# it (Debian 13).
#
#   hardeningWaivers ARCH     prints the options for ARCH, one a line

hardeningWaivers() {
  local arch=$1 known
  known=$(hardening-check --help 2>&1 || true)
  # Symbols are bound lazily, as in Debian's default: binding all of them
  # at start costs the statically linked C++ runtime more than the
  # program's own work.
  echo --nobindnow
  # The program makes no buffer call that fortification could check.
  echo --nofortify
  # Control-flow protection (x86 IBT and SHSTK): Debian 12 does not ask
  # for it, nor Debian 13 on its ARM architectures, whose own kind is branch
  # protection. Debian 13 asks for it on amd64, but its C library's start
  # files (Scrt1.o, crti.o, crtn.o) carry no such property, and the linker
  # marks a program only when every object does: no program linked there
  # has it, this one neither.
  echo --nocfprotection
  # Branch protection exists on arm64 alone, and only Debian 13's flags ask
  # for it there.
  if grep -q -- --nobranchprotection <<<"$known"; then
    if [ "$arch" != arm64 ] || ! DEB_HOST_ARCH=arm64 dpkg-buildflags --get CFLAGS | grep -q -- -mbranch-protection; then
      echo --nobranchprotection
    fi
  fi
}
