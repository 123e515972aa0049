# shellcheck shell=bash
# How many emulated machines run at once on this machine: one for every
# core it really gives (ci/lib/cores.sh), or PINVIGIL_GUESTS. A guest
# under qemu's TCG keeps one to one and a half cores busy; with more
# guests than cores each would get less, and could run into its timeout.
# The work beside them that has no timeout (making images, cards and
# roots) runs niced, so that it yields to them.
# The slots are shared by every script that boots a machine, through lock
# files in $TMPDIR/pinvigil-guest-slots. Sourced by bash scripts:
#
#   . ci/lib/guest-slots.sh
#   withGuestSlot COMMAND [ARG...]      (a function or a program)
#
# The slot stays taken until COMMAND and every process it left behind
# holding the lock have ended; a timeout belongs inside COMMAND, so that
# the wait for a slot is not counted.

. "$(dirname "${BASH_SOURCE[0]}")/cores.sh"

guestSlots() {
  local slots=${PINVIGIL_GUESTS:-$(availableCores)}
  [ "$slots" -ge 1 ] || slots=1
  echo "$slots"
}

withGuestSlot() {
  local slots dir=${TMPDIR:-/tmp}/pinvigil-guest-slots i fd status
  slots=$(guestSlots)
  mkdir -p "$dir"
  while :; do
    for ((i = 1; i <= slots; i++)); do
      exec {fd}>>"$dir/$i"
      if flock -n "$fd"; then
        status=0
        "$@" || status=$?
        exec {fd}>&-
        return "$status"
      fi
      exec {fd}>&-
    done
    sleep 3
  done
}
