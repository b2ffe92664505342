# Shell helpers for process tests under a real X server. Source it from a bash test:
#
#   . "$(dirname "$0")/../e2e/lib.sh"     # sets -euo pipefail, makes $E2E_TMP
#   e2e_start_x                           # Xvfb on a free display, exports DISPLAY
#   e2e_start_wm                          # openbox on it, waits until it manages windows
#   e2e_bg some-program args...           # background process, pid in $E2E_PID
#   id=$(e2e_wait_window --class 'exam-login' 10)
#   e2e_wait_exit "$E2E_PID" 10 0         # fails unless it exits with 0 within 10 s
#
# Everything started here is stopped when the script exits (trap on EXIT); add your own
# clean-up with e2e_defer. Every helper that cannot do its job calls e2e_fail: the
# script exits non-zero with a message on stderr. A test never skips for want of a
# display; it fails.
#
# Functions:
#   e2e_fail MESSAGE...              message on stderr, exit 1
#   e2e_defer COMMAND                run COMMAND (eval'd) at exit, last registered first
#   e2e_bg COMMAND [ARGS...]         start in the background, stop at exit; pid in E2E_PID
#   e2e_start_x [XVFB_ARGS...]       start Xvfb (E2E_SCREEN, default 1024x768, at depth
#                                    24, no TCP, extra arguments
#                                    such as -auth FILE appended) on a display number
#                                    Xvfb picks itself (-displayfd), so parallel tests
#                                    never collide; exports DISPLAY; E2E_XVFB_PID
#   e2e_start_wm [WM]                start a window manager on $DISPLAY (default openbox;
#                                    also mutter, xfwm4, kwin, metacity, icewm, fluxbox,
#                                    each as its desktop runs it, on a session bus of its
#                                    own where it needs one) and wait until it frames a
#                                    window it is shown (xmessage); E2E_WM_PID
#   e2e_start_bus                    a private D-Bus session bus for this test, exported
#                                    as DBUS_SESSION_BUS_ADDRESS (Qt and the desktops'
#                                    window managers would otherwise start one that
#                                    outlives the test)
#   e2e_start_weston [--no-xwayland] start weston, headless (1024x768), as a Wayland
#                                    session: a private XDG_RUNTIME_DIR, WAYLAND_DISPLAY,
#                                    XDG_SESSION_TYPE=wayland, and DISPLAY its XWayland
#                                    display (started on the first X client), or no
#                                    DISPLAY with --no-xwayland; E2E_WESTON_PID
#   e2e_start_gnome_wayland [WxH...] start mutter as a headless GNOME Wayland session
#                                    with a virtual monitor of each size given (default
#                                    one of E2E_SCREEN, default 1024x768; mutter lays
#                                    them out itself) on a bus of its own
#                                    (e2e_start_bus), with XWayland: exports
#                                    WAYLAND_DISPLAY, XDG_SESSION_TYPE=wayland, DISPLAY
#                                    and XAUTHORITY of its XWayland; E2E_WM_PID
#   e2e_gnome_keys KEY...            press keys through mutter's own input (its
#                                    remote-desktop session), so that its bindings see
#                                    them: "alt+F4" or a single key name (Return,
#                                    Escape, Tab)
#   e2e_wait_window (--name|--class|--classname) PATTERN [TIMEOUT]
#                                    wait for a visible window (xdotool search, regex)
#                                    and print the first id (decimal); default 10 s
#   e2e_no_window (--name|--class|--classname) PATTERN
#                                    fail if a visible window matches now
#   e2e_make_drive [NAME]            make an empty folder $E2E_TMP/NAME (default "drive")
#                                    to stand for drive A:, print its path
#   e2e_wait_exit PID TIMEOUT [EXPECTED]
#                                    wait for a child of this shell to end and put its
#                                    exit code in E2E_RC; fail if it outlives TIMEOUT
#                                    seconds (it is then killed) or, given EXPECTED, if
#                                    its code differs (call it directly, not in $(...):
#                                    a subshell cannot wait for this shell's children)
#   e2e_expect_exit EXPECTED TIMEOUT COMMAND [ARGS...]
#                                    run COMMAND in the foreground with a time limit and
#                                    fail unless it exits with EXPECTED
#   e2e_wait_until TIMEOUT COMMAND [ARGS...]
#                                    run COMMAND every 50 ms until it succeeds; returns 1
#                                    if it has not within TIMEOUT seconds (may be a
#                                    fraction); the caller says what failed
#   e2e_focus ID [TIMEOUT]           give window ID the keyboard focus (activation through
#                                    the window manager, or plain focus without one) and
#                                    wait until the X server has it there (and the window
#                                    manager calls it active); fail after TIMEOUT (10 s)
#   e2e_shown ID                     true while window ID is mapped and viewable
#   e2e_outer_frame ID               print window ID's outer frame, its client area with
#                                    the window manager's _NET_FRAME_EXTENTS, as
#                                    "X Y WIDTH HEIGHT" (also kept in E2E_FRAME); fails
#                                    while the window is not framed
#   e2e_centred ID [X Y W H]         true while window ID's outer frame is centred on the
#                                    screen (or on the area given, a monitor) within 1 px
#   e2e_primary_monitor              print the RandR primary monitor as "X Y WIDTH HEIGHT"
#                                    (xrandr --listmonitors); fails when none is primary
#   e2e_wait_gone ID [TIMEOUT]       wait until window ID is unmapped or destroyed; fail
#                                    after TIMEOUT (10 s)
#   e2e_settle ID                    wait until the program that made window ID has
#                                    handled every event sent to it so far and drawn
#                                    what they changed (two _NET_WM_PING round trips,
#                                    with the helper named by E2E_WM_PING)
#   e2e_quiet                        watch for E2E_QUIET_GRACE seconds: for a test that
#                                    checks that nothing more happens, and only there
#
# Variables: E2E_TMP (private temporary folder, removed at exit unless E2E_KEEP=1);
# E2E_SCREEN (the size of the screen e2e_start_x makes, WIDTHxHEIGHT);
# E2E_QUIET_GRACE (the one fixed wait of these tests, see e2e_quiet; default 0.5 s);
# E2E_WM_PING (the wm_ping helper built with the tests; ctest sets it).

set -euo pipefail
# Window titles and typed texts are UTF-8, whatever the caller's locale.
export LC_ALL=C.UTF-8

E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/e2e.XXXXXX")
E2E_PID=
E2E_RC=
E2E_XVFB_PID=
E2E_WM_PID=
E2E_WESTON_PID=
_e2e_deferred=()
_e2e_pids=()

e2e_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

e2e_defer() {
  _e2e_deferred+=("$1")
}

_e2e_cleanup() {
  local rc=$? i pid
  set +e
  for ((i = ${#_e2e_deferred[@]} - 1; i >= 0; i--)); do
    eval "${_e2e_deferred[i]}"
  done
  for ((i = ${#_e2e_pids[@]} - 1; i >= 0; i--)); do
    pid=${_e2e_pids[i]}
    if _e2e_alive "$pid"; then
      e2e_kill "$pid"
      # A process that does not end on SIGTERM within 5 s (fluxbox can hang in its
      # handler) is killed: the test's shell must not wait for it for good.
      _e2e_poll 5 "! _e2e_alive $pid" || e2e_kill -KILL "$pid"
      wait "$pid" 2>/dev/null
    fi
  done
  if [[ ${E2E_KEEP:-0} == 1 ]]; then
    echo "kept $E2E_TMP" >&2
  else
    rm -rf "$E2E_TMP"
  fi
  exit "$rc"
}
# True while PID runs: it is there and not a zombie waiting for its parent.
# A pid names the process the test started only while that process runs: once it has
# ended, a busy machine soon gives the pid to another process (pids wrap around within
# seconds while a full test run starts thousands of processes), and kill -0 or kill would
# then reach a stranger, perhaps another test's X server. So each process the test starts
# is known by its pid and its start time.
declare -A _e2e_started=()

# Sets _e2e_start to the start time of process PID (clock ticks since boot, the 22nd field
# of /proc/PID/stat); fails for no such process and for one that has ended (a zombie).
_e2e_read_start() {
  local stat fields
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  # The command name may hold blanks or parentheses: the fields after it start at the state.
  read -r -a fields <<<"${stat##*) }"
  [[ ${fields[0]:-Z} != Z ]] || return 1
  _e2e_start=${fields[19]}
}

# _e2e_track PID: the test started PID ($!): it is stopped at the end, and _e2e_alive
# tells it from a later process with the same pid.
_e2e_track() {
  _e2e_pids+=("$1")
  _e2e_read_start "$1" && _e2e_started[$1]=$_e2e_start
  return 0
}

# True while the process the test started as PID runs.
_e2e_alive() {
  _e2e_read_start "$1" || return 1
  [[ -z ${_e2e_started[$1]:-} || ${_e2e_started[$1]} == "$_e2e_start" ]]
}

# e2e_kill [-SIGNAL] PID: signals the process the test started as PID, if it still runs.
e2e_kill() {
  local signal=-TERM
  if [[ $1 == -* ]]; then
    signal=$1
    shift
  fi
  _e2e_alive "$1" && kill "$signal" "$1" 2>/dev/null
  return 0
}
trap _e2e_cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

e2e_bg() {
  "$@" &
  E2E_PID=$!
  _e2e_track "$E2E_PID"
}

# Microseconds since the epoch, and a number of seconds (whole or with a fraction) in
# microseconds.
_e2e_now_us() { echo "${EPOCHREALTIME/./}"; }
_e2e_us() {
  local whole=${1%%.*} frac=
  [[ $1 == *.* ]] && frac=${1#*.}
  frac="${frac}000000"
  echo $((10#${whole:-0} * 1000000 + 10#${frac:0:6}))
}

# The deadline is taken from the clock, not from a count of tries, so a slow COMMAND on a
# loaded machine still gets the whole TIMEOUT; COMMAND is tried once more at the end.
# Locals carry a prefix of their own: COMMAND may name the caller's variables.
e2e_wait_until() {
  local _e2e_deadline
  _e2e_deadline=$(($(_e2e_now_us) + $(_e2e_us "$1")))
  shift
  until "$@"; do
    (($(_e2e_now_us) < _e2e_deadline)) || return 1
    sleep 0.05
  done
}

# Polls CONDITION (eval'd) every 50 ms for up to SECONDS; returns 1 on time-out.
_e2e_poll() {
  e2e_wait_until "$1" eval "$2"
}

# The one fixed wait of these tests: how long a test that checks that nothing more
# happens (no further box, no message) watches before it concludes so. Everything else
# waits for a condition.
E2E_QUIET_GRACE=${E2E_QUIET_GRACE:-0.5}

e2e_quiet() {
  sleep "$E2E_QUIET_GRACE"
}

e2e_start_x() {
  command -v Xvfb >/dev/null || e2e_fail "Xvfb is not installed (package xvfb)"
  local numfile="$E2E_TMP/xvfb.display" log="$E2E_TMP/xvfb.log"
  : >"$numfile"
  Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN:-1024x768}x24" -nolisten tcp -noreset "$@" 3>"$numfile" >"$log" 2>&1 &
  E2E_XVFB_PID=$!
  _e2e_track "$E2E_XVFB_PID"
  # Xvfb writes the number once it accepts connections.
  if ! _e2e_poll 15 '[[ -s $numfile ]] || ! _e2e_alive $E2E_XVFB_PID'; then
    e2e_fail "Xvfb did not start within 15 s: $(tail -5 "$log")"
  fi
  [[ -s $numfile ]] || e2e_fail "Xvfb exited at start: $(tail -5 "$log")"
  export DISPLAY=":$(head -1 "$numfile")"
}

e2e_start_bus() {
  command -v dbus-daemon >/dev/null || e2e_fail "dbus-daemon is not installed (package dbus-daemon)"
  local bus="$E2E_TMP/session-bus" pid
  [[ -z ${_e2e_bus_pid:-} ]] || return 0
  e2e_bg dbus-daemon --session --address="unix:path=$bus" --nofork --nopidfile \
    >"$E2E_TMP/dbus.log" 2>&1
  pid=$E2E_PID
  _e2e_poll 10 '[[ -S $bus ]] || ! _e2e_alive $pid' && [[ -S $bus ]] ||
    e2e_fail "dbus-daemon did not start: $(tail -3 "$E2E_TMP/dbus.log")"
  _e2e_bus_pid=$pid
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$bus"
}

e2e_start_wm() {
  local wm=${1:-openbox} cmd=()
  [[ -n ${DISPLAY:-} ]] || e2e_fail "e2e_start_wm: no DISPLAY (call e2e_start_x first)"
  command -v xmessage >/dev/null || e2e_fail "xmessage is not installed (package x11-utils)"
  command -v xdotool >/dev/null || e2e_fail "xdotool is not installed (package xdotool)"
  # Each with a home of its own, so that no user's settings count.
  local home="$E2E_TMP/wm-home"
  local wm_env=(env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
    XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/runtime")
  mkdir -p "$home/.config" "$home/.cache" "$home/.local/share" "$home/runtime"
  chmod 0700 "$home/runtime"
  case $wm in
    openbox) cmd=(openbox --sm-disable) ;;
    mutter)
      e2e_start_bus
      cmd=(mutter --x11 --replace --sm-disable)
      ;;
    xfwm4)
      e2e_start_bus
      cmd=(xfwm4 --compositor=off --sm-client-disable)
      ;;
    kwin)
      # KWin's global shortcuts, Alt+F4 among them, are kglobalaccel's: it must run first.
      e2e_start_bus
      command -v kglobalaccel5 >/dev/null ||
        e2e_fail "kglobalaccel5 is not installed (package libkf5globalaccel-bin)"
      e2e_bg "${wm_env[@]}" QT_QPA_PLATFORM=xcb kglobalaccel5 >"$E2E_TMP/kglobalaccel.log" 2>&1
      local accel=$E2E_PID
      e2e_wait_until 15 eval 'dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner string:org.kde.kglobalaccel 2>/dev/null | grep -q "boolean true" || ! _e2e_alive $accel' ||
        e2e_fail "kglobalaccel did not take its bus name within 15 s: $(tail -3 "$E2E_TMP/kglobalaccel.log")"
      _e2e_alive "$accel" || e2e_fail "kglobalaccel exited at start: $(tail -3 "$E2E_TMP/kglobalaccel.log")"
      cmd=(kwin_x11 --replace)
      wm_env+=(QT_QPA_PLATFORM=xcb KWIN_COMPOSE=N)
      ;;
    metacity)
      e2e_start_bus
      cmd=(metacity --replace --sm-disable)
      ;;
    icewm) cmd=(icewm) ;;
    fluxbox) cmd=(fluxbox) ;;
    *) e2e_fail "e2e_start_wm: unknown window manager $wm" ;;
  esac
  command -v "${cmd[0]}" >/dev/null || e2e_fail "$wm is not installed (see scripts/packages.txt)"
  local log="$E2E_TMP/$wm.log"
  "${wm_env[@]}" "${cmd[@]}" >"$log" 2>&1 &
  E2E_WM_PID=$!
  _e2e_track "$E2E_WM_PID"
  # Managing means framing: map a throw-away window and wait until the window manager has
  # reparented it. Its check window on the root appears earlier than that, and a window
  # mapped in between may stay unframed for good, so each try uses a fresh window.
  local tries=0
  until _e2e_wm_frames_a_window; do
    _e2e_alive "$E2E_WM_PID" || e2e_fail "$wm exited at start: $(tail -5 "$log")"
    ((++tries < 15)) || e2e_fail "$wm did not manage a window on $DISPLAY: $(tail -5 "$log")"
  done
  # The first key sent through XTEST switches the core keyboard from the server's own
  # keyboard to the XTEST one, and every client hears that the keyboard map changed. A
  # window manager then drops and takes again its key bindings, and a key that comes
  # meanwhile (a test's first Alt+F4, on a loaded machine) reaches the focused window
  # instead of the binding. So one key goes now, and a window framed after it shows that
  # the window manager has taken its bindings again.
  xdotool key --clearmodifiers shift
  tries=0
  until _e2e_wm_frames_a_window; do
    ((++tries < 15)) || e2e_fail "$wm framed no window after the keyboard switch: $(tail -5 "$log")"
  done
}

e2e_start_weston() {
  command -v weston >/dev/null || e2e_fail "weston is not installed (package weston)"
  local xwayland=(--xwayland) log="$E2E_TMP/weston.log" socket="wayland-e2e-$$"
  if [[ ${1:-} == --no-xwayland ]]; then
    xwayland=()
  else
    command -v Xwayland >/dev/null || e2e_fail "Xwayland is not installed (package xwayland)"
  fi
  export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 0700 "$XDG_RUNTIME_DIR"
  weston --backend=headless-backend.so --width=1024 --height=768 --no-config \
    --socket="$socket" "${xwayland[@]}" --log="$log" >"$E2E_TMP/weston.out" 2>&1 &
  E2E_WESTON_PID=$!
  _e2e_track "$E2E_WESTON_PID"
  # Weston names its XWayland display in its log once the X sockets listen.
  local ready="[[ -S \$XDG_RUNTIME_DIR/$socket ]]"
  ((${#xwayland[@]} == 0)) || ready+=" && grep -q 'xserver listening on display :' '$log'"
  if ! _e2e_poll 15 "$ready || ! _e2e_alive $E2E_WESTON_PID"; then
    e2e_fail "weston did not start within 15 s: $(tail -5 "$log")"
  fi
  _e2e_alive "$E2E_WESTON_PID" || e2e_fail "weston exited at start: $(tail -5 "$log")"
  export WAYLAND_DISPLAY=$socket XDG_SESSION_TYPE=wayland
  unset DISPLAY
  if ((${#xwayland[@]} > 0)); then
    DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$log" | head -1)
    export DISPLAY
  fi
}

e2e_start_gnome_wayland() {
  command -v mutter >/dev/null || e2e_fail "mutter is not installed (package mutter)"
  command -v Xwayland >/dev/null || e2e_fail "Xwayland is not installed (package xwayland)"
  e2e_start_bus
  export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
  mkdir -p "$XDG_RUNTIME_DIR"
  chmod 0700 "$XDG_RUNTIME_DIR"
  local session="$E2E_TMP/gnome-session.env" log="$E2E_TMP/mutter.log" size monitors=()
  for size in "${@:-${E2E_SCREEN:-1024x768}}"; do monitors+=(--virtual-monitor "$size"); done
  # mutter runs the command given after -- in the session, with its displays set: that
  # command writes them down and stays as long as mutter (its parent) runs.
  e2e_bg env -u DISPLAY mutter --wayland --headless \
    "${monitors[@]}" --wayland-display="wayland-e2e-$$" -- \
    bash -c 'env | grep -E "^(DISPLAY|WAYLAND_DISPLAY|XAUTHORITY)=" | sed "s/^/export /" >"$0.new" &&
      mv "$0.new" "$0" && exec tail --pid="$PPID" -f /dev/null' "$session" >"$log" 2>&1
  E2E_WM_PID=$E2E_PID
  _e2e_poll 30 "[[ -s '$session' ]] || ! _e2e_alive $E2E_WM_PID" && [[ -s $session ]] ||
    e2e_fail "mutter did not start a Wayland session within 30 s: $(tail -5 "$log")"
  # shellcheck disable=SC1090
  . "$session"
  export XDG_SESSION_TYPE=wayland
  [[ -n ${DISPLAY:-} ]] || e2e_fail "mutter's session has no XWayland display"
}

e2e_gnome_keys() {
  local fifo="$E2E_TMP/gnome-keys" out="$E2E_TMP/gnome-keys.out" key part
  if [[ -z ${_e2e_gnome_keys_pid:-} ]]; then
    [[ -p $fifo ]] || mkfifo "$fifo"
    # Held open here, so that the helper never sees the end of its input.
    exec {_e2e_gnome_keys_fd}<>"$fifo"
    e2e_bg /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/mutter_keys.py" "$fifo" >"$out" 2>&1
    _e2e_gnome_keys_pid=$E2E_PID
    _e2e_poll 10 "grep -q '^ready' '$out' || ! _e2e_alive $_e2e_gnome_keys_pid" &&
      grep -q '^ready' "$out" || e2e_fail "no key session with mutter: $(tail -3 "$out")"
  fi
  for key in "$@"; do
    local keysyms=()
    for part in ${key//+/ }; do
      case $part in
        alt) keysyms+=(ffe9) ;;
        ctrl) keysyms+=(ffe3) ;;
        shift) keysyms+=(ffe1) ;;
        F4) keysyms+=(ffc1) ;;
        Return) keysyms+=(ff0d) ;;
        Escape) keysyms+=(ff1b) ;;
        Tab) keysyms+=(ff09) ;;
        *) e2e_fail "e2e_gnome_keys: no keysym for $part" ;;
      esac
    done
    local i
    for ((i = 0; i < ${#keysyms[@]}; i++)); do echo "0x${keysyms[i]} down" >&"$_e2e_gnome_keys_fd"; done
    for ((i = ${#keysyms[@]} - 1; i >= 0; i--)); do echo "0x${keysyms[i]} up" >&"$_e2e_gnome_keys_fd"; done
    _e2e_gnome_keys_sent=$((${_e2e_gnome_keys_sent:-0} + 2 * ${#keysyms[@]}))
  done
  # Sent once the helper has handed every press and release to mutter.
  _e2e_poll 10 "((\$(grep -c '^sent' '$out') >= $_e2e_gnome_keys_sent))" ||
    e2e_fail "mutter's key session did not take the keys: $(tail -3 "$out")"
}

# One try of e2e_start_wm: true when openbox frames an xmessage window within 2 s.
_e2e_wm_frames_a_window() {
  local pid id framed=1
  xmessage -name e2e-wm-probe -geometry +0+0 ready >/dev/null 2>&1 &
  pid=$!
  _e2e_read_start "$pid" && _e2e_started[$pid]=$_e2e_start
  if _e2e_poll 2 'id=$(xdotool search --classname e2e-wm-probe 2>/dev/null | head -1) &&
                  [[ -n $id ]] && xwininfo -children -id "$id" 2>/dev/null |
                  grep "Parent window id:" | grep -vq "(the root window)"'; then
    framed=0
  fi
  e2e_kill "$pid"
  wait "$pid" 2>/dev/null || true
  # Let the window go before the next try or the test's own windows.
  _e2e_poll 2 '[[ -z $(xdotool search --classname e2e-wm-probe 2>/dev/null) ]]' || true
  return "$framed"
}

e2e_wait_window() {
  local kind=$1 pattern=$2 timeout=${3:-10} ids=
  command -v xdotool >/dev/null || e2e_fail "xdotool is not installed (package xdotool)"
  e2e_wait_until "$timeout" eval 'ids=$(xdotool search --onlyvisible "$kind" "$pattern" 2>/dev/null) && [[ -n $ids ]]' ||
    e2e_fail "no visible window with $kind '$pattern' on $DISPLAY within $timeout s"
  head -1 <<<"$ids"
}

e2e_shown() {
  [[ $(xwininfo -id "$1" 2>/dev/null) == *'Map State: IsViewable'* ]]
}

E2E_FRAME=
e2e_outer_frame() {
  local x y w h l r t b
  read -r x y w h < <(xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ { x = $4 }
    /Absolute upper-left Y/ { y = $4 } /Width:/ { w = $2 } /Height:/ { h = $2 }
    END { print x, y, w, h }')
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //; s/,//gp')
  [[ -n $h && -n $b ]] || return 1
  E2E_FRAME="$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
  echo "$E2E_FRAME"
}

e2e_centred() {
  local fx fy fw fh ax=${2:-0} ay=${3:-0} aw=${4:-} ah=${5:-}
  e2e_outer_frame "$1" >/dev/null || return 1
  read -r fx fy fw fh <<<"$E2E_FRAME"
  if [[ -z $ah ]]; then
    read -r aw ah < <(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
  fi
  local cx=$((2 * (fx - ax) + fw - aw)) cy=$((2 * (fy - ay) + fh - ah))
  ((cx >= -2 && cx <= 2 && cy >= -2 && cy <= 2))
}

# A line of xrandr --listmonitors: " 0: +*NAME 1920/508x1080/286+1024+0  OUTPUT".
e2e_primary_monitor() {
  local geometry
  geometry=$(xrandr --listmonitors 2>/dev/null | awk '$2 ~ /^\+?\*/ { print $3; exit }')
  [[ $geometry =~ ^([0-9]+)/[0-9]+x([0-9]+)/[0-9]+\+([0-9]+)\+([0-9]+)$ ]] ||
    e2e_fail "no primary monitor on $DISPLAY: $(xrandr --listmonitors 2>&1)"
  echo "${BASH_REMATCH[3]} ${BASH_REMATCH[4]} ${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
}

e2e_wait_gone() {
  local id=$1 timeout=${2:-10}
  e2e_wait_until "$timeout" eval '! e2e_shown "$id"' ||
    e2e_fail "window $id still shown after $timeout s"
}

# Keys go to the window that has the X server's focus. With openbox, the window is also
# the one openbox calls active (_NET_ACTIVE_WINDOW), which is the one its own key
# bindings (Alt+F4) act on. The request is repeated once a second, in case the window
# manager was not yet ready for it.
e2e_focus() {
  local id=$1 timeout=${2:-10} asked=0
  e2e_wait_until "$timeout" _e2e_focus_try "$id" ||
    e2e_fail "window $id did not get the focus within $timeout s" \
      "(focus: $(xdotool getwindowfocus 2>&1), active: $(xdotool getactivewindow 2>&1))"
}

# One try of e2e_focus (its local "asked" counts the tries): true once ID has the focus.
_e2e_focus_try() {
  if [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]] &&
    { [[ -z $E2E_WM_PID ]] || [[ $(xdotool getactivewindow 2>/dev/null) == "$1" ]]; }; then
    return 0
  fi
  if ((asked++ % 20 == 0)); then
    if [[ -n $E2E_WM_PID ]]; then
      xdotool windowactivate "$1" >/dev/null 2>&1 || true
    else
      xdotool windowfocus "$1" >/dev/null 2>&1 || true
    fi
  fi
  return 1
}

# Qt answers a window manager's ping (_NET_WM_PING) as it reads it from the X server,
# after the events before it but before it hands those on to the widgets. A second ping,
# sent once the first is answered, is read in a later pass of its event loop: after the
# widgets have handled those events and the repaints they asked for have run. So the
# second answer means the program has handled and drawn everything sent before the
# first. (One ping is not enough: a shot taken after it can miss a repaint.)
e2e_settle() {
  [[ -n ${E2E_WM_PING:-} && -x $E2E_WM_PING ]] ||
    e2e_fail "e2e_settle: E2E_WM_PING does not name the wm_ping helper (built in tests/e2e)"
  "$E2E_WM_PING" "$1" 2 10 || e2e_fail "window $1 did not answer a ping within 10 s"
}

e2e_no_window() {
  local kind=$1 pattern=$2 ids
  ids=$(xdotool search --onlyvisible "$kind" "$pattern" 2>/dev/null || true)
  [[ -z $ids ]] || e2e_fail "unexpected visible window with $kind '$pattern': $ids"
}

e2e_make_drive() {
  local dir="$E2E_TMP/${1:-drive}"
  mkdir -p "$dir"
  echo "$dir"
}

# What a process that should have ended is doing: its threads' states and stacks, and
# its windows still shown, so that a failure says where it hangs.
_e2e_hung_report() {
  local pid=$1 task
  _e2e_alive "$pid" || return 0
  echo "process $pid: $(grep -E '^(State|Threads):' "/proc/$pid/status" 2>/dev/null | tr '\n\t' '  ')"
  for task in /proc/"$pid"/task/*; do
    echo "  thread ${task##*/}: $(cut -d' ' -f3 "$task/stat" 2>/dev/null) in $(cat "$task/wchan" 2>/dev/null)"
  done
  echo "  windows shown: $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tr '\n' ' ')"
  if command -v gdb >/dev/null; then
    timeout 30 gdb -nx -batch -p "$pid" -ex 'thread apply all bt 30' 2>/dev/null |
      grep -E '^(Thread|#)' | head -120
  fi
}

e2e_wait_exit() {
  local pid=$1 timeout=$2 expected=${3:-} rc=0
  if ! _e2e_poll "$timeout" '! _e2e_alive $pid'; then
    _e2e_hung_report "$pid" >&2
    e2e_kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    e2e_fail "process $pid still running after $timeout s (killed)"
  fi
  wait "$pid" || rc=$?
  E2E_RC=$rc
  if [[ -n $expected && $rc != "$expected" ]]; then
    e2e_fail "process $pid exited with $rc, expected $expected"
  fi
}

e2e_expect_exit() {
  local expected=$1 timeout=$2 rc=0
  shift 2
  timeout -k 2 "$timeout" "$@" || rc=$?
  [[ $rc != 124 ]] || e2e_fail "$1 did not end within $timeout s"
  [[ $rc == "$expected" ]] || e2e_fail "$1 exited with $rc, expected $expected"
}

# e2e_lsan_suppressions: programs built with the sanitizers report no leaks that lie
# inside system libraries (tests/e2e/lsan.supp); the program's own leaks still fail.
e2e_lsan_suppressions() {
  export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
}

# e2e_watch_maps: records every window mapped on $DISPLAY from now on (MapNotify on the
# root's children, frames included) in $E2E_TMP/maps.log; returns once the watch is seen
# to work. e2e_maps_count prints how many maps it has recorded.
e2e_watch_maps() {
  command -v xev >/dev/null || e2e_fail "xev is not installed (package x11-utils)"
  : >"$E2E_TMP/maps.log"
  e2e_bg stdbuf -oL xev -root -event substructure >"$E2E_TMP/maps.raw" 2>&1
  _e2e_maps_pid=$E2E_PID
  # A short-lived window of our own proves the watch is in place.
  local tries=0
  while ! grep -q '^MapNotify' "$E2E_TMP/maps.raw"; do
    ((tries++ < 100)) || e2e_fail "e2e_watch_maps: xev saw no map within 10 s"
    xdotool search --name '^e2e map probe$' >/dev/null 2>&1 ||
      (xmessage -timeout 1 -name e2e-probe -title 'e2e map probe' probe >/dev/null 2>&1 &)
    sleep 0.1
  done
  _e2e_poll 5 '! xdotool search --name "^e2e map probe\$" >/dev/null 2>&1' || true
  _e2e_maps_base=$(grep -c '^MapNotify' "$E2E_TMP/maps.raw")
}

e2e_maps_count() {
  local now
  now=$(grep -c '^MapNotify' "$E2E_TMP/maps.raw" || true)
  echo $((now - _e2e_maps_base))
}
