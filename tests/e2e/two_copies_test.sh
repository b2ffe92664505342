#!/bin/bash
# Two copies of exam-login started at the same instant on one disk, as a candidate who
# double-clicks twice: in every round exactly one shows its window; the other ends by
# itself with exit code 0, without a window or a box.
#   two_copies_test.sh EXAM_LOGIN [ROUNDS]
. "$(dirname "$0")/lib.sh"

login=$1 rounds=${2:-30}
[[ -x $login ]] || e2e_fail "no exam-login at $login"
e2e_lsan_suppressions
e2e_start_x
e2e_start_wm

drive=$(e2e_make_drive)
gate=$E2E_TMP/gate
welcome='^等级考试$'

# The copy waits at the gate: opening the FIFO for reading blocks until a writer opens it,
# and one writer releases every reader waiting there at once.
start_copy() {  # N: copy N in the background, its pid in COPY_PID[N]
  EXAM_LOGIN_DRIVE_A=$drive EXAM_LOGIN_ECHO_BOXES=1 \
    e2e_bg bash -c 'exec 3<"$1" && exec 3<&- && exec "$2"' _ "$gate" "$login" \
    >"$E2E_TMP/copy$1.out" 2>&1
  COPY_PID[$1]=$E2E_PID
}

waiting_at_gate() {  # PID: blocked in openat (x86-64 syscall 257) on the FIFO
  [[ $(cut -d' ' -f1 "/proc/$1/syscall" 2>/dev/null) == 257 &&
    $(cat "/proc/$1/wchan" 2>/dev/null) == wait_for_partner ]]
}

running() { _e2e_alive "$1"; }

for ((round = 1; round <= rounds; round++)); do
  rm -f "$gate"
  mkfifo "$gate"
  start_copy 1
  start_copy 2
  _e2e_poll 10 'waiting_at_gate ${COPY_PID[1]} && waiting_at_gate ${COPY_PID[2]}' ||
    e2e_fail "round $round: the copies did not reach the gate"
  exec 4>"$gate"

  # One copy ends by itself; the other's window shows.
  _e2e_poll 30 '(! running ${COPY_PID[1]} || ! running ${COPY_PID[2]}) &&
                xdotool search --onlyvisible --name "$welcome" >/dev/null 2>&1' ||
    e2e_fail "round $round: not one ended and one window shown" \
      "(running: $(for n in 1 2; do running "${COPY_PID[n]}" && echo "copy $n"; done | xargs)," \
      "windows: $(xdotool search --onlyvisible --name "$welcome" 2>/dev/null | wc -l))"
  exec 4>&-
  if running "${COPY_PID[1]}"; then winner=1 loser=2; else winner=2 loser=1; fi
  e2e_wait_exit "${COPY_PID[loser]}" 10
  [[ $E2E_RC == 0 ]] || e2e_fail "round $round: the copy that ended exited with $E2E_RC"
  ! grep -q '^\[\(error\|message\)\]' "$E2E_TMP/copy$loser.out" ||
    e2e_fail "round $round: the copy that ended showed a box: $(cat "$E2E_TMP/copy$loser.out")"
  ids=$(xdotool search --onlyvisible --name "$welcome" 2>/dev/null)
  [[ $(wc -l <<<"$ids") == 1 ]] || e2e_fail "round $round: $(wc -l <<<"$ids") welcome windows"
  [[ $(xdotool getwindowpid "$ids") == "${COPY_PID[winner]}" ]] ||
    e2e_fail "round $round: the window is not the running copy's"
  ! grep -q '^\[\(error\|message\)\]' "$E2E_TMP/copy$winner.out" ||
    e2e_fail "round $round: the running copy showed a box: $(cat "$E2E_TMP/copy$winner.out")"
  [[ -f $drive/RUN.TAG ]] || e2e_fail "round $round: no run tag while the window is up"

  xdotool windowactivate --sync "$ids" >/dev/null 2>&1 || true
  xdotool key --clearmodifiers alt+F4
  e2e_wait_exit "${COPY_PID[winner]}" 20 0
  [[ -e $drive/RUN.TAG ]] && e2e_fail "round $round: run tag left behind"
done
echo "ok two copies, $rounds rounds"
