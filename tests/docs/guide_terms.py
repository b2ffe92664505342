#!/usr/bin/python3
"""Checks a translation of the staff guide against its English source, entry by entry.

Usage: guide_terms.py GUIDE.po PROGRAM.po

GUIDE.po is docs/po/LANG.po; PROGRAM.po is exam-disk's catalogue of the same language
(po/LANG.po). A translated paragraph must
- keep every code span (`...`) of the English, as many times as the English has it;
- keep each quoted text of the English: the program's own texts as they stand, a quoted
  exam-disk message as exam-disk says it in that language, a quoted section title as the
  translation of that title;
- in a code block, keep each line as it stands, but for a comment after "  # " (which
  is translated) and a line of exam-disk's output, which must read as exam-disk prints
  it in that language (its arguments translated where they are messages too).
Prints every fault with its paragraph and exits 1 if there is one.
"""
import collections
import re
import sys

QUOTED = re.compile(r'"([^"\n]+)"')
QUOTED_LOCAL = re.compile(r'["“]([^"”\n]+)["”]')
CODE_SPAN = re.compile(r"`[^`]+`")


def unquote(text):
    return (text.replace('\\"', '"').replace("\\n", "\n").replace("\\t", "\t")
            .replace("\\\\", "\\"))


def read_po(path):
    """The entries of a catalogue as (flags, msgid, msgstr), obsolete ones and the
    header left out."""
    entries = []
    flags, field, parts = "", None, {}
    def finish():
        if "msgid" in parts and parts["msgid"]:
            entries.append((flags, parts["msgid"], parts.get("msgstr", "")))
    with open(path, encoding="utf-8") as po:
        for line in po:
            line = line.rstrip("\n")
            if not line:
                finish()
                flags, field, parts = "", None, {}
            elif line.startswith("#,"):
                flags += line[2:]
            elif line.startswith("#"):
                continue
            elif line.startswith("msgid ") or line.startswith("msgstr "):
                field, value = line.split(" ", 1)
                parts[field] = unquote(value[1:-1])
            elif line.startswith('"') and field:
                parts[field] += unquote(line[1:-1])
    finish()
    return entries


def format_pattern(msgid):
    """A regular expression matching what a printf format prints, its arguments as
    groups in their positional order."""
    pattern, order = "", []
    for piece in re.split(r"(%(?:\d+\$)?s)", msgid):
        m = re.fullmatch(r"%(?:(\d+)\$)?s", piece)
        if m:
            order.append(int(m.group(1) or len(order) + 1))
            pattern += "(.+?)"
        else:
            pattern += re.escape(piece)
    return re.compile(pattern + "$"), order


def format_apply(msgstr, args):
    counter = iter(range(1, len(args) + 1))
    def arg(m):
        return args[int(m.group(1)) - 1] if m.group(1) else args[next(counter) - 1]
    return re.sub(r"%(?:(\d+)\$)?s", arg, msgstr)


def program_output(text, program, depth=0):
    """What exam-disk prints in the language for TEXT, a line it prints in English, or
    None. Its arguments are translated in turn where they are messages themselves (a
    result word, a device's title); of several formats that match, the one with the most
    fixed text counts."""
    if text in program:
        return program[text]
    if depth >= 3:
        return None
    best = None
    for msgid, msgstr in program.items():
        if "%" not in msgid:
            continue
        pattern, order = format_pattern(msgid)
        m = pattern.match(text)
        if not m:
            continue
        fixed_text = re.sub(r"%(?:\d+\$)?s", "", msgid)
        # A whole line is output only by a format with words in it: "%1$s, %2$s" would
        # take any line with a comma for one.
        if depth == 0 and not re.search(r"[A-Za-z]", fixed_text):
            continue
        fixed = len(fixed_text)
        if best is None or (fixed, len(order)) > best[0]:
            args = [None] * len(order)
            for value, position in zip(m.groups(), order):
                args[position - 1] = value
            best = ((fixed, len(order)), msgstr, args)
    if best is None:
        return None
    _, msgstr, args = best
    return format_apply(msgstr, [program_output(a, program, depth + 1) or a for a in args])


def split_comment(line):
    head, sep, comment = line.partition("  # ")
    return head.rstrip(), sep


def check_code(msgid, msgstr, program):
    faults = []
    english, local = msgid.rstrip("\n").split("\n"), msgstr.rstrip("\n").split("\n")
    if len(english) != len(local):
        return ["the code block has %d lines, not %d" % (len(local), len(english))]
    for e, t in zip(english, local):
        indent = re.match(r" *", e).group(0)
        # A line with a comment is a command, never output.
        output = None if "  # " in e else program_output(e[len(indent):], program)
        if output is not None:
            if t != indent + output:
                faults.append("exam-disk prints %r as %r, not %r" % (e.strip(), output, t.strip()))
            continue
        if e == t:
            continue
        e_head, e_sep = split_comment(e)
        t_head, t_sep = split_comment(t)
        if e_sep and t_sep and e_head == t_head:
            continue
        faults.append("code line changed: %r is %r" % (e, t))
    return faults


def check_text(msgid, msgstr, program, titles):
    faults = []
    want = collections.Counter(CODE_SPAN.findall(msgid))
    have = collections.Counter(CODE_SPAN.findall(msgstr))
    for span in want - have:
        faults.append("code span %s is missing" % span)
    for span in have - want:
        faults.append("code span %s is not in the English" % span)
    quoted_local = QUOTED_LOCAL.findall(msgstr)
    for text in QUOTED.findall(CODE_SPAN.sub("", msgid)):
        expected = titles.get(text) or program.get(text) or text
        if expected not in quoted_local:
            faults.append('"%s" should be quoted as "%s"' % (text, expected))
    return faults


def main():
    guide, program_po = sys.argv[1], sys.argv[2]
    entries = read_po(guide)
    program = {msgid: msgstr for _, msgid, msgstr in read_po(program_po) if msgstr}
    # Section titles are entries of one line that are not code; a quoted one is a
    # cross-reference.
    titles = {msgid: msgstr for flags, msgid, msgstr in entries
              if "\n" not in msgid and not msgid.startswith("    ") and msgstr}
    faults = 0
    for flags, msgid, msgstr in entries:
        if not msgstr or "fuzzy" in flags:
            continue  # the completeness check names these
        if msgid.startswith("    "):
            problems = check_code(msgid, msgstr, program)
        else:
            problems = check_text(msgid, msgstr, program, titles)
        for problem in problems:
            print("%s: %s\n  in: %s" % (guide, problem, msgid.split("\n")[0]))
            faults += 1
    if faults:
        print("%s: %d fault(s)" % (guide, faults))
        return 1
    print("%s: %d paragraphs keep their code, quotes and titles" % (guide, len(entries)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
