#!/bin/bash
# scripts/run's display of its own (scripts/lib/display.sh), as it runs on a machine
# without one: Xvfb with a window manager that runs, and a VNC server that listens on the
# loopback address only and lets nobody in without the password; the user's locale kept;
# and all of it gone once the script that started it ends.
#   demo_display_test.sh
. "$(dirname "$0")/lib.sh"
repo=$(cd "$(dirname "$0")/../.." && pwd)
for tool in x11vnc xprop ss /usr/bin/python3; do
  command -v "$tool" >/dev/null || e2e_fail "$tool is missing (packages x11vnc, x11-utils, iproute2, python3)"
done

# The demo's side: a shell that starts the display, says what it got, and ends when told.
info=$E2E_TMP/info gate=$E2E_TMP/gate
mkfifo "$gate"
e2e_bg env -u DISPLAY LC_ALL=zh_CN.UTF-8 bash -c '
  set -euo pipefail
  . "$1/scripts/lib/display.sh"
  demo_display_start
  echo "$DISPLAY $DEMO_VNC_PORT $DEMO_VNC_PASSWORD ${LC_ALL-unset} $E2E_XVFB_PID $E2E_WM_PID $E2E_PID" >"$2.new"
  mv "$2.new" "$2"
  read -r _ <"$3"' _ "$repo" "$info" "$gate" >"$E2E_TMP/demo.log" 2>&1
demo=$E2E_PID
e2e_wait_until 60 eval "[[ -s $info ]] || ! _e2e_alive $demo" && [[ -s $info ]] ||
  e2e_fail "the demo display did not start: $(tail -5 "$E2E_TMP/demo.log")"
read -r display port password locale xvfb wm vnc <"$info"

[[ $locale == zh_CN.UTF-8 ]] || e2e_fail "the demo's locale became $locale"
[[ $password =~ ^[a-z2-9]{8}$ ]] || e2e_fail "the VNC password is '$password'"
DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' ||
  e2e_fail "no window manager runs on $display"
# Listening on the loopback addresses only.
listeners=$(ss -Hltn "sport = :$port" | awk '{ print $4 }')
[[ -n $listeners ]] || e2e_fail "nothing listens on port $port"
while read -r address; do
  [[ $address == "127.0.0.1:$port" || $address == "[::1]:$port" ]] ||
    e2e_fail "the VNC server listens on $address"
done <<<"$listeners"
# The server offers VNC authentication (2) only, never none (1).
types=$(/usr/bin/python3 - "$port" <<'PY'
import socket, sys
s = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)
version = s.recv(12)
assert version.startswith(b"RFB "), version
s.sendall(b"RFB 003.008\n")
count = s.recv(1)[0]
print(" ".join(str(t) for t in s.recv(count)))
PY
) || e2e_fail "no RFB handshake on port $port"
[[ $types == 2 ]] || e2e_fail "the VNC server offers security types '$types', not VNC authentication only"

# Ended, the demo leaves nothing behind.
echo >"$gate"
e2e_wait_exit "$demo" 30 0
for pid in "$xvfb" "$wm" "$vnc"; do
  ! _e2e_running "$pid" || e2e_fail "process $pid ($(cat /proc/"$pid"/comm)) outlived the demo"
done
[[ -z $(ss -Hltn "sport = :$port") ]] || e2e_fail "port $port still listens after the demo"
echo "demo display test: OK: $display with openbox, VNC on $port (loopback, password), gone at the end"
