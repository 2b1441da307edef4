#!/usr/bin/env bash
# Pacing of transitions in the running player under Xvfb or a headless sway:
# builds a saver of three pictures per effect (default: 115 crossfade and 98,
# a full-frame wipe), runs it full screen with GLIMMER_FRAME_LOG set, and
# compares each transition's real duration (first frame start to last frame
# start, plus one period) with its designed one (frames x 9 ms).
#   bench/pacing.sh [BUILD_DIR] [EFFECT...]       (needs Xvfb or sway, and ImageMagick)
# Environment:
#   SERVER=xvfb|sway   the display server (default xvfb); sway runs headless
#                      with one output of SIZE pixels, on Qt's Wayland
#                      platform. sway refuses root: as root, sway and the
#                      players run as the user glimmerbox-wl (made if missing).
#   SCALE=N            sway's output scale (default 1): the output keeps SIZE
#                      pixels and counts SIZE/N units
#   SIZE=WxH           screen and picture size (default 3840x2160)
#   MONITORS=N         N monitors of SIZE side by side on one Xvfb screen, as
#                      RandR monitors (default 1); the saver shows on each
#   PLAYERS="A B ..."  players to compare, run in turn (default: the build's)
#   ENVS="E1 E2 ..."   environments to compare, each player run under each in
#                      turn: VAR=VALUE[,VAR=VALUE...], or - for none (default -)
#                      e.g. ENVS="- GLIMMER_PRESENT=copy"
#   REPEATS=N          rounds over players and effects (default 1)
#   TRANSITIONS=N      transitions measured per run (default 2); a list
#                      "N1 N2 ..." gives each player of PLAYERS its own
#                      (a baseline can be measured more briefly)
#   PACING_SECONDS=S   longest run (default 40)
#   LOGS=DIR           keep each run's frame log as DIR/pPLAYER-EFFECT-rROUND.log
#                      (PLAYER: its index in PLAYERS)
# One line per transition: "player[env] effect size ratio real designed",
# then each player's, environment's and effect's median ratio.
set -euo pipefail
build=${1:-build}
shift || true
effects=("$@")
[ ${#effects[@]} -eq 0 ] && effects=(115 98)
size=${SIZE:-3840x2160}
tool=$build/tools/glimmerbox/glimmerbox
read -r -a players <<<"${PLAYERS:-${PLAYER:-$build/src/player/glimmerbox-player}}"
read -r -a envs <<<"${ENVS:--}"
read -r -a transitions <<<"${TRANSITIONS:-2}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pics"
convert -size "$size" gradient:'#203060-#e0c080' -attenuate 0.3 +noise Gaussian "$work/pics/a.jpg"
convert -size "$size" gradient:'#804020-#20a0c0' -rotate 90 -resize "$size!" "$work/pics/b.jpg"
convert -size "$size" radial-gradient:'#f0f0f0-#102010' "$work/pics/c.jpg"
monitors=${MONITORS:-1}
width=${size%x*}
height=${size#*x}
run_as=()
if [ "${SERVER:-xvfb}" = sway ]; then
  if [ "$(id -u)" -eq 0 ]; then
    id glimmerbox-wl >/dev/null 2>&1 ||
      useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin glimmerbox-wl
    run_as=(setpriv --reuid="$(id -u glimmerbox-wl)" --regid="$(id -g glimmerbox-wl)" --clear-groups --)
  fi
  mkdir -m 700 "$work/run"
  printf 'output HEADLESS-1 mode %s scale %s\ndefault_border none\n' "$size" "${SCALE:-1}" >"$work/sway.conf"
  chmod 755 "$work"
  [ ${#run_as[@]} -eq 0 ] || chown -R glimmerbox-wl: "$work"
  XDG_RUNTIME_DIR=$work/run WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    "${run_as[@]}" sway -c "$work/sway.conf" >/dev/null 2>&1 &
  server=$!
  trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
  for ((t = 0; t < 100; t++)); do
    socket=$(find "$work/run" -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' | head -1)
    [ -n "$socket" ] && break
    sleep 0.1
  done
  [ -n "$socket" ] || { echo "pacing: sway did not start" >&2; exit 1; }
  unset DISPLAY QT_QPA_PLATFORM
  export XDG_RUNTIME_DIR=$work/run WAYLAND_DISPLAY=$socket
else
  exec {fd}<> <(:)
  # -noreset: the monitors set below would go with the last client otherwise.
  Xvfb -displayfd "$fd" -noreset -screen 0 "$((width * monitors))x${height}x24" -nolisten tcp >/dev/null 2>&1 &
  server=$!
  trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
  read -r -t 10 -u "$fd" display
  export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
  if [ "$monitors" -gt 1 ]; then
    # Physical sizes at about 96 dpi: width/mm x height/mm + x + y.
    for ((m = 0; m < monitors; m++)); do
      xrandr --setmonitor "bench$m" "$width/$((width * 254 / 960))x$height/$((height * 254 / 960))+$((m * width))+0" \
        "$([ $m -eq 0 ] && echo screen || echo none)" >/dev/null
    done
    # Figures from one wide monitor must not pass for two.
    count=$(xrandr --listmonitors | awk 'NR == 1 { print $2 }')
    if [ "$count" != "$monitors" ]; then
      echo "pacing.sh: the X server shows $count monitor(s), not $monitors" >&2
      exit 1
    fi
  fi
fi
results=$work/results
: >"$results"
# Players and environments take turns per effect, so that a change of the
# machine's load falls on all of them alike.
for ((round = 0; round < ${REPEATS:-1}; round++)); do
  for effect in "${effects[@]}"; do
    for p in "${!players[@]}"; do
      for setting in "${envs[@]}"; do
        vars=()
        who=${players[$p]}
        if [ "$setting" != - ]; then
          IFS=, read -r -a vars <<<"$setting"
          who="$who[$setting]"
        fi
        saver=$work/show$p-$effect.scr
        [ -e "$saver" ] || XDG_CONFIG_HOME="$work/config" "$tool" build "$work/pics" --stub "${players[$p]}" -o "$saver" --seconds 1 \
          --effects "$effect" --effect-speed 10 --store >/dev/null
        log=$work/frames.log
        : >"$log"
        # A settings store of its own per run: the player stores its settings
        # when it ends, and those of an earlier run must not change this one.
        rm -rf "$work/config"
        [ ${#run_as[@]} -eq 0 ] || chown glimmerbox-wl: "$log" "$saver"
        "${run_as[@]}" env "${vars[@]}" HOME="$work" XDG_CONFIG_HOME="$work/config" GLIMMER_FRAME_LOG="$log" "$saver" /s >/dev/null 2>&1 &
        pid=$!
        for ((t = 0; t < ${PACING_SECONDS:-40} * 10; t++)); do
          [ "$(grep -c '^final' "$log")" -ge "${transitions[$p]:-${transitions[0]}}" ] && break
          sleep 0.1
        done
        kill -TERM $pid 2>/dev/null || true
        wait $pid 2>/dev/null || true
        [ -n "${LOGS:-}" ] && mkdir -p "$LOGS" && cp "$log" "$LOGS/p$p-$effect-r$round.log"
        # A transition ends with its final frame; one cut short by the kill is left out.
        awk -v period=9 -v who="$who" -v effect="$effect" -v size="$size" '
          $1 == "frame" { if (n == 0) first = $2; last = $2; n++ }
          $1 == "final" && n > 1 {
            real = last - first + period; designed = n * period
            printf "%s %s %s %.2f %.0f %.0f\n", who, effect, size, real / designed, real, designed
            n = 0
          }' "$log" | tee -a "$results"
      done
    done
  done
done
echo "median ratio (player effect size: median over transitions):"
sort -k1,1 -k2,2n -k4,4n "$results" | awk '
  { key = $1 " " $2 " " $3; v[key, ++c[key]] = $4; if (!(key in seen)) { seen[key] = 1; order[++k] = key } }
  END { for (i = 1; i <= k; i++) { key = order[i]; n = c[key]
          m = n % 2 ? v[key, (n + 1) / 2] : (v[key, n / 2] + v[key, n / 2 + 1]) / 2
          printf "  %s: %.2f (%d transitions)\n", key, m, n } }'
