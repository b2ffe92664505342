#!/bin/bash
# The companion lookup and hand-off against real windows on Xvfb, with openbox (clients
# reparented into frames) or with no window manager.
#   lookup_test.sh wm|nowm FAKE_COMPANION COMPANION_PROBE
. "$(dirname "$0")/../../e2e/lib.sh"

mode=$1 fake=$2 probe=$3
e2e_start_x
managed=()
if [[ $mode == wm ]]; then
  e2e_start_wm
  managed=(--managed)
  frame=framed
else
  frame=unframed
fi

failures=0
fail_case() {
  echo "FAIL [$mode] $1: $2" >&2
  failures=$((failures + 1))
}

# start_fake NAME ARGS...: a fake companion whose output goes to $E2E_TMP/NAME.out;
# waits for its "ready" line and sets FAKE_PID, FAKE_ID and FAKE_FRAME.
start_fake() {
  local name=$1 out="$E2E_TMP/$1.out"
  shift
  e2e_bg "$fake" "${managed[@]}" "$@" >"$out"
  FAKE_PID=$E2E_PID
  _e2e_poll 10 "grep -q '^ready\\|^timeout' '$out'" || e2e_fail "$name: fake companion not ready"
  read -r _ FAKE_ID FAKE_FRAME < <(grep '^ready' "$out") ||
    e2e_fail "$name: fake companion: $(cat "$out")"
}

stop_fake() { e2e_kill "$1"; wait "$1" 2>/dev/null || true; }

# run_case NAME found|none FAKE_ARGS...: one window; the probe looks for "KAM Torvane"
# and posts 0x1400 0 0 to what it finds.
run_case() {
  local name=$1 expect=$2 got
  shift 2
  start_fake "$name" "$@"
  got=$("$probe" "KAM Torvane" 0x1400 0 0 2>"$E2E_TMP/$name.err")
  [[ -s $E2E_TMP/$name.err ]] && fail_case "$name" "probe wrote to stderr: $(cat "$E2E_TMP/$name.err")"
  if [[ $expect == found ]]; then
    [[ $FAKE_FRAME == "$frame" ]] || fail_case "$name" "window is $FAKE_FRAME, expected $frame"
    [[ $got == "found $FAKE_ID" ]] || fail_case "$name" "probe said '$got', expected found $FAKE_ID"
    if ! _e2e_poll 5 '! _e2e_alive $FAKE_PID'; then
      fail_case "$name" "companion received nothing: $(cat "$E2E_TMP/$name.out")"
    fi
    grep -qx 'message POSTED_MESSAGE 0x1400 0 0' "$E2E_TMP/$name.out" ||
      fail_case "$name" "companion got: $(grep '^message' "$E2E_TMP/$name.out")"
  else
    [[ $got == none ]] || fail_case "$name" "probe said '$got', expected none"
  fi
  stop_fake "$FAKE_PID"
}

run_case class          found --class "KAM Torvane" --title "Editor"
run_case other-case     found --class "kAM tORVANE" --title "Editor"
run_case title-only     none  --class "other-program" --title "KAM Torvane"
run_case instance-only  none  --instance "KAM Torvane" --class "other-program"
run_case longer-class   none  --class "KAM Torvanes"
run_case shorter-class  none  --class "KAM Torvan"
run_case no-wm-class    none  --title "KAM Torvane"
run_case unmapped       none  --class "KAM Torvane" --unmapped
run_case transient      none  --class "KAM Torvane" --transient

# Parameters travel in l[1] and l[2], in that order, negative values intact.
start_fake params --class "KAM Torvane"
"$probe" "KAM Torvane" 0x1234 17 -5 >/dev/null
_e2e_poll 5 '! _e2e_alive $FAKE_PID' || fail_case params "companion received nothing"
grep -qx 'message POSTED_MESSAGE 0x1234 17 -5' "$E2E_TMP/params.out" ||
  fail_case params "companion got: $(grep '^message' "$E2E_TMP/params.out")"
stop_fake "$FAKE_PID"

# Two companions: the one on top of the stacking order is found, and only it is told.
start_fake lower --class "KAM Torvane"
lower_pid=$FAKE_PID lower_id=$FAKE_ID
start_fake upper --class "KAM Torvane"
upper_pid=$FAKE_PID upper_id=$FAKE_ID
got=$("$probe" "KAM Torvane")
[[ $got == "found $upper_id" ]] || fail_case stacking "probe said '$got', expected found $upper_id"
xdotool windowraise "$((lower_id))"
_e2e_poll 5 '[[ $("$probe" "KAM Torvane") == "found $lower_id" ]]' ||
  fail_case stacking "after raising the lower window, probe said '$("$probe" "KAM Torvane")'"
xdotool windowraise "$((upper_id))"
_e2e_poll 5 '[[ $("$probe" "KAM Torvane") == "found $upper_id" ]]' ||
  fail_case stacking "after raising the upper window again, probe said '$("$probe" "KAM Torvane")'"
"$probe" "KAM Torvane" 0x1400 0 0 >/dev/null
_e2e_poll 5 '! _e2e_alive $upper_pid' || fail_case stacking "upper window received nothing"
e2e_quiet
grep -q '^message' "$E2E_TMP/lower.out" && fail_case stacking "lower window was told too"
stop_fake "$lower_pid"

((failures == 0)) || e2e_fail "$failures case(s) failed"
echo "all cases passed [$mode]"
