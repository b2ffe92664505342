#!/bin/bash
# The forms of DISPLAY the lookup reaches, as libxcb reaches them, against a real Xvfb
# that admits only holders of its cookie, listens on TCP (IPv4 and IPv6) as well as on
# its local sockets, and has two screens with a companion on each. (The socket file
# behind a refused abstract name is reached in the start-up tests, display_file_*.) Each form: the probe finds the companion of the
# screen it names, or nothing where the display cannot be reached that way; and
# xdpyinfo (libxcb's own connection) agrees on what can be reached.
#   display_forms_test.sh FAKE_COMPANION COMPANION_PROBE
. "$(dirname "$0")/../../e2e/lib.sh"

fake=$1 probe=$2
command -v xdpyinfo >/dev/null || e2e_fail "xdpyinfo is not installed (package x11-utils)"
failures=0
fail_case() {
  echo "FAIL $1: $2" >&2
  failures=$((failures + 1))
}

cookie=$(mcookie)
xauth -q -f "$E2E_TMP/server.auth" add :0 . "$cookie"
e2e_start_x -auth "$E2E_TMP/server.auth" -listen tcp -screen 1 640x480x24
n=${DISPLAY#:}
# The cookie as xauth stores it for this machine's display: its host name, family local.
export XAUTHORITY="$E2E_TMP/client.auth"
xauth -q add ":$n" . "$cookie"

# start_companion SCREEN: a fake companion on that screen; its id in COMPANION.
start_companion() {
  local out="$E2E_TMP/companion$1.out"
  DISPLAY=":$n.$1" e2e_bg "$fake" --class 'KAM Torvane' --timeout 60 >"$out"
  _e2e_poll 10 "grep -q '^ready' '$out'" || e2e_fail "companion on screen $1 not ready"
  read -r _ COMPANION _ <"$out"
}
start_companion 0
screen0=$COMPANION
start_companion 1
screen1=$COMPANION

# check FORM EXPECTED: EXPECTED is screen0, screen1 or unreachable.
check() {
  local form=$1 expected=$2 got want reached=0
  got=$(DISPLAY=$form "$probe" "KAM Torvane" 2>&1) || fail_case "$form" "probe failed: $got"
  case $expected in
  screen0) want="found $screen0" ;;
  screen1) want="found $screen1" ;;
  *) want=none ;;
  esac
  [[ $got == "$want" ]] || fail_case "$form" "probe said '$got', expected '$want'"
  DISPLAY=$form xdpyinfo >/dev/null 2>&1 || reached=$?
  if [[ $expected == unreachable ]]; then
    ((reached != 0)) || fail_case "$form" "xdpyinfo reaches it, the probe does not"
  else
    ((reached == 0)) || fail_case "$form" "the probe reaches it, xdpyinfo does not"
  fi
}

check ":$n" screen0
check ":$n.0" screen0
check ":$n.1" screen1
check "unix:$n" screen0
check "unix/:$n.1" screen1
check "localhost:$n" screen0 # ssh forwarding's form: TCP, the cookie of this host
check "localhost:$n.1" screen1
check "127.0.0.1:$n" screen0
check "tcp/localhost:$n" screen0
check "inet/127.0.0.1:$n" screen0
check "[::1]:$n" screen0
check "inet6/[::1]:$n.1" screen1
check ":$n.2" unreachable # no such screen
check "$(hostname)/unix:$n" unreachable
check "tcp/:$n" unreachable
XAUTHORITY="$E2E_TMP/nowhere.auth" check "localhost:$n" unreachable # no cookie

((failures == 0)) || e2e_fail "$failures case(s) failed"
echo "all forms as expected"
