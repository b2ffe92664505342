#!/usr/bin/python3
"""The workbook of `exam-disk read --xlsx --roster`, read back by two readers that are not
ours: openpyxl (cell types, number formats, values) and LibreOffice's Calc, which converts
every sheet to CSV as a person's spreadsheet shows it. Run in the staff's language
(zh_CN.UTF-8), on records that expected_record writes and a GBK roster.

Usage: workbook_readers_test.py EXAM_DISK EXPECTED_RECORD LOCALEDIR
"""
import csv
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
    for name, ticket, person, code in records:
        with open(os.path.join(work, name), "wb") as out:
            subprocess.run([expected_record, ticket, person, code], stdout=out, check=True)
    with open(os.path.join(work, "bad.nam"), "wb") as out:
        out.write(b"\x01\x02")
    # A Chinese spreadsheet's plain CSV: GBK, with a heading.
    roster = "准考证号,姓名\r\n0000000001,张三\r\n0000000003,王五\r\n0000000002,=1+1\r\n" \
             "0012345678,+SUM(A1)\r\n0000000005,@A1\r\n0000000006,_x0041_\r\n"
    with open(os.path.join(work, "roster.csv"), "wb") as out:
        out.write(roster.encode("gbk"))

    env = {k: v for k, v in os.environ.items() if not (k.startswith("LC_") or k in ("LANG", "LANGUAGE"))}
    env.update(LANG="zh_CN.UTF-8", EXAM_DISK_LOCALEDIR=localedir)
    files = [name for name, *_ in records] + ["bad.nam"]
    run = subprocess.run([exam_disk, "read", "--xlsx", "marks.xlsx", "--roster", "roster.csv"] + files,
                         cwd=work, env=env, capture_output=True, text=True)
    # One file did not decode and the roster check has findings: exit status 1.
    check(run.returncode == 1, f"exit status {run.returncode}, not 1: {run.stderr}")
    check(run.stdout == "工作簿：marks.xlsx\n记录：6\n未能解码的文件：1\n名单核对发现：4\n",
          f"summary on stdout: {run.stdout!r}")
    check(run.stderr.startswith("exam-disk: bad.nam: 偏移量 0："), f"stderr: {run.stderr!r}")
    path = os.path.join(work, "marks.xlsx")
    check(sorted(os.listdir(work)) == sorted(files + ["roster.csv", "marks.xlsx"]),
          f"files left beside the workbook: {sorted(os.listdir(work))}")

    # The file itself: no cell is a formula, and every cell written is a shared string.
    with zipfile.ZipFile(path) as archive:
        for part in (n for n in archive.namelist() if n.startswith("xl/worksheets/")):
            xml = archive.read(part).decode("utf-8")
            check("<f>" not in xml and "<f " not in xml, f"{part} holds a formula")
            cells = re.findall(r"<c [^>]*>", xml)
            types = {(re.search(r' t="([a-z]+)"', c) or [None, None])[1] for c in cells}
            check(types == {"s"}, f"{part}: cell types {types}")

    book = openpyxl.load_workbook(path)
    check(book.sheetnames == ["记录", "名单核对"], f"sheets {book.sheetnames}")
    rows = [[cell for cell in row] for row in book["记录"].iter_rows()]
    values = [[cell.value for cell in row] for row in rows]
    check(values[0] == ["文件", "准考证号", "姓名", "试卷代号", "问题"], f"heading {values[0]}")
    for (name, ticket, person, code), row in zip(records, rows[1:]):
        got = [cell.value for cell in row[:4]]
        check(got == [name, ticket, person, code], f"row {got}, not {[name, ticket, person, code]}")
        for cell in row[:4]:
            check(cell.data_type == "s" and cell.number_format == "@",
                  f"{cell.coordinate} ({cell.value!r}) is of type {cell.data_type}, format {cell.number_format}")
        check(row[4].value is None, f"{name} has a problem: {row[4].value}")
    problem_row = values[len(records) + 1]
    check(problem_row[:4] == ["bad.nam", None, None, None] and
          str(problem_row[4]).startswith("偏移量 0：") and "4 的整数倍" in str(problem_row[4]),
          f"the row of the file that did not decode: {problem_row}")
    check(len(values) == len(records) + 2, f"{len(values)} rows")

    findings = [[cell.value for cell in row] for row in book["名单核对"].iter_rows()]
    check(findings == [
        ["发现", "准考证号", "名单上的姓名", "记录中的姓名", "文件"],
        ["名单上有，无记录", "0000000003", "王五", None, None],
        ["准考证号出现在多份记录中", "0000000001", "张三", "张三", "a.nam"],
        ["准考证号出现在多份记录中", "0000000001", "张三", "LI SI", "c.nam"],
        ["姓名与名单不符", "0000000001", "张三", "LI SI", "c.nam"],
    ], f"roster findings {findings}")

    # LibreOffice, once, every sheet to CSV: what a person's spreadsheet shows.
    profile = os.path.join(work, "lo-profile")
    convert = subprocess.run(
        ["soffice", "--headless", "--norestore", f"-env:UserInstallation=file://{profile}",
         "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
         "--outdir", os.path.join(work, "csv"), path],
        capture_output=True, text=True, timeout=120, env=dict(os.environ, HOME=work))
    check(convert.returncode == 0, f"soffice failed: {convert.stderr}")

    def sheet_csv(name):
        try:
            with open(os.path.join(work, "csv", f"marks-{name}.csv"), encoding="utf-8", newline="") as f:
                return list(csv.reader(f))
        except OSError as error:
            check(False, f"LibreOffice wrote no CSV of the sheet {name}: {error} ({convert.stdout})")
            return []

    shown = sheet_csv("记录")
    check(shown[:len(records) + 1] == [["文件", "准考证号", "姓名", "试卷代号", "问题"]] +
          [[name, ticket, person, code, ""] for name, ticket, person, code in records],
          f"LibreOffice shows the records as {shown}")
    check(len(shown) == len(records) + 2 and shown[-1][0] == "bad.nam" and shown[-1][4].startswith("偏移量 0："),
          f"LibreOffice shows the problem row as {shown[-1:]}")
    check(sheet_csv("名单核对")[1:] == [row[:3] + [row[3] or "", row[4] or ""] for row in findings[1:]],
          "LibreOffice shows other roster findings")
finally:
    shutil.rmtree(work, ignore_errors=True)

if failures:
    print(f"workbook readers test: {len(failures)} failures", file=sys.stderr)
    sys.exit(1)
print("workbook readers test: OK")
