#!/usr/bin/env bash
# Checks under a real window manager (Xvfb with openbox) that no modal dialog of the program can be
# lost: each dialog is opened over the main window, minimised as its title bar's button would, the
# user returns to the main window (activated as a click, Alt+Tab or a task bar does), and the
# dialog must be back, active and answerable. Screenshots of every step go to the folder given
# (default: a new temporary one); look at them.
#
#   bash scripts/check-minimised-dialogs.sh [SCREENSHOT_FOLDER]
#
# Needs xvfb xauth xdotool imagemagick openbox x11-utils (Debian names) and a normal build in
# build/. Not part of scripts/test.sh: it needs these packages, and it waits on a window manager
# with fixed pauses, which a loaded machine can outrun.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
shots=${1:-$(mktemp -d)}
mkdir -p "$shots"
program="$root/build/app/quenmar"
[ -x "$program" ] || { echo "build the program first: $program"; exit 2; }

if [ -z "${QUENMAR_CHECK_INSIDE:-}" ]; then
  export QUENMAR_CHECK_INSIDE=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$shots"
fi

# A fresh home, so the run neither reads nor changes the user's settings and recent files.
home=$(mktemp -d)
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
openbox >/dev/null 2>&1 & wm=$!
"$program" >/dev/null 2>&1 & app=$!
trap 'kill $app $wm 2>/dev/null || true; rm -rf "$home"' EXIT

main=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quenmar$' | head -1)
sleep 1
failures=0
state() { xprop -id "$1" WM_STATE | sed -n 's/.*window state: //p'; }
shot() { import -window root "$shots/$1.png"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# check NAME KEYS...: opens a dialog with KEYS from the main window, minimises it, returns to the
# main window, expects the dialog back and active, and answers it with Escape.
check() {
  local name=$1
  shift
  xdotool windowactivate --sync "$main"
  sleep 0.3
  xdotool key --clearmodifiers "$@"
  sleep 1.2
  local dialog
  dialog=$(xdotool getactivewindow)
  if [ "$dialog" = "$main" ]; then
    fail "$name: no dialog came"
    return
  fi
  echo "$name: \"$(xdotool getwindowname "$dialog")\""
  shot "$name-1-open"
  xdotool windowminimize "$dialog"
  sleep 1
  echo "  after minimising: dialog $(state "$dialog"), main window $(state "$main")"
  shot "$name-2-minimised"
  xdotool windowactivate "$main" 2>/dev/null || true
  sleep 1
  shot "$name-3-back"
  [ "$(state "$dialog")" = Normal ] || fail "$name: the dialog is still $(state "$dialog")"
  [ "$(state "$main")" = Normal ] || fail "$name: the main window is $(state "$main")"
  [ "$(xdotool getactivewindow)" = "$dialog" ] || fail "$name: the dialog is not the active window"
  xdotool key Escape
  sleep 0.8
  if xdotool search --onlyvisible --name '.' 2>/dev/null | grep -qx "$dialog"; then
    fail "$name: Escape did not answer the dialog"
    xdotool key --window "$dialog" Escape
  fi
}

check about alt+a
check font alt+o
check open ctrl+o
check save-as ctrl+shift+s
xdotool windowactivate --sync "$main"
xdotool type --delay 20 'x=1'
check question ctrl+o
xdotool key ctrl+a Delete
xdotool type --delay 20 '1/0'
check error-box ctrl+Return
xdotool key ctrl+a Delete

echo "screenshots: $shots"
if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "every dialog came back"
