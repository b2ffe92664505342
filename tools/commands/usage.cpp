/*
 * Prints the command line's help in the staff's language. The text lies in a constant table of
 * English messages, in the order in which they appear on the screen, and one function walks that
 * table from front to back, translating a message just before it goes to the stream. Nothing is
 * kept between calls, so the order of calls does not matter. The wording is written by hand and
 * not derived from the option tables that the commands parse with: an option added to ReadMain's
 * kOptions, say, or a changed exit status has to be entered here as well.
 */
#include <array>
#include <ostream>

#include "exam_disk/commands/arguments.h"
#include "exam_disk/commands/cli.h"
#include "exam_disk/words/staff_text.h"

namespace exam_disk {
namespace {

// The usage, one message of the catalogue per paragraph or command, so that a translator
// sees whole paragraphs and rewraps them; command names and options stay as they are.
struct UsagePart {
  // The English message, which is also what StaffText looks the translation up by: after even a
  // small change of wording, the catalogue's entry has to be brought in line or the translation no
  // longer matches. It points to a string literal, which lives as long as the program, so nothing
  // has to be freed. The text ends with its own line feed, because the printing loop adds none
  // after it; without it the next part would run on in the same line.
  const char* text;
  // Layout is kept out of the message, so a translator cannot lose or double the empty line
  // between paragraphs. True starts a new paragraph; false lets the part follow directly, as the
  // commands do under their heading and the options under their command. It is false for the first
  // part, so the output does not begin with an empty line.
  bool blank_line_before;
};

// The count must keep up with the entries: one too many does not compile, but one too few does,
// and leaves a last part with a null text that the loop would still hand to StaffText. N_ just
// marks a literal for the catalogue, since a constexpr table is fixed at compile time and the
// staff's language is known at run time. Order carries meaning: check and prepare both have a part
// that begins with a bare --each, and the command printed above it tells which one is meant.
// Backslashes are doubled for C++, so "\\t" prints as \t.
constexpr std::array<UsagePart, 18> kUsage = {{
    {N_("Usage: exam-disk status\n"
        "       exam-disk read [--json] FOLDER|FILE...\n"
        "       exam-disk read --xlsx OUT.xlsx [--roster ROSTER] FOLDER|FILE...\n"
        "       exam-disk collect [--each] [--roster ROSTER] FOLDER\n"
        "       exam-disk clear-tag\n"
        "       exam-disk check [--candidate USER]\n"
        "       exam-disk check --each\n"
        "       exam-disk prepare [--yes] [--collected-in FOLDER | --discard-record] DEVICE\n"
        "       exam-disk prepare --each [--yes] [--collected-in FOLDER | --discard-record]\n"
        "       exam-disk --help | --version\n"),
     false},
    {N_("Looks after the exam disk of exam-login. Drive A: is the folder named by the\n"
        "environment variable EXAM_LOGIN_DRIVE_A, else the disk mounted at /media/floppy0.\n"),
     true},
    {N_("Commands:\n"), true},
    {N_("  status      Tell whether a disk is in drive A:, whether it carries a run tag\n"
        "              (A:\\RUN.TAG, with its attributes) and whether it holds a login record\n"
        "              (A:\\Source\\test20.nam), decoded, or why that record is not valid.\n"
        "              A run tag is shown but is no problem: a running exam-login keeps one.\n"),
     false},
    {N_("  read FOLDER|FILE...\n"
        "              Decode login record files, one line each: file, ticket number, name\n"
        "              and paper code, separated by tabs. Backslash, tab, line feed, carriage\n"
        "              return and other control characters are written as \\\\ \\t \\n \\r \\xNN.\n"
        "              A file that is not a valid record is reported on stderr with the\n"
        "              offset where it goes wrong; the other files are still read. Only\n"
        "              regular files up to 1 MiB are read. A FOLDER is a collection: its\n"
        "              *.nam files are read, in name order.\n"),
     false},
    {N_("    --json    One JSON object per line instead:\n"
        "              {\"file\":...,\"ticket\":...,\"name\":...,\"paper_code\":...}\n"),
     false},
    {N_("              Tab-separated and JSON lines are for programs and scripts; the\n"
        "              workbook of --xlsx is for people.\n"),
     false},
    {N_("    --xlsx OUT.xlsx\n"
        "              Write a workbook for the marking side instead: a sheet with a heading\n"
        "              row (ticket number, name, paper code, problem, file) and a row for\n"
        "              every file, sorted by ticket number, a file that does not decode last\n"
        "              with its problem in words. Every cell is text, so ticket numbers keep\n"
        "              their leading zeros. Each sheet prints landscape on A4, fitted to the\n"
        "              page width, with its heading row on every page. OUT.xlsx is replaced\n"
        "              only once the whole workbook is written, and only a workbook is\n"
        "              replaced: a name that does not end in .xlsx, a missing folder, a file\n"
        "              there that is not a workbook, and the roster or an input under any\n"
        "              name are refused (exit status 2) before anything is read.\n"),
     false},
    {N_("    --roster ROSTER\n"
        "              With --xlsx: check the records against a roster, a CSV or TSV file of\n"
        "              ticket number and name (UTF-8 or GBK), on a second sheet: candidates\n"
        "              on the roster without a record, records whose ticket number is not on\n"
        "              the roster, ticket numbers in more than one record, and names that\n"
        "              differ from the roster's, under the totals (on the roster, collected,\n"
        "              missing, not on the roster, names that differ). A roster line that\n"
        "              cannot be read stops the command with its line number; nothing is\n"
        "              written then.\n"),
     false},
    {N_("  collect FOLDER\n"
        "              Copy the login record of the disk in drive A: into the collection\n"
        "              FOLDER (made if missing) byte for byte, under a name of its own: the\n"
        "              ticket number, the stick's serial number and the first digits of the\n"
        "              record's SHA-256. The copy is on the disk before the line that says\n"
        "              it is collected. The same record again adds nothing; another record\n"
        "              with a ticket number already collected is kept beside it and\n"
        "              flagged; a record that does not decode is kept as evidence. A disk\n"
        "              with no record, an interrupted login or a run tag (the exam still\n"
        "              running) is reported and not collected. The collection is only its\n"
        "              files: collect can stop and go on at any time, and two collections\n"
        "              merge by copying the files of one folder into the other.\n"
        "    --each    Collect the sticks of a room one after another as they are plugged\n"
        "              in: each stick's file system labelled EXAMDISK is mounted read-only\n"
        "              where only exam-disk sees it (as root; else the desktop's mount is\n"
        "              used), collected and unmounted, and \"next stick\" is shown. A stick\n"
        "              pulled out while it is read is reported and nothing of it is kept.\n"
        "              Ctrl-D or Ctrl-C ends with the summary and, with --roster, the\n"
        "              candidates still missing.\n"
        "    --roster ROSTER\n"
        "              Count the collection against a roster (as read --roster reads it) and\n"
        "              flag records whose ticket number is not on it or whose name differs.\n"),
     false},
    {N_("  clear-tag   Remove a run tag left behind by an exam-login that did not end\n"
        "              normally (killed, machine failed). Do not use it while exam-login runs\n"
        "              on that disk.\n"),
     false},
    {N_("  check       Tell whether the disk in drive A: is ready for a candidate, one line\n"
        "              each: device and mount point, file system and label, the mount\n"
        "              options that matter (utf8, not iocharset=utf8, owned by the candidate,\n"
        "              read-write), free space, whether the file system is clean (its dirty\n"
        "              flag and fsck.fat -n, which need read access to the device, so run it\n"
        "              as root), any run tag or login record; then every problem with the\n"
        "              command that mends it. With nothing mounted, the stick labelled\n"
        "              EXAMDISK is checked as far as it can be without its mount.\n"
        "    --candidate USER\n"
        "              The candidate's account; else the uid= of drive A:'s line in\n"
        "              /etc/fstab, else the user running exam-disk (under sudo, the user\n"
        "              who ran sudo) unless that is root.\n"),
     false},
    {N_("    --each    Check a box of sticks, each as it is plugged in: one line with its\n"
        "              device, vendor, model and size, the result and the running count.\n"
        "              The file system labelled EXAMDISK is read from the device (label,\n"
        "              dirty flag, fsck.fat -n) and its run tag, login record and free\n"
        "              space through the desktop's mount or a read-only mount that only\n"
        "              exam-disk sees: run it as root. Disks there before it started are\n"
        "              not checked. Ctrl-D or Ctrl-C ends it with a summary. Needs udev\n"
        "              running.\n"),
     false},
    {N_("  prepare DEVICE\n"
        "              Erase a USB stick and make it an exam disk: one FAT file system\n"
        "              labelled EXAMDISK, on the whole device or on its one partition, as the\n"
        "              stick is laid out; then check it as check does. Refuses a device that\n"
        "              is mounted, not removable, a system disk, or holds more than one\n"
        "              partition. Shows the device's vendor, model and size and asks first.\n"
        "    --yes     Do not ask (for scripts).\n"),
     false},
    {N_("    --each    Prepare a box of sticks, each as it is plugged in: what it is, the\n"
        "              question (unless --yes), then the result in one line with the running\n"
        "              count. Disks there before it started are never touched. A stick the\n"
        "              desktop has mounted is refused: unmount it and plug it in again.\n"
        "              Ctrl-D or Ctrl-C ends it with a summary. Needs udev running.\n"),
     false},
    {N_("    --collected-in FOLDER\n"
        "              A stick that holds a login record is refused unless the collection\n"
        "              FOLDER (see collect) holds that record byte for byte: no record is\n"
        "              erased before it is collected.\n"
        "    --discard-record\n"
        "              Erase a stick's login record all the same, collected or not.\n"),
     false},
    {N_("Texts are shown in UTF-8. Nothing on the disk is changed except by clear-tag and\n"
        "prepare.\n"),
     true},
    {N_("Exit status:\n"
        "  0  status: a disk is there and any login record on it is valid;\n"
        "     read: every file decoded (and, with --roster, every candidate has one record\n"
        "     with the roster's name); clear-tag: no run tag is left;\n"
        "     check: the disk is ready for a candidate (--each: every stick was ready);\n"
        "     prepare: the stick is made and checked (--each: every stick was);\n"
        "     collect: the record is in the collection and nothing in it needs looking into\n"
        "  1  a problem was found: no disk, a login record that cannot be read or is not\n"
        "     valid, a file that did not decode, a roster finding, a roster or workbook\n"
        "     that could not be read or written, a run tag that could not be removed, a disk\n"
        "     that is not ready, a device refused or not made, a disk not collected, a\n"
        "     collected record to look into, a collection folder that cannot be written\n"
        "  2  bad usage\n"),
     true},
}};

}  // namespace

// Writes to the stream it is given and returns an exit status, so that a command can end with it
// in one step: ReadMain does so when help is asked for, before it looks at operands or at options
// that exclude each other. Wrong arguments go through BadUsage with the error stream instead.
int Usage(std::ostream& out) {
  // Table order is screen order; nothing is sorted or left out. The parts are taken by reference
  // because they are constants that are just read.
  for (const UsagePart& part : kUsage) {
    // The part before has already ended its line, so a single line feed here gives exactly one
    // empty line. For example, the paragraph on drive A: ends with a line feed, "Commands:" has
    // the flag set and adds another, and the status part after it has the flag clear and so stands
    // right below the heading.
    if (part.blank_line_before) out << '\n';
    // The translation is looked up here, at print time, with the whole part as one message, so its
    // line breaks and indentation come from the translation too. The result is streamed as it is
    // and does not pass through Fill, so placeholders such as %s would be printed literally.
    out << StaffText(part.text);
  }
  // Help that was asked for counts as success, so a script that runs a command with --help sees
  // the status for a good run and not the 2 that the text gives for bad usage.
  return kExitOk;
}

}  // namespace exam_disk
