# shellcheck shell=bash
# The CPU time of a shell's finished child processes (bash's times), in
# whole seconds, in $cpu; ownAndChildCpu adds the shell's own. Sourced by
# bash scripts, and called in the shell that waited for them: times in a
# $(...) of its own would count none.
#
#   . ci/lib/cpu-time.sh
#   childCpu; echo "$cpu"

# _cpuOfTimes LINES: the seconds of times's lines LINES (1 the shell's own,
# 2 its children's).
_cpuOfTimes() {
  local file
  file=$(mktemp)
  times >"$file"
  cpu=$(awk -v lines="$1" 'index(lines, NR) { for (i = 1; i <= 2; i++) { split($i, t, "m"); sum += t[1] * 60 + t[2] } } END { printf "%d", sum }' "$file")
  rm -f "$file"
}
childCpu() { _cpuOfTimes 2; }
ownAndChildCpu() { _cpuOfTimes 12; }
