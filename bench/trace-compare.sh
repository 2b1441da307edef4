#!/usr/bin/env bash
# Byte comparison of two builds of the author's tool over every effect: the
# trace (`glimmerbox effect trace`) and the rendered animation (`render`) of
# effects 0..116 at three sizes must be identical.
#   bench/trace-compare.sh OLD_TOOL NEW_TOOL [EFFECT...]   (default: 0..116)
# Environment: SIZES="WxH:STEPS ..." (default "53x41:6 160x90:24 321x181:40").
# Prints one line per difference and a summary; exits 1 on any difference.
set -euo pipefail
old=${1:?usage: trace-compare.sh OLD_TOOL NEW_TOOL [EFFECT...]}
new=${2:?usage: trace-compare.sh OLD_TOOL NEW_TOOL [EFFECT...]}
shift 2
effects=("$@")
[ ${#effects[@]} -eq 0 ] && mapfile -t effects < <(seq 0 116)
read -r -a sizes <<<"${SIZES:-53x41:6 160x90:24 321x181:40}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=0 differ=0
for s in "${sizes[@]}"; do
  size=${s%:*} steps=${s#*:}
  for e in "${effects[@]}"; do
    for what in trace render; do
      for side in old new; do
        tool=$old
        [ $side = new ] && tool=$new
        if [ $what = trace ]; then
          "$tool" effect trace "$e" --size "$size" --steps "$steps" --seed 3 >"$work/$side" 2>&1 || echo "exit $?" >>"$work/$side"
        else
          rm -f "$work/$side.gif"
          "$tool" effect render "$e" --size "$size" --steps "$steps" --seed 3 -o "$work/$side.gif" >/dev/null 2>&1 ||
            echo "exit $?" >"$work/$side.gif"
          mv "$work/$side.gif" "$work/$side"
        fi
      done
      runs=$((runs + 1))
      if ! cmp -s "$work/old" "$work/new"; then
        differ=$((differ + 1))
        echo "differs: effect $e $what $size steps $steps"
      fi
    done
  done
done
echo "$runs comparisons, $differ differ"
[ "$differ" -eq 0 ]
