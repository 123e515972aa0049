# shellcheck shell=bash
# The CPU time of a shell and of its finished child processes (bash's
# times), in whole seconds, in $cpu. Sourced by bash scripts, and called in
# the shell that waited for them: times in a $(...) of its own would count
# none.
#
#   . ci/lib/cpu-time.sh
#   ownAndChildCpu; echo "$cpu"

ownAndChildCpu() {
  local file
  file=$(mktemp)
  times >"$file"
  cpu=$(awk '{ for (i = 1; i <= 2; i++) { split($i, t, "m"); sum += t[1] * 60 + t[2] } } END { printf "%d", sum }' "$file")
  rm -f "$file"
}
