#!/usr/bin/env bash
# Pacing of every effect in the running player: one transition per effect
# (bench/pacing.sh does the running), then the distribution of real ÷
# designed duration over the effects and the effects above a threshold.
#   bench/pacing-sweep.sh [BUILD_DIR] [EFFECT...]     (default: 1..116)
# Environment: as bench/pacing.sh (SIZE, MONITORS, PLAYERS, ENVS, REPEATS,
# TRANSITIONS, default 1 here), and
#   THRESHOLD=R   list the effects whose median ratio is above R (default 1.05)
# Prints pacing.sh's lines, then per player: count, median, 90th percentile,
# max, and the effects above the threshold with their ratios.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
shift || true
effects=("$@")
[ ${#effects[@]} -eq 0 ] && mapfile -t effects < <(seq 1 116)
out=$(mktemp)
trap 'rm -f "$out"' EXIT
TRANSITIONS=${TRANSITIONS:-1} "$here/pacing.sh" "$build" "${effects[@]}" | tee "$out"
# Lines of pacing.sh's table: "player effect size ratio real designed".
awk -v threshold="${THRESHOLD:-1.05}" '
  NF == 6 && $3 ~ /^[0-9]+x[0-9]+$/ && $4 ~ /^[0-9.]+$/ {
    key = $1 " " $2; r[key, ++c[key]] = $4
    if (!(key in seen)) { seen[key] = 1; who[key] = $1; eff[key] = $2; size[$1] = $3 }
    if (!($1 in known)) { known[$1] = 1; players[++np] = $1 }
    if ($4 > worst[$1]) worst[$1] = $4
  }
  function median(key,   n, i, j, t, v) {
    n = c[key]
    for (i = 1; i <= n; i++) v[i] = r[key, i]
    for (i = 2; i <= n; i++) { t = v[i]; for (j = i - 1; j > 0 && v[j] > t; j--) v[j + 1] = v[j]; v[j + 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  END {
    for (p = 1; p <= np; p++) {
      pl = players[p]; n = 0; over = ""
      for (key in seen) if (who[key] == pl) { m[++n] = median(key); e[n] = eff[key] }
      for (i = 2; i <= n; i++) {
        t = m[i]; te = e[i]
        for (j = i - 1; j > 0 && m[j] > t; j--) { m[j + 1] = m[j]; e[j + 1] = e[j] }
        m[j + 1] = t; e[j + 1] = te
      }
      med = n % 2 ? m[(n + 1) / 2] : (m[n / 2] + m[n / 2 + 1]) / 2
      p90 = m[int(0.9 * n + 0.999)]  # nearest rank
      for (i = n; i > 0 && m[i] > threshold; i--) over = over sprintf(" %s:%.2f", e[i], m[i])
      printf "%s %s: %d effects, median %.2f, p90 %.2f, max %.2f (worst single %.2f)\n", pl, size[pl], n, med, p90, m[n], worst[pl]
      printf "  above %.2f:%s\n", threshold, over == "" ? " none" : over
    }
  }' "$out"
