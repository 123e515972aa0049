# shellcheck shell=bash
# Reads CI's table of units (ci/jobs, or PINVIGIL_JOBS_TABLE, the tests'
# own): the one reader of it, for the runner, the planner and measure.
# Sourced by bash scripts:
#
#   . ci/lib/jobs.sh
#   allUnits [KIND...]      every unit (of those kinds), in the table's order
#   knownUnit UNIT          whether the table has it
#   field UNIT N            a field of its row: 1 unit, 2 kind, 3 needs,
#                           4-7 the costs, 8 command, 9 proves
#   kindOf UNIT             gate, beside, need or guest
#   needsOf UNIT            the units it needs, one a line
#   withNeeds UNIT...       those and all they need, in the table's order
#   cost UNIT STATE CORES   its "WALL CPU" with a warm or empty cache

jobsTable=${PINVIGIL_JOBS_TABLE:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/jobs}

# The table's rows, without comments; read once, with no /dev/fd needed.
jobRows=$(grep -v '^#' "$jobsTable" | grep .)
rows() { printf '%s\n' "$jobRows"; }
field() { rows | awk -F' *[|] *' -v unit="$1" -v n="$2" '$1 == unit { print $n }'; }
knownUnit() { [ -n "$1" ] && [ -n "$(field "$1" 1)" ]; }
kindOf() { field "$1" 2; }
allUnits() { rows | awk -F' *[|] *' -v kinds=" $* " 'kinds == "  " || index(kinds, " " $2 " ") { print $1 }'; }
needsOf() { field "$1" 3 | tr ',' '\n' | grep -v '^-\?$' || true; }

withNeeds() {
  local -A wanted=()
  local -a todo=("$@")
  local unit need
  while [ ${#todo[@]} -gt 0 ]; do
    unit=${todo[0]}
    todo=("${todo[@]:1}")
    [ -z "${wanted[$unit]:-}" ] || continue
    wanted[$unit]=1
    while read -r need; do [ -z "$need" ] || todo+=("$need"); done <<<"$(needsOf "$unit")"
  done
  for unit in $(allUnits); do [ -z "${wanted[$unit]:-}" ] || echo "$unit"; done
}

# The 2-core figures on two cores or fewer, the 15-core ones on 15 or more,
# and between the two the larger of each, so that such a machine is not
# promised too much (emulated boards keep more threads busy where there are
# more cores).
cost() {
  rows | awk -F' *[|] *' -v unit="$1" -v state="$2" -v cores="$3" '$1 == unit {
    split(state == "warm" ? $5 : $4, two, " "); split(state == "warm" ? $7 : $6, fifteen, " ")
    if (cores <= 2) print two[1], two[2]
    else if (cores >= 15) print fifteen[1], fifteen[2]
    else print (two[1] > fifteen[1] ? two[1] : fifteen[1]), (two[2] > fifteen[2] ? two[2] : fifteen[2]) }'
}
