#!/usr/bin/env bash
# Aliasing of a photo reduced to fit, before and after: a 6000x4000 picture
# of fine vertical stripes (period 2.4 px) and one of a zone plate
# (0.5 + 0.5 cos(pi/2 r^2 / rMax), half a cycle per pixel at the edges) are
# fitted into SIZE by `render-slide` of each tool; prints the standard
# deviation (0..1) of a crop where the detail is finer than the screen can
# show (even grey is right, bands or rings are aliasing) and writes a
# side-by-side pair of each crop (old left, new right) into OUT_DIR.
#   bench/aliasing.sh OLD_TOOL NEW_TOOL [OUT_DIR]      (needs ImageMagick)
# Environment: SIZE=WxH (default 3840x2160).
set -euo pipefail
old=${1:?usage: aliasing.sh OLD_TOOL NEW_TOOL [OUT_DIR]}
new=${2:?usage: aliasing.sh OLD_TOOL NEW_TOOL [OUT_DIR]}
out=${3:-.}
size=${SIZE:-3840x2160}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
python3 - "$work" <<'PY'
import math, sys
work = sys.argv[1]
w, h = 6000, 4000
def pgm(name, rows):
    with open(f"{work}/{name}.pgm", "wb") as f:
        f.write(b"P5 %d %d 255\n" % (w, h))
        for row in rows:
            f.write(row)
stripe = bytes(round(255 * (0.5 + 0.5 * math.sin(2 * math.pi * x / 2.4))) for x in range(w))
pgm("stripes", (stripe for _ in range(h)))
r_max = max(w, h) / 2
dx2 = [(x + 0.5 - w / 2) ** 2 for x in range(w)]
def zone_rows():
    for y in range(h):
        dy2 = (y + 0.5 - h / 2) ** 2
        yield bytes(round(255 * (0.5 + 0.5 * math.cos(math.pi / 2 * (d + dy2) / r_max))) for d in dx2)
pgm("zoneplate", zone_rows())
PY
W=${size%x*} H=${size#*x}
# The picture's place in the frame when fitted (height-limited for 3:2 in 16:9).
fitW=$((6000 * H / 4000)) left=$(((W - 6000 * H / 4000) / 2))
# Stripes: a square at the centre. Zone plate: beside the left edge, halfway
# down, where the rings are finer than the reduction keeps.
declare -A crops=([stripes]="512x512+$((W / 2 - 256))+$((H / 2 - 256))"
  [zoneplate]="480x480+$((left + 8))+$((H / 2 - 240))")
printf '%-10s %-16s %8s %8s\n' picture crop old new
for pic in stripes zoneplate; do
  convert "$work/$pic.pgm" "$work/$pic.png"
  for side in old new; do
    tool=$old
    [ $side = new ] && tool=$new
    "$tool" render-slide --size "$size" --picture "$work/$pic.png" -o "$work/$pic-$side.png" >/dev/null
    convert "$work/$pic-$side.png" -crop "${crops[$pic]}" +repage -colorspace gray "$work/$pic-$side-crop.png"
    declare "sd_$side=$(convert "$work/$pic-$side-crop.png" -format '%[fx:standard_deviation]' info:)"
  done
  printf '%-10s %-16s %8.4f %8.4f\n' "$pic" "${crops[$pic]}" "$sd_old" "$sd_new"
  convert "$work/$pic-old-crop.png" "$work/$pic-new-crop.png" +append "$out/$pic-before-after.png"
done
echo "picture fitted: ${fitW}x$H at x $left in $size"
