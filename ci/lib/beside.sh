# shellcheck shell=bash
# Runs a unit of work timed, alone or beside others: its output kept in a
# log, and when it has ended one line with its status, wall and CPU time.
# Every runner of CI's units, and each that runs several things at once
# (virtual machines, boards, roots), reports through it. Sourced by bash
# scripts:
#
#   . ci/lib/beside.sh
#   besideRun NAME LOG COMMAND...     COMMAND now, its output shown and kept
#                                     in LOG; returns its status
#   besideStart NAME LOG COMMAND...   COMMAND in the background, its output
#                                     in LOG
#   besideWait NAME                   waits for it, prints LOG and returns
#                                     its status
#   besideWaitAll                     waits for every one started, in turn;
#                                     fails where any failed
#   besideStopAll                     ends those still running (for a trap)
#
# The last line of LOG, as both print it:
#   === NAME: passed (status 0) in WALL s, CPU CPU-s
# and after either, besideWall, besideCpu and besideStatus hold the three
# figures. The CPU time is that of COMMAND and every process it waited for.

_besideDir=$(dirname "${BASH_SOURCE[0]}")
. "$_besideDir/cpu-time.sh"
. "$_besideDir/kill-tree.sh"

declare -A besidePid=() besideLog=()
besideOrder=()
besideWall=0 besideCpu=0 besideStatus=0

# _besideTimed NAME COMMAND...: COMMAND in a subshell of its own, whose CPU
# time is then its own and its children's; the report line last.
_besideTimed() {
  local name=$1
  shift
  (
    started=$(date +%s)
    status=0
    "$@" || status=$?
    ownAndChildCpu
    printf '=== %s: %s (status %d) in %d s, %d CPU-s\n' "$name" \
      "$([ "$status" = 0 ] && echo passed || echo FAILED)" "$status" $(($(date +%s) - started)) "$cpu"
    exit "$status"
  )
}

# _besideRead LOG: the figures of LOG's report line.
_besideRead() {
  local line
  line=$(grep -a '^=== .*: \(passed\|FAILED\) (status [0-9]*) in [0-9]* s, [0-9]* CPU-s$' "$1" | tail -n 1)
  [[ $line =~ \(status\ ([0-9]+)\)\ in\ ([0-9]+)\ s,\ ([0-9]+)\ CPU-s$ ]] || { besideStatus=1 besideWall=0 besideCpu=0; return; }
  besideStatus=${BASH_REMATCH[1]} besideWall=${BASH_REMATCH[2]} besideCpu=${BASH_REMATCH[3]}
}

besideRun() {
  local name=$1 log=$2 status=0
  shift 2
  _besideTimed "$name" "$@" 2>&1 | tee "$log" || status=$?
  _besideRead "$log"
  [ "$status" = 0 ] || [ "$besideStatus" != 0 ] || besideStatus=$status
  return "$besideStatus"
}

besideStart() {
  local name=$1 log=$2
  shift 2
  _besideTimed "$name" "$@" >"$log" 2>&1 </dev/null &
  besidePid[$name]=$!
  besideLog[$name]=$log
  besideOrder+=("$name")
}

besideWait() {
  local name=$1 status=0
  wait "${besidePid[$name]}" || status=$?
  unset "besidePid[$name]"
  cat "${besideLog[$name]}"
  _besideRead "${besideLog[$name]}"
  [ "$status" = 0 ] || [ "$besideStatus" != 0 ] || besideStatus=$status
  return "$besideStatus"
}

besideWaitAll() {
  local name failed=0
  for name in "${besideOrder[@]}"; do
    [ -n "${besidePid[$name]:-}" ] || continue
    besideWait "$name" || failed=1
  done
  besideOrder=()
  return "$failed"
}

besideStopAll() {
  local pid
  for pid in "${besidePid[@]}"; do ! kill -0 "$pid" 2>/dev/null || killTree "$pid"; done
}
