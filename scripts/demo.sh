#!/usr/bin/env bash
# Runs the built client against the demo world on 127.0.0.1 (the fake back end and the room
# peer of tests/peers, with a demo account, room and package). Builds nothing.
#
# Every start makes a fresh demo HOME under the build tree (QELLAN_DEMO_DIR, default
# build/demo-run), so the person's own configuration and a running client are never touched.
# With a DISPLAY the window opens there, signed out. Without one it runs on a private Xvfb
# display, the tour drives it from the login to the table, and the screenshots stay in the
# demo folder. When the client ends, or on Ctrl-C or SIGTERM, the client is ended first, then
# the world's launcher, then Xvfb, each by its pid.
#
# With --guest: a second client beside a demo that runs, for the world's second account, with
# a HOME of its own in the demo folder's "guest/"; without a display its own tour leaves its
# pictures, named "guest-" and the tour's name, beside the demo's.
set -euo pipefail
# Each child in a process group of its own: a Ctrl-C reaches this script only, which then
# ends the children in their order.
set -m

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QELLAN_BUILD_DIR:-$root/build}"
run="${QELLAN_DEMO_DIR:-$build/demo-run}"
run="${run%/}"  # its lock sits beside it, never inside
python=/usr/bin/python3
account="demo@example.test"
password="Demo1234"
# Bounded waits, in tenths of a second.
ready_ticks=600
end_ticks=300

# --guest: a second client, signed in as the world's second account, beside a demo that runs.
guest=0
if [ "${1:-}" = "--guest" ]; then
  guest=1
  shift
  account="guest@example.test"
  password="Guest1234"
fi
if [ $# -gt 0 ]; then
  echo "demo: only --guest is taken (bash scripts/run.sh --real-backend [client arguments] runs the client alone)" >&2
  exit 2
fi
for needed in "$build/Qellan" "$build/demo/DemoTable.dat"; do
  if [ ! -e "$needed" ]; then
    echo "demo: $needed is missing; build first (bash scripts/build.sh)" >&2
    exit 1
  fi
done

# One demo per folder, and one guest beside it: each lock, beside the folder, is held as long as
# its script or any of its children lives, and names the script's pid. A start refuses before it
# touches anything that a live one uses.
lock="$run.lock"
guest_lock="$run.guest.lock"
mkdir -p "$(dirname "$run")"
holder() { head -n 1 "$1" 2>/dev/null || true; }
exec 8>>"$lock"
if [ "$guest" -eq 1 ]; then
  if flock -n 8; then
    echo "demo: no demo is running in $run; start one first (bash scripts/demo.sh)" >&2
    exit 2
  fi
  exec 8>&-
  host="$(holder "$lock")"
  exec 8>>"$guest_lock"
  if ! flock -n 8; then
    other="$(holder "$guest_lock")"
    echo "demo: a guest is already running beside the demo in $run (pid ${other:-unknown}); end it first" >&2
    exit 2
  fi
  printf '%s\n' "$$" >"$guest_lock"
else
  if ! flock -n 8; then
    other="$(holder "$lock")"
    echo "demo: a demo is already running in $run (pid ${other:-unknown}); end it first (Ctrl-C where it runs, or kill ${other:-its pid})" >&2
    exit 2
  fi
  printf '%s\n' "$$" >"$lock"
  # A guest that outlived its demo still uses the folder.
  exec 7>>"$guest_lock"
  if ! flock -n 7; then
    other="$(holder "$guest_lock")"
    echo "demo: a guest client still runs in $run (pid ${other:-unknown}); end it first" >&2
    exit 2
  fi
  exec 7>&-
fi

if [ "$guest" -eq 1 ]; then
  # The guest's own files, in the running demo's folder; the demo's are left alone.
  work="$run/guest"
  rm -rf "$work"
  mkdir -p "$work"
  prefix="guest-"
else
  # Only a folder this script made (it holds the marker) or an empty one is cleared.
  marker="$run/.qellan-demo"
  if [ -e "$run" ] && [ ! -e "$marker" ] && [ -n "$(ls -A "$run" 2>/dev/null)" ]; then
    echo "demo: $run exists and is not a demo folder; not clearing it" >&2
    exit 1
  fi
  rm -rf "$run"
  mkdir -p "$run"
  : >"$marker"
  work="$run"
  prefix=""
fi
home="$work/home"
shots="$run/shots"
mkdir -p "$home/.local/share" "$home/.config" "$home/.cache" "$home/run" "$home/common" "$shots"
chmod 700 "$home/run"
export HOME="$home"
export XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$home/run" QELLAN_COMMON_APPDATA="$home/common"
# The user data folder (per-user application data). The demo package comes from the world's
# back end, which the client asks for it before the join.
data="$XDG_DATA_HOME/Qellan/Qellan"
pids="$work/pids"
: >"$pids"

client_pid=""
probe_socket=""
launcher_pid=""
xvfb_pid=""
tour_pid=""
client_status=""

alive() { [ -n "$1" ] && kill -0 "$1" 2>/dev/null; }

# Ends one child: SIGTERM, a bounded wait, then SIGKILL. Sets ended_status to its exit status.
end_pid() {
  local pid="$1" i
  ended_status=0
  [ -n "$pid" ] || return 0
  if alive "$pid"; then
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < end_ticks; i++)); do
      alive "$pid" || break
      sleep 0.1
    done
    if alive "$pid"; then
      echo "demo: process $pid did not end; killing it" >&2
      kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
  wait "$pid" 2>/dev/null && ended_status=0 || ended_status=$?
}

cleanup() {
  trap - INT TERM EXIT
  end_pid "$tour_pid"
  if [ -n "$client_pid" ]; then
    end_pid "$client_pid"
    [ -n "$client_status" ] || client_status=$ended_status
  fi
  exec 9>&-
  end_pid "$launcher_pid"
  end_pid "$xvfb_pid"
  [ -z "$probe_socket" ] || rm -f "$probe_socket"
}

on_signal() {
  echo
  echo "demo: ending"
  cleanup
  exit "$1"
}
trap 'on_signal 130' INT
trap 'on_signal 143' TERM
trap cleanup EXIT

if [ "$guest" -eq 1 ]; then
  # The running demo's world and its deployment copy.
  demo_json="$run/world/demo.json"
  if [ ! -e "$demo_json" ]; then
    echo "demo: the demo in $run (pid ${host:-unknown}) has no world yet; try again once it says it runs" >&2
    exit 2
  fi
else
# The world. Its launcher ends the peers when its standard input closes: this script holds
# the input open, so the peers go with it even if it is killed.
mkfifo "$run/launcher.in"
(cd "$root" && PYTHONPATH="$root/tests${PYTHONPATH:+:$PYTHONPATH}" PYTHONDONTWRITEBYTECODE=1 \
  exec "$python" -m peers.demo.launcher --state "$run/world" --package "$build/demo/DemoTable.dat") \
  <"$run/launcher.in" >"$run/launcher.out" 2>"$run/launcher.err" &
launcher_pid=$!
echo "launcher $launcher_pid" >>"$pids"
exec 9>"$run/launcher.in"
demo_json=""
for ((i = 0; i < ready_ticks; i++)); do
  demo_json="$(sed -n 's/^DEMO READY //p' "$run/launcher.out" | head -n 1)"
  [ -z "$demo_json" ] && alive "$launcher_pid" || break
  sleep 0.1
done
if [ -z "$demo_json" ]; then
  echo "demo: the demo world did not start (see $run/launcher.err)" >&2
  exit 1
fi
fi
QELLAN_DEPLOYMENT_JSON="$("$python" -c 'import json, sys; print(json.load(open(sys.argv[1]))["deployment"])' "$demo_json")"
export QELLAN_DEPLOYMENT_JSON

if [ "$guest" -eq 1 ]; then
  echo "Guest client for the demo running in $run (pid ${host:-unknown})."
else
  echo "Demo world running on 127.0.0.1."
fi
echo "  account:  $account"
echo "  password: $password"
if [ "$guest" -eq 1 ]; then
  echo "Ctrl-C ends the guest client."
else
  echo "Ctrl-C ends the demo."
fi

if [ -n "${DISPLAY:-}" ]; then
  QT_QPA_PLATFORM=xcb "$build/Qellan" >"$work/client.out" 2>&1 &
  client_pid=$!
  echo "client $client_pid" >>"$pids"
  wait "$client_pid" && client_status=0 || client_status=$?
  client_pid=""
  cleanup
  exit "$client_status"
fi

# No display: a private one, and the tour.
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.err" &
xvfb_pid=$!
echo "xvfb $xvfb_pid" >>"$pids"
display=""
for ((i = 0; i < ready_ticks; i++)); do
  display="$(head -n 1 "$work/display" 2>/dev/null || true)"
  [ -z "$display" ] && alive "$xvfb_pid" || break
  sleep 0.1
done
if [ -z "$display" ]; then
  echo "demo: Xvfb gave no display (see $work/xvfb.err)" >&2
  exit 1
fi
# The layout probe (a test library the demo target builds) lets the tour read the window's
# widget tree beside each picture; a build without the tests has none, and the tour then
# checks the pictures alone.
probe_lib="$build/testlib/layoutprobe.so"
probe=()
preload=()
if [ -f "$probe_lib" ]; then
  # A socket's path is short (108 bytes at most): in the temporary folder, not the demo's.
  probe_socket="$(mktemp -u "${TMPDIR:-/tmp}/qellan-layout.XXXXXX")"
  probe=(--probe "$probe_socket")
  preload=(LD_PRELOAD="$probe_lib" QELLAN_LAYOUT_PROBE="$probe_socket")
fi
env DISPLAY=":$display" QT_QPA_PLATFORM=xcb LC_ALL=C "${preload[@]}" "$build/Qellan" >"$work/client.out" 2>&1 &
client_pid=$!
echo "client $client_pid" >>"$pids"
echo "Showing the window on a private display (:$display): the tour signs in and joins the room."
"$python" "$root/tests/peers/demo/tour.py" --display ":$display" --log "$data/Log/Log-0.txt" --demo "$demo_json" \
  --out "$shots" --pid "$client_pid" --email "$account" --password "$password" --prefix "$prefix" "${probe[@]}" &
tour_pid=$!
tour_status=0
wait "$tour_pid" || tour_status=$?
tour_pid=""
if alive "$client_pid"; then
  end_pid "$client_pid"
  client_status=$ended_status
else
  wait "$client_pid" && client_status=0 || client_status=$?
fi
client_pid=""
cleanup
if [ "$tour_status" -ne 0 ]; then
  echo "demo: the tour failed; the client's log: $data/Log/Log-0.txt" >&2
  exit 1
fi
for picture in login login-typed password wrong-password empty-address account rooms table; do
  if [ -f "$shots/$prefix$picture.png" ]; then echo "$prefix$picture.png: $shots/$prefix$picture.png"; fi
done
if [ "$client_status" -ne 0 ]; then
  echo "demo: the client ended with status $client_status" >&2
  exit 1
fi
