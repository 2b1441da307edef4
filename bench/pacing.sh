#!/usr/bin/env bash
# Pacing of transitions in the running player under Xvfb: builds a saver of
# three 3840x2160 pictures per effect (default: 115 crossfade and 98, a
# full-frame wipe), runs it full screen with GLIMMER_FRAME_LOG set, and
# compares each transition's real duration (first frame start to last frame
# start, plus one period) with its designed one (frames x 9 ms).
#   bench/pacing.sh [BUILD_DIR] [EFFECT...]       (needs Xvfb and ImageMagick)
set -euo pipefail
build=${1:-build}
shift || true
effects=("$@")
[ ${#effects[@]} -eq 0 ] && effects=(115 98)
tool=$build/tools/glimmerbox/glimmerbox
player=${PLAYER:-$build/src/app/glimmerbox-player}  # PLAYER=... measures another build
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pics"
convert -size 3840x2160 gradient:'#203060-#e0c080' -attenuate 0.3 +noise Gaussian "$work/pics/a.jpg"
convert -size 3840x2160 gradient:'#804020-#20a0c0' -rotate 90 -resize 3840x2160! "$work/pics/b.jpg"
convert -size 3840x2160 radial-gradient:'#f0f0f0-#102010' "$work/pics/c.jpg"
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 3840x2160x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
read -r -t 10 -u "$fd" display
# A settings store of its own: settings stored under the same title elsewhere
# must not change the run.
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config"
for effect in "${effects[@]}"; do
  "$tool" build "$work/pics" --stub "$player" -o "$work/show$effect.scr" --seconds 1 --effects "$effect" --effect-speed 10 --store >/dev/null
  log="$work/frames$effect.log"
  GLIMMER_FRAME_LOG="$log" "$work/show$effect.scr" /s &
  pid=$!
  sleep "${PACING_SECONDS:-16}"
  kill -TERM $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  echo "effect $effect at 3840x2160:"
  # A transition ends with its final frame; one cut short by the kill is left out.
  awk -v period=9 '
    $1 == "frame" { if (n == 0) first = $2; last = $2; n++ }
    $1 == "final" && n > 1 {
      real = last - first + period; designed = n * period
      printf "  transition: %d frames, designed %.0f ms, real %.0f ms, ratio %.2f\n", n, designed, real, real / designed
      n = 0
    }' "$log"
done
