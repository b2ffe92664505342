#!/usr/bin/python3
"""The workbook of `exam-disk read --xlsx --roster` of a collection folder, read back by
readers that are not ours: openpyxl (cell types, number formats, values, page set-up,
document properties) and LibreOffice's Calc, which converts every sheet to CSV as a
person's spreadsheet shows it and prints the workbook to PDF as a person's printer would.
Run in the staff's language (zh_CN.UTF-8), on records that expected_record writes and a
GBK roster.

Usage: workbook_readers_test.py EXAM_DISK EXPECTED_RECORD LOCALEDIR
"""
import csv
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

import openpyxl

exam_disk, expected_record, localedir = sys.argv[1:4]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


work = tempfile.mkdtemp(prefix="exam-workbook.")
try:
    # Each record: file, ticket, name, paper code. Names that a spreadsheet would take for a
    # formula, or for an escaped character, come from candidates' disks too.
    records = [
        ("a.nam", "0000000001", "张三", "007"),
        ("b.nam", "0000000002", "=1+1", "VB1"),
        ("c.nam", "0000000001", "LI SI", "VB1"),
        ("d.nam", "0012345678", "+SUM(A1)", "-1"),
        ("e.nam", "0000000005", "@A1", "0"),
        ("f.nam", "0000000006", "_x0041_", "VC 2"),
    ]
    room = os.path.join(work, "room")
    os.mkdir(room)
    for name, ticket, person, code in records:
        with open(os.path.join(room, name), "wb") as out:
            subprocess.run([expected_record, ticket, person, code], stdout=out, check=True)
    with open(os.path.join(room, "bad.nam"), "wb") as out:
        out.write(b"\x01\x02")
    # The rows come sorted by ticket number, then file; the file that did not decode last.
    by_ticket = sorted(((t, "room/" + f, p, c) for f, t, p, c in records))
    # A Chinese spreadsheet's plain CSV: GBK, with a heading.
    roster = "准考证号,姓名\r\n0000000001,张三\r\n0000000003,王五\r\n0000000002,=1+1\r\n" \
             "0012345678,+SUM(A1)\r\n0000000005,@A1\r\n0000000006,_x0041_\r\n"
    with open(os.path.join(work, "roster.csv"), "wb") as out:
        out.write(roster.encode("gbk"))

    env = {k: v for k, v in os.environ.items() if not (k.startswith("LC_") or k in ("LANG", "LANGUAGE"))}
    env.update(LANG="zh_CN.UTF-8", EXAM_DISK_LOCALEDIR=localedir)
    started = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
    run = subprocess.run([exam_disk, "read", "--xlsx", "marks.xlsx", "--roster", "roster.csv", "room"],
                         cwd=work, env=env, capture_output=True, text=True)
    # One file did not decode and the roster check has findings: exit status 1.
    check(run.returncode == 1, f"exit status {run.returncode}, not 1: {run.stderr}")
    check(run.stdout == "工作簿：marks.xlsx\n记录：6\n未能解码的文件：1\n名单核对发现：4\n",
          f"summary on stdout: {run.stdout!r}")
    check(run.stderr.startswith("exam-disk: room/bad.nam: 偏移量 0："), f"stderr: {run.stderr!r}")
    path = os.path.join(work, "marks.xlsx")
    check(sorted(os.listdir(work)) == ["marks.xlsx", "room", "roster.csv"],
          f"files left beside the workbook: {sorted(os.listdir(work))}")

    # The file itself: no cell is a formula; every cell is a string written in place
    # (constant memory), but the roster sheet's totals, which are numbers.
    with zipfile.ZipFile(path) as archive:
        for part in (n for n in archive.namelist() if n.startswith("xl/worksheets/")):
            xml = archive.read(part).decode("utf-8")
            check("<f>" not in xml and "<f " not in xml, f"{part} holds a formula")
            cells = re.findall(r"<c [^>]*>", xml)
            types = {(re.search(r' t="([a-zA-Z]+)"', c) or [None, None])[1] for c in cells}
            wanted = {"inlineStr"} if part.endswith("sheet1.xml") else {"inlineStr", None}
            check(types == wanted, f"{part}: cell types {types}")

    book = openpyxl.load_workbook(path)
    check(book.properties.title == "登录记录", f"title {book.properties.title!r}")
    created = book.properties.created.replace(tzinfo=datetime.timezone.utc)
    check(started - datetime.timedelta(minutes=1) <= created <= started + datetime.timedelta(minutes=5),
          f"created {created}, the run started {started}")
    check(book.sheetnames == ["记录", "名单核对"], f"sheets {book.sheetnames}")
    for sheet, heading_row in ((book["记录"], 1), (book["名单核对"], 7)):
        setup = sheet.page_setup
        check(setup.orientation == "landscape" and setup.paperSize == 9,
              f"{sheet.title}: {setup.orientation} on paper {setup.paperSize}")
        check(sheet.sheet_properties.pageSetUpPr.fitToPage and setup.fitToWidth in (None, 1) and
              setup.fitToHeight == 0, f"{sheet.title}: fitted {setup.fitToWidth} x {setup.fitToHeight}")
        check(sheet.print_title_rows == f"${heading_row}:${heading_row}",
              f"{sheet.title}: rows printed on every page {sheet.print_title_rows}")
        check(sheet.oddHeader.center.text == "&A", f"{sheet.title}: header {sheet.oddHeader.center.text}")
        check(sheet.freeze_panes == f"A{heading_row + 1}", f"{sheet.title}: frozen at {sheet.freeze_panes}")

    # openpyxl does not undo the format's escape of "_xHHHH_" in strings written in place,
    # as Excel and LibreOffice do (LibreOffice's view is checked below): undone here.
    def unescaped(value):
        if not isinstance(value, str):
            return value
        return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m[1], 16)), value)

    rows = [[cell for cell in row] for row in book["记录"].iter_rows()]
    values = [[unescaped(cell.value) for cell in row] for row in rows]
    check(values[0] == ["准考证号", "姓名", "试卷代号", "问题", "文件"], f"heading {values[0]}")
    for (ticket, name, person, code), row in zip(by_ticket, rows[1:]):
        got = [unescaped(row[i].value) for i in (0, 1, 2, 4)]
        check(got == [ticket, person, code, name], f"row {got}, not {[ticket, person, code, name]}")
        for cell in (row[0], row[1], row[2], row[4]):
            check(cell.data_type == "s" and cell.number_format == "@",
                  f"{cell.coordinate} ({cell.value!r}) is of type {cell.data_type}, format {cell.number_format}")
        check(row[3].value is None, f"{name} has a problem: {row[3].value}")
    problem_row = values[len(records) + 1]
    check(problem_row[:3] == [None, None, None] and problem_row[4] == "room/bad.nam" and
          str(problem_row[3]).startswith("记录不完整：登录被中断") and "（偏移量 0：" in str(problem_row[3]),
          f"the row of the file that did not decode: {problem_row}")
    check(len(values) == len(records) + 2, f"{len(values)} rows")

    roster_rows = [[unescaped(cell.value) for cell in row] for row in book["名单核对"].iter_rows()]
    totals = [row[:2] for row in roster_rows[:5]]
    check(totals == [["名单上的考生", 6], ["已收集", 5], ["缺记录", 1], ["不在名单上的记录", 0],
                     ["姓名不符的记录", 1]], f"roster totals {totals}")
    check(roster_rows[5] == [None] * 5, f"the row after the totals {roster_rows[5]}")
    findings = roster_rows[6:]
    check(findings == [
        ["发现", "准考证号", "名单上的姓名", "记录中的姓名", "文件"],
        ["名单上有，无记录", "0000000003", "王五", None, None],
        ["准考证号出现在多份记录中", "0000000001", "张三", "张三", "room/a.nam"],
        ["准考证号出现在多份记录中", "0000000001", "张三", "LI SI", "room/c.nam"],
        ["姓名与名单不符", "0000000001", "张三", "LI SI", "room/c.nam"],
    ], f"roster findings {findings}")

    # LibreOffice, every sheet to CSV (what a person's spreadsheet shows) and the whole
    # workbook to PDF (what a person's printer gives).
    profile = os.path.join(work, "lo-profile")

    def soffice(*args):
        convert = subprocess.run(
            ["soffice", "--headless", "--norestore", f"-env:UserInstallation=file://{profile}", *args,
             "--outdir", os.path.join(work, "out"), path],
            capture_output=True, text=True, timeout=120, env=dict(os.environ, HOME=work))
        check(convert.returncode == 0, f"soffice {args} failed: {convert.stderr}")
        return convert

    convert = soffice("--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1")

    def sheet_csv(name):
        try:
            with open(os.path.join(work, "out", f"marks-{name}.csv"), encoding="utf-8", newline="") as f:
                return list(csv.reader(f))
        except OSError as error:
            check(False, f"LibreOffice wrote no CSV of the sheet {name}: {error} ({convert.stdout})")
            return []

    shown = sheet_csv("记录")
    check(shown[:len(records) + 1] == [["准考证号", "姓名", "试卷代号", "问题", "文件"]] +
          [[ticket, person, code, "", name] for ticket, name, person, code in by_ticket],
          f"LibreOffice shows the records as {shown}")
    check(len(shown) == len(records) + 2 and shown[-1][4] == "room/bad.nam" and
          shown[-1][3].startswith("记录不完整"), f"LibreOffice shows the problem row as {shown[-1:]}")
    check(sheet_csv("名单核对") == [[label, str(number), "", "", ""] for label, number in totals] +
          [[""] * 5] + [[cell or "" for cell in row] for row in findings],
          "LibreOffice shows other roster totals or findings")

    soffice("--convert-to", "pdf")
    pdf = os.path.join(work, "out", "marks.pdf")
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
    size = re.search(r"Page size:\s+([0-9.]+) x ([0-9.]+) pts", info)
    pages = re.search(r"Pages:\s+(\d+)", info)
    # A4 landscape (842 x 595 pt); each sheet fits one page's width, here one page each.
    check(size and abs(float(size[1]) - 842) < 2 and abs(float(size[2]) - 595) < 2,
          f"printed page size {size and size.groups()}")
    check(pages and int(pages[1]) == 2, f"printed pages {pages and pages[1]}")
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True).stdout
    printed = text.split("\f")
    for page, sheet in enumerate(("记录", "名单核对"), start=1):
        check(len(printed) > page and sheet in printed[page - 1] and f"第 {page} 页，共 2 页" in printed[page - 1],
              f"page {page}: no header {sheet} or footer with its number: {printed[page - 1:page]!r}")
    check(text.index("0000000001") < text.index("0000000002") < text.index("0012345678"),
          "the printed rows are not in ticket number order")
finally:
    shutil.rmtree(work, ignore_errors=True)

if failures:
    print(f"workbook readers test: {len(failures)} failures", file=sys.stderr)
    sys.exit(1)
print("workbook readers test: OK")
