#!/usr/bin/env bash
# Where the frames of the slow effects go, from the player's frame log: runs
# bench/pacing.sh with LOGS kept, then per player and effect the mean ms per
# frame of drawing (D), of handing publications to the screen (P), of a
# presentation's wait in the main thread's queue (Q) and of its reading by
# the window system (R), with the pacing ratio.
#   bench/frame-split.sh [BUILD_DIR] [EFFECT...]   (default: the slow list)
# Environment: as bench/pacing.sh (SIZE, PLAYERS, REPEATS, TRANSITIONS, ...).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
shift || true
effects=("$@")
[ ${#effects[@]} -eq 0 ] && effects=(70 71 72 80 81 82 100 112 113 114 115 116)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
LOGS=$logs "$here/pacing.sh" "$build" "${effects[@]}"
read -r -a players <<<"${PLAYERS:-${PLAYER:-$build/src/player/glimmerbox-player}}"
echo "mean ms per frame (player effect: frames draw publish | presentations queued read):"
for p in "${!players[@]}"; do
  for effect in "${effects[@]}"; do
    cat "$logs/p$p-$effect-r"*.log 2>/dev/null | awk -v who="${players[$p]}" -v effect="$effect" '
      $1 == "drawn" { n++; d += $3; pub += $4 }
      $1 == "present" { m++; q += $3; r += $4 }
      END { if (n) printf "  %s %s: %d frames D %.2f P %.2f | %d presents Q %.2f R %.2f\n",
                          who, effect, n, d / n, pub / n, m, m ? q / m : 0, m ? r / m : 0 }'
  done
done
