#!/bin/bash
# exam-login and the session bus, as a process on Xvfb with openbox.
#   session_bus_test.sh CASE EXAM_LOGIN
# CASE: silent (DBUS_SESSION_BUS_ADDRESS names a socket that takes the connection and
# never answers: the welcome window within the 5 s start-up limit and a second of what
# the start takes without a bus, the program working without one), normal (a dbus-daemon of its own: the program is
# connected to it while the window shows).
. "$(dirname "$0")/lib.sh"

case=$1 login=$2
[[ -x $login ]] || e2e_fail "no exam-login at $login"
e2e_lsan_suppressions
e2e_start_x
e2e_start_wm
drive=$(e2e_make_drive)

case $case in
silent)
  socket="$E2E_TMP/silent-bus"
  e2e_bg python3 -c 'import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(sys.argv[1])
s.listen(8)
print("ready", flush=True)
held = []
while True:
    held.append(s.accept()[0])
    print("accepted", flush=True)' "$socket" >"$E2E_TMP/bus.out"
  _e2e_poll 10 "grep -q '^ready' '$E2E_TMP/bus.out'" || e2e_fail "silent bus not ready"
  # Milliseconds from the start to the welcome window with BUS named as the session bus;
  # the window's id in ID.
  time_to_window() { # bus
    local start
    start=$(date +%s%N)
    DBUS_SESSION_BUS_ADDRESS=$1 EXAM_LOGIN_DRIVE_A=$drive e2e_bg "$login"
    pid=$E2E_PID
    id=$(e2e_wait_window --name '^等级考试$' 30)
    elapsed=$((($(date +%s%N) - start) / 1000000))
  }
  # The same start without a bus (one that refuses at once), for what the machine's load
  # adds to every start; then with the silent one.
  time_to_window unix:path=/dev/null
  plain=$elapsed
  e2e_focus "$id"
  xdotool key --clearmodifiers alt+F4
  e2e_wait_exit "$pid" 20 0
  time_to_window "unix:path=$socket"
  echo "welcome window after $elapsed ms with the silent bus, $plain ms without a bus"
  grep -q '^accepted' "$E2E_TMP/bus.out" || e2e_fail "the program never tried the bus"
  # It waited for the bus, and no longer than its 5 s and a second.
  ((elapsed >= 4500)) || e2e_fail "the window came after $elapsed ms, before the bus's 5 s"
  ((elapsed - plain < 6000)) ||
    e2e_fail "the welcome window took $elapsed ms, $((elapsed - plain)) ms more than without a bus"
  ;;
normal)
  e2e_bg dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$E2E_TMP/bus.address"
  _e2e_poll 10 "[[ -s '$E2E_TMP/bus.address' ]]" || e2e_fail "dbus-daemon did not start"
  DBUS_SESSION_BUS_ADDRESS=$(head -1 "$E2E_TMP/bus.address")
  export DBUS_SESSION_BUS_ADDRESS
  EXAM_LOGIN_DRIVE_A=$drive e2e_bg "$login"
  pid=$E2E_PID
  id=$(e2e_wait_window --name '^等级考试$' 20)
  # One of the bus's connections is the program's.
  connected() {
    local name
    for name in $(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus \
      /org/freedesktop/DBus org.freedesktop.DBus.ListNames | tr ' ' '\n' | grep '^:'); do
      dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus \
        /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" |
        grep -qw "$pid" && return 0
    done
    return 1
  }
  _e2e_poll 10 connected || e2e_fail "exam-login is not connected to the session bus"
  ;;
*) e2e_fail "unknown case $case" ;;
esac
e2e_focus "$id"
xdotool key --clearmodifiers alt+F4
e2e_wait_exit "$pid" 20 0
echo "ok $case"
