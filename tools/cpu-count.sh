#!/bin/sh
# The processors the build and the tests may keep busy: those this process may run on (nproc),
# but no more than a cgroup's CPU quota allows, where one is set (a container given two CPUs'
# time on a larger host). Running more tests at once than that only slows each one down, past
# its timeout.
count=$(nproc 2>/dev/null || echo 2)

quota_cpus() {  # QUOTA PERIOD: the CPUs the quota amounts to, rounded up; nothing for none
  case $1 in max | -1 | '') return ;; esac
  [ "${2:-0}" -gt 0 ] && echo $((($1 + $2 - 1) / $2))
}

if [ -r /sys/fs/cgroup/cpu.max ]; then
  read -r quota period < /sys/fs/cgroup/cpu.max
  allowed=$(quota_cpus "$quota" "$period")
elif [ -r /sys/fs/cgroup/cpu/cpu.cfs_quota_us ]; then
  allowed=$(quota_cpus "$(cat /sys/fs/cgroup/cpu/cpu.cfs_quota_us)" \
    "$(cat /sys/fs/cgroup/cpu/cpu.cfs_period_us)")
fi
if [ -n "${allowed:-}" ] && [ "$allowed" -lt "$count" ]; then count=$allowed; fi
[ "$count" -ge 1 ] || count=1
echo "$count"
