# shellcheck shell=bash
# The cores this machine really gives a run: the smaller of nproc (which
# follows the CPU affinity, as taskset sets it) and the CPU quota of the
# cgroup the run is in (cgroup v2's cpu.max, v1's CFS quota), rounded up.
# Sourced by bash scripts:
#
#   . ci/lib/cores.sh
#   cores=$(availableCores)

availableCores() {
  local cores quota="" period="" path v1
  cores=$(nproc)
  path=$(sed -n 's/^0:://p' /proc/self/cgroup 2>/dev/null)
  if [ -r "/sys/fs/cgroup$path/cpu.max" ]; then
    read -r quota period <"/sys/fs/cgroup$path/cpu.max"
  else
    v1=$(awk -F: '$2 ~ /(^|,)cpu(,|$)/ { print $3 }' /proc/self/cgroup 2>/dev/null)
    for dir in "/sys/fs/cgroup/cpu$v1" /sys/fs/cgroup/cpu; do
      [ -r "$dir/cpu.cfs_quota_us" ] || continue
      quota=$(cat "$dir/cpu.cfs_quota_us") period=$(cat "$dir/cpu.cfs_period_us")
      break
    done
  fi
  if [[ $quota =~ ^[0-9]+$ ]] && [[ $period =~ ^[0-9]+$ ]] && [ "$period" -gt 0 ]; then
    quota=$(((quota + period - 1) / period))
    [ "$quota" -lt 1 ] || [ "$quota" -ge "$cores" ] || cores=$quota
  fi
  echo "$cores"
}
