#!/bin/bash
# exam-login and exam-disk as processes on disk layouts that only a plain folder allows:
# exam-login sees a login record (its welcome window closes at its first activation)
# exactly when `exam-disk status` reports one, and neither changes the file outside the
# drive that a link on it leads to.
#   disk_layouts_test.sh EXAM_LOGIN EXAM_DISK EXPECTED_RECORD
. "$(dirname "$0")/lib.sh"

login=$1 tool=$2 expected_record=$3
[[ -x $login ]] || e2e_fail "no exam-login at $login"
[[ -x $expected_record ]] || e2e_fail "no expected_record at $expected_record"
[[ -x $tool ]] || e2e_fail "no exam-disk at $tool"
command -v getfattr >/dev/null || e2e_fail "getfattr is not installed (package attr)"
e2e_lsan_suppressions
e2e_start_x
e2e_start_wm
welcome='^等级考试$'
# How long an active welcome window must stay to count as one that found no record.
stays_open_grace=2

# Content, mode and extended attributes of a host file.
state() { sha256sum <"$1"; stat -c '%a' "$1"; getfattr -h -d -m - --absolute-names "$1" 2>/dev/null; }

# Rows: a name, and how to lay out Source on DRIVE with OUTSIDE (a file beside the drive).
layout() {  # ROW DRIVE OUTSIDE
  local source=$2/Source
  case $1 in
  two_case_variants)
    mkdir "$source"
    "$expected_record" 0000000001 LI VB1 >"$source/TEST20.nam"
    : >"$source/test20.NAM"
    ;;
  hard_link) mkdir "$source" && ln "$3" "$source/test20.nam" ;;
  fifo) mkdir "$source" && mkfifo "$source/test20.nam" ;;
  folder) mkdir -p "$source/test20.nam" ;;
  linked_folder)
    mkdir "$E2E_TMP/elsewhere"
    ln "$3" "$E2E_TMP/elsewhere/test20.nam"
    ln -s "$E2E_TMP/elsewhere" "$source"
    ;;
  *) e2e_fail "unknown row $1" ;;
  esac
}

for row in two_case_variants hard_link fifo folder linked_folder; do
  drive=$(e2e_make_drive "drive-$row")
  outside=$E2E_TMP/outside-$row
  printf 'outside the drive' >"$outside"
  chmod 444 "$outside"
  layout "$row" "$drive" "$outside"
  before=$(state "$outside")

  status_rc=0
  EXAM_LOGIN_DRIVE_A=$drive "$tool" status >"$E2E_TMP/status.out" 2>&1 || status_rc=$?
  if grep -qx 'login record: none' "$E2E_TMP/status.out"; then tool_sees=no; else tool_sees=yes; fi

  EXAM_LOGIN_DRIVE_A=$drive EXAM_LOGIN_ECHO_BOXES=1 e2e_bg "$login" >"$E2E_TMP/login.out" 2>&1
  pid=$E2E_PID
  # With a record the window closes as soon as it is first active; without one it stays,
  # which only a grace period after its activation can tell.
  _e2e_poll 20 '! _e2e_alive $pid || { id=$(xdotool search --onlyvisible --name "$welcome" 2>/dev/null | head -1) && [[ -n $id && $(xdotool getactivewindow 2>/dev/null) == "$id" ]]; }' ||
    e2e_fail "$row: exam-login neither ended nor showed its window"
  if _e2e_poll "$stays_open_grace" '! _e2e_alive $pid'; then
    login_sees=yes
  else
    login_sees=no
    xdotool key --clearmodifiers alt+F4
  fi
  e2e_wait_exit "$pid" 20 0
  ! grep -q '^\[' "$E2E_TMP/login.out" || e2e_fail "$row: exam-login showed a box: $(cat "$E2E_TMP/login.out")"

  [[ $login_sees == "$tool_sees" ]] ||
    e2e_fail "$row: exam-login sees a record: $login_sees, exam-disk status: $tool_sees ($(cat "$E2E_TMP/status.out"))"
  [[ $tool_sees == no ]] && ((status_rc != 0)) && e2e_fail "$row: status exited with $status_rc"
  [[ "$(state "$outside")" == "$before" ]] || e2e_fail "$row: the file outside the drive changed"
  [[ -e $drive/RUN.TAG ]] && e2e_fail "$row: run tag left behind"
  echo "ok $row: record seen: $login_sees"
done
