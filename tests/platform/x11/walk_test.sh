#!/bin/bash
# Which window the companion lookup takes as a top's client, on trees of real windows on
# Xvfb (client_tree): the first descendant carrying WM_STATE, level by level, at most 16
# levels down, else the top itself.
#   walk_test.sh CLIENT_TREE COMPANION_PROBE
. "$(dirname "$0")/../../e2e/lib.sh"

tree=$1 probe=$2
e2e_start_x

failures=0
for name in depth-16 depth-17 top-state shallower first-other first-match unreached; do
  e2e_bg "$tree" "$name" >"$E2E_TMP/$name.out"
  pid=$E2E_PID
  _e2e_poll 10 "grep -q '^ready' '$E2E_TMP/$name.out'" || e2e_fail "$name: tree not ready"
  expected=$(sed -n 's/^ready //p' "$E2E_TMP/$name.out")
  got=$("$probe" "KAM Torvane")
  if [[ $got != "$expected" ]]; then
    echo "FAIL $name: probe said '$got', expected '$expected'" >&2
    failures=$((failures + 1))
  fi
  kill "$pid"
  wait "$pid" 2>/dev/null || true
done
((failures == 0)) || e2e_fail "$failures case(s) failed"
echo "all cases passed"
