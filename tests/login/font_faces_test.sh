#!/usr/bin/env bash
# The program's own font configuration draws every character of code page 936 in the
# name field and the message boxes (and their "OK") in the face the system's
# configuration draws it in, and leaves no character without a face that the system's
# configuration has one for.
#   font_faces_test.sh FONT_FACES FONTS.CONF
set -euo pipefail
helper=$1 config=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$helper" >"$scratch/system"
"$helper" "$config" >"$scratch/program"
[[ $(head -1 "$scratch/program") == "config $config" ]] || {
  echo "FAIL: the helper did not run on $config" >&2
  exit 1
}
tail -n +2 "$scratch/program" >"$scratch/program.faces"

fields=$(cut -d' ' -f1 "$scratch/system" | sort | uniq -c | tr -s ' \n' ' ')
echo "characters per field: $fields"
echo "faces under the system's configuration:"
cut -d' ' -f1,3- "$scratch/system" | sort | uniq -c
if ! diff "$scratch/system" "$scratch/program.faces" >"$scratch/diff"; then
  echo "FAIL: $(grep -c '^>' "$scratch/diff") characters change face (< system, > program):" >&2
  head -40 "$scratch/diff" >&2
  exit 1
fi
echo "PASS: every character keeps its face"
