# shellcheck shell=bash
# Ends a process and every process below it, the deepest first, so that a
# run that ends early leaves none of its jobs behind. Sourced by bash
# scripts:
#
#   . ci/lib/kill-tree.sh
#   killTree PID

killTree() {
  local child
  for child in $(pgrep -P "$1"); do killTree "$child"; done
  kill "$1" 2>/dev/null || true
}
