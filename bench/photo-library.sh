#!/usr/bin/env bash
# A photo library as a saver: N camera JPEGs (6000x4000, q90, EXIF date)
# built as they are and with --max-size 3840x2160. Prints both savers' sizes
# and bench_slideshow's tick-to-frame, peak memory and CPU on each (shown
# once round, 1 s per slide, at 3840x2160); then the CPU per second with pan
# and zoom off and on, on the capped saver's first PANZOOM_ITEMS pictures.
#   bench/photo-library.sh [BUILD_DIR] [N]      (defaults: build, 200)
# Environment: PANZOOM=strength (default 60), PANZOOM_ITEMS (default 20).
set -euo pipefail
build=${1:-build}
n=${2:-200}
tool=$build/tools/glimmerbox/glimmerbox
bench=$build/bench/bench_slideshow
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
"$bench" --photos "$work/photos" "$n"
common=(--seconds 1 --effects 1 --effect-speed 10 --store)
/usr/bin/time -f "build as they are: %e s" "$tool" build "$work/photos" -o "$work/originals.scr" "${common[@]}" >/dev/null
/usr/bin/time -f "build with --max-size 3840x2160: %e s" \
  "$tool" build "$work/photos" -o "$work/capped.scr" "${common[@]}" --max-size 3840x2160 >/dev/null
o=$(stat -c %s "$work/originals.scr")
c=$(stat -c %s "$work/capped.scr")
awk -v o="$o" -v c="$c" 'BEGIN { printf "saver size: originals %.1f MB, --max-size 3840x2160 %.1f MB (%.2fx smaller)\n", o / 1e6, c / 1e6, o / c }'
for s in originals capped; do
  echo "== $s"
  "$bench" --saver "$work/$s.scr" --rounds 1
done
mkdir -p "$work/few"
ls "$work/photos" | head -n "${PANZOOM_ITEMS:-20}" | while read -r f; do ln "$work/photos/$f" "$work/few/$f"; done
"$tool" build "$work/few" -o "$work/few.scr" "${common[@]}" --max-size 3840x2160 >/dev/null
for strength in 0 "${PANZOOM:-60}"; do
  echo "== pan and zoom $strength"
  "$bench" --saver "$work/few.scr" --rounds 2 --pan-zoom "$strength" | grep -E '^(CPU|tick)'
done
