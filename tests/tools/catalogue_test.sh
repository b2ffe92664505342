#!/usr/bin/env bash
# exam-disk's catalogues against its sources: po/exam-disk.pot holds exactly the messages
# the sources mark (po/update regenerated, header date aside), and each language of
# po/LINGUAS translates every one of them, none fuzzy, with the same format directives.
#
# Usage: catalogue_test.sh SOURCE_DIR
set -euo pipefail
src=${1:?usage: $0 SOURCE_DIR}
fail() {
  echo "catalogue test: FAIL: $*" >&2
  exit 1
}
for tool in xgettext msgfmt msgcmp; do
  command -v "$tool" >/dev/null || fail "$tool is missing (package gettext)"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$src/po/update" "$work/exam-disk.pot"
without_date() { grep -v '^"POT-Creation-Date: ' "$1"; }
if ! diff -u <(without_date "$src/po/exam-disk.pot") <(without_date "$work/exam-disk.pot") \
  >"$work/pot.diff"; then
  cat "$work/pot.diff" >&2
  fail "po/exam-disk.pot is not up to date with the sources: run po/update and translate"
fi
messages=$(grep -c '^msgid ' "$work/exam-disk.pot")
((messages > 1)) || fail "the sources mark no message"

languages=0
while read -r lang _; do
  [[ -z "$lang" || "$lang" == \#* ]] && continue
  po=$src/po/$lang.po
  [[ -r "$po" ]] || fail "po/LINGUAS names $lang, but $po is missing"
  stats=$(LC_ALL=C msgfmt --check --statistics -o "$work/$lang.mo" "$po" 2>&1) ||
    fail "msgfmt --check rejects $po: $stats"
  [[ "$stats" =~ ^[0-9]+\ translated\ messages?\.$ ]] ||
    fail "$po is not fully translated: $stats"
  # Every message of the sources is in the catalogue, translated and not fuzzy.
  msgcmp "$po" "$work/exam-disk.pot" 2>"$work/msgcmp.log" || {
    cat "$work/msgcmp.log" >&2
    fail "$po lacks translations of messages in the sources: run po/update and translate"
  }
  echo "catalogue test: $lang: $stats"
  languages=$((languages + 1))
done <"$src/po/LINGUAS"
((languages > 0)) || fail "po/LINGUAS names no language"
echo "catalogue test: OK: $((messages - 1)) messages, $languages languages"
