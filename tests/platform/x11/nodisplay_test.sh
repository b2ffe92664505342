#!/bin/bash
# The lookup without a usable display: none set, none listening, one that refuses the
# connection, one lost after connecting. Each time: nothing found, nothing on stderr,
# at once, exit 0.
#   nodisplay_test.sh FAKE_COMPANION COMPANION_PROBE
. "$(dirname "$0")/../../e2e/lib.sh"

fake=$1 probe=$2
failures=0
fail_case() {
  echo "FAIL $1: $2" >&2
  failures=$((failures + 1))
}

# expect_none NAME [ENV...]: the probe, run under env ENV..., says "none" within 3 s.
expect_none() {
  local name=$1 got rc=0 start elapsed
  shift
  start=$(date +%s%N)
  got=$(timeout 10 env "$@" "$probe" "KAM Torvane" 0x1400 0 0 2>"$E2E_TMP/$name.err") || rc=$?
  elapsed=$((($(date +%s%N) - start) / 1000000))
  ((rc == 0)) || fail_case "$name" "exit code $rc"
  [[ $got == none ]] || fail_case "$name" "probe said '$got'"
  [[ -s $E2E_TMP/$name.err ]] && fail_case "$name" "stderr: $(cat "$E2E_TMP/$name.err")"
  ((elapsed < 3000)) || fail_case "$name" "took $elapsed ms"
}

# Xvfb -displayfd, which the other tests use, takes the lowest free number; a number
# this high stays free while they run.
free=64999
while [[ -e /tmp/.X11-unix/X$free || -e /tmp/.X$free-lock ]]; do free=$((free - 1)); done
expect_none unset -u DISPLAY
expect_none empty DISPLAY=
expect_none not-listening "DISPLAY=:$free"
expect_none malformed "DISPLAY=no display here"

# A server that only admits holders of its cookie.
cookie=$(mcookie)
xauth -q -f "$E2E_TMP/server.auth" add :0 . "$cookie"
e2e_start_x -auth "$E2E_TMP/server.auth"
xauth -q -f "$E2E_TMP/client.auth" add "$DISPLAY" . "$cookie"
XAUTHORITY="$E2E_TMP/client.auth" "$probe" "KAM Torvane" >/dev/null ||
  e2e_fail "the cookie does not admit the probe"
expect_none refused "XAUTHORITY=$E2E_TMP/nowhere.auth"

# The server goes away between connecting and looking.
export XAUTHORITY="$E2E_TMP/client.auth"
e2e_bg "$fake" --class "KAM Torvane" >"$E2E_TMP/fake.out" 2>/dev/null
_e2e_poll 10 "grep -q '^ready' '$E2E_TMP/fake.out'" || e2e_fail "fake companion not ready"
mkfifo "$E2E_TMP/go"
"$probe" --hold "KAM Torvane" 0x1400 0 0 <"$E2E_TMP/go" >"$E2E_TMP/lost.out" 2>"$E2E_TMP/lost.err" &
probe_pid=$!
_e2e_track "$probe_pid"
exec 4>"$E2E_TMP/go"
_e2e_poll 10 "grep -q '^found' '$E2E_TMP/lost.out'" ||
  e2e_fail "lost: probe did not find the companion first: $(cat "$E2E_TMP/lost.out")"
kill "$E2E_XVFB_PID"
wait "$E2E_XVFB_PID" 2>/dev/null || true
echo go >&4
exec 4>&-
e2e_wait_exit "$probe_pid" 5
((E2E_RC == 0)) || fail_case lost "exit code $E2E_RC"
[[ $(sed -n 2p "$E2E_TMP/lost.out") == none ]] ||
  fail_case lost "after the server went: $(cat "$E2E_TMP/lost.out")"
[[ -s $E2E_TMP/lost.err ]] && fail_case lost "stderr: $(cat "$E2E_TMP/lost.err")"

((failures == 0)) || e2e_fail "$failures case(s) failed"
echo "all cases passed"
