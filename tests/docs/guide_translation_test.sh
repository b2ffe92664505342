#!/usr/bin/env bash
# The staff guide's translations against docs/staff-guide.md: each docs/po/LANG.po holds
# every paragraph of the guide as it is now (docs/po/update merged), translated and none
# fuzzy; docs/staff-guide.LANG.md is what po4a makes of them; and each translation keeps
# the guide's commands, the programs' texts and exam-disk's words (guide_terms.py).
#
# Usage: guide_translation_test.sh SOURCE_DIR
set -euo pipefail
src=${1:?usage: $0 SOURCE_DIR}
here=$(cd "$(dirname "$0")" && pwd)
fail() {
  echo "guide translation test: FAIL: $*" >&2
  exit 1
}
for tool in po4a msgfmt msgattrib /usr/bin/python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing (packages po4a, gettext, python3)"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# docs/po/update run on a copy: the catalogues merged with the guide as it is now.
mkdir -p "$work/docs"
cp -r "$src/docs/staff-guide.md" "$src/docs/po4a.cfg" "$src/docs/po" "$work/docs/"
rm -f "$work/docs/po/staff-guide.pot"
"$work/docs/po/update"

shopt -s nullglob
catalogues=("$src"/docs/po/*.po)
shopt -u nullglob
((${#catalogues[@]} > 0)) || fail "docs/po holds no catalogue"
without_dates() { grep -v '^"\(POT-Creation\|PO-Revision\)-Date: ' "$1"; }
for po in "${catalogues[@]}"; do
  lang=$(basename "$po" .po)
  merged=$work/docs/po/$lang.po
  grep -q "^\[po4a_langs\].* $lang\b" "$src/docs/po4a.cfg" ||
    fail "docs/po4a.cfg does not name $lang, but docs/po/$lang.po exists"
  if ! diff -u <(without_dates "$po") <(without_dates "$merged") >"$work/po.diff"; then
    head -n 40 "$work/po.diff" >&2
    fail "docs/po/$lang.po is not merged with docs/staff-guide.md: run docs/po/update and translate"
  fi
  stats=$(LC_ALL=C msgfmt --check --statistics -o /dev/null "$po" 2>&1) ||
    fail "msgfmt --check rejects docs/po/$lang.po: $stats"
  if [[ ! "$stats" =~ ^[0-9]+\ translated\ messages?\.$ ]]; then
    msgattrib --untranslated --no-obsolete "$po" | grep -A3 '^msgid' | head -n 40 >&2 || true
    msgattrib --only-fuzzy --no-obsolete "$po" | grep -A3 '^msgid' | head -n 40 >&2 || true
    fail "docs/po/$lang.po leaves paragraphs of the guide untranslated or fuzzy ($stats): translate them"
  fi
  cmp -s "$work/docs/staff-guide.$lang.md" "$src/docs/staff-guide.$lang.md" ||
    fail "docs/staff-guide.$lang.md is not what docs/po/$lang.po makes: run docs/po/update"
  [[ -r "$src/po/$lang.po" ]] || fail "exam-disk has no catalogue po/$lang.po for the guide's words"
  /usr/bin/python3 "$here/guide_terms.py" "$po" "$src/po/$lang.po" ||
    fail "docs/po/$lang.po changes the guide's commands, texts or words (above)"
  echo "guide translation test: $lang: $stats"
done
echo "guide translation test: OK: ${#catalogues[@]} language(s)"
