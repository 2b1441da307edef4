#!/usr/bin/env bash
# Pan and zoom in the running player under Xvfb: a saver of three pictures
# at SIZE, 4 s each, run for RUN_SECONDS with PanZoom 0 and then PANZOOM.
# Prints the player's CPU per second of the run for each, and for the pan
# and zoom run the spacing of its drift frames (GLIMMER_FRAME_LOG): median,
# the longest gap, and how many came later than two of the periods the
# drift kept (16 ms, or a multiple where frames cost more).
#   bench/panzoom-pacing.sh [BUILD_DIR]        (needs Xvfb and ImageMagick)
# Environment: SIZE (default 3840x2160), PANZOOM (60), RUN_SECONDS (14),
# TOOL (the glimmerbox that builds the saver with the player it finds),
# FRAME_LOGS (a folder that keeps each run's frame log as frames-STRENGTH.log).
set -euo pipefail
build=${1:-build}
size=${SIZE:-3840x2160}
tool=${TOOL:-$build/tools/glimmerbox/glimmerbox}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pics"
convert -size "$size" gradient:'#203060-#e0c080' -attenuate 0.3 +noise Gaussian "$work/pics/a.jpg"
convert -size "$size" gradient:'#804020-#20a0c0' -attenuate 0.3 +noise Gaussian "$work/pics/b.jpg"
convert -size "$size" radial-gradient:'#f0f0f0-#102010' -attenuate 0.3 +noise Gaussian "$work/pics/c.jpg"
export XDG_CONFIG_HOME=$work/config
"$tool" build "$work/pics" -o "$work/show.scr" --seconds 4 --effects 115 --effect-speed 10 --store >/dev/null
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
read -r -t 10 -u "$fd" display
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
ticks=$(getconf CLK_TCK)
for strength in 0 "${PANZOOM:-60}"; do
  "$tool" settings "$work/show.scr" PanZoom "$strength" >/dev/null
  log=$work/frames-$strength.log
  : >"$log"
  GLIMMER_FRAME_LOG=$log "$work/show.scr" /s >/dev/null 2>&1 &
  pid=$!
  sleep "${RUN_SECONDS:-14}"
  cpu=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  start=$(awk '{print $22}' "/proc/$pid/stat")
  uptime=$(awk '{print $1}' /proc/uptime)
  kill -TERM $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  if [ -n "${FRAME_LOGS:-}" ]; then mkdir -p "$FRAME_LOGS" && cp "$log" "$FRAME_LOGS/"; fi
  awk -v cpu="$cpu" -v start="$start" -v up="$uptime" -v hz="$ticks" -v s="$strength" -v size="$size" \
    'BEGIN { wall = up - start / hz; printf "PanZoom %s at %s: player CPU %.0f ms per second (%.1f s of CPU in %.1f s)\n", s, size, 1000 * cpu / hz / wall, cpu / hz, wall }'
  # Drift frames in runs: a transition's frames, a slide shown or the drift's
  # held start (hold lines) in between start a new run. Each drift line names
  # the period its frame kept to.
  awk '$1 == "drift" { if (have) print $2 - last, ($3 == "" ? 16 : $3); last = $2; have = 1; next } { have = 0 }' "$log" |
    sort -n >"$work/gaps"
  frames=$(grep -c '^drift' "$log" || true)
  if [ "$frames" -eq 0 ]; then
    echo "PanZoom $strength: no drift frames"
  else
    sort -n -k2 "$work/gaps" | awk '{ p[NR] = $2 } END { print p[int((NR + 1) / 2)] }' >"$work/period"
    awk -v s="$strength" -v frames="$frames" -v period="$(cat "$work/period")" '{ g[NR] = $1; if ($1 > 2 * $2) late++ }
      END { printf "PanZoom %s: %d drift frames, period median %d ms, spacing median %.1f ms, longest %.1f ms, %d later than 2 periods\n", s, frames, period, g[int((NR + 1) / 2)], g[NR], late }' "$work/gaps"
  fi
done
