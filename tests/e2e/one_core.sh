# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced first by a desktop test whose nested desktop loses events or redraws when the X server, the desktop and the
# program run on different cores of a many-core machine: weston's X11 back end then handles a pointer motion only
# when the next X event comes, and repaints as late (seen with no program at all), and mutter's software compositing
# keeps an old picture of the window (doc/mutter-damage-race.md). The test runs again with all its processes on one
# core, picked from the allowed ones by its process number, so that tests running in parallel spread over the cores.
if [ -z "${E2E_ONE_CORE:-}" ]; then
  e2e_cores=()
  IFS=, read -ra e2e_ranges <<<"$(awk '/^Cpus_allowed_list:/ {print $2}' /proc/self/status)"
  for e2e_range in "${e2e_ranges[@]}"; do
    for ((e2e_core = ${e2e_range%-*}; e2e_core <= ${e2e_range#*-}; e2e_core++)); do e2e_cores+=("$e2e_core"); done
  done
  export E2E_ONE_CORE=${e2e_cores[$(($$ % ${#e2e_cores[@]}))]}
  exec taskset -c "$E2E_ONE_CORE" bash "$0" "$@"
fi
