#!/usr/bin/python3
# What a screen reader finds in exam-login over a real AT-SPI bus: walks the program's
# accessibility tree with pyatspi (Debian's python3-pyatspi) and drives the program with
# real keys from xdotool, following the focus events a screen reader follows.
#   atspi_check.py CASE [READ_ONLY_MOUNT]
# CASE:
#   welcome  the welcome window is a frame named by its caption; its buttons are named;
#            Tab visits them, and in the notice view the notice text box, named and with
#            the notice as its text; every action works from the keyboard
#   dialog   the login dialog is a dialog; each field is named by its label, labelled by
#            it, and the label is the field's label; Tab visits the fields and the button
#   boxes    the message box and the error box are alerts named by the application title,
#            their text the box's text, their OK button focused; Enter dismisses them
# exam-login runs already, its welcome window focused; the program is left at the welcome
# window with the dialog closed. Every wait is for a condition, within 10 s.
import subprocess
import sys
import time

import pyatspi
from gi.repository import Atspi, GLib

CASE = sys.argv[1]
WAIT = 10

TITLE = "上机考试"
WELCOME = "等级考试"
DIALOG = "考生登录"
LOGIN_BUTTON = "登 录"
NOTICE_BUTTON = "考试须知"
NOTICE_BOX = "考试须知"
CONFIRM = "确  认"
FIELDS = ["输入准考证号", "请再输入一次", "输入您的姓名", "输入试卷代号"]
NOTICE_LINE = " 1. 考试时间规定为70分钟；"
TICKET_LENGTH = "准考证位数不对！重新输入！"


def fail(message):
    print(f"FAIL: {CASE}: {message}", file=sys.stderr)
    sys.exit(1)


# Focus events as a screen reader receives them, in order: (role, name) of each object
# that gained the focus.
focus_events = []


def on_focus(event):
    if event.detail1:
        focus_events.append((event.source.getRole(), event.source.name))


pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
context = GLib.MainContext.default()


def pump():
    while context.pending():
        context.iteration(False)


def wait_until(what, condition):
    deadline = time.monotonic() + WAIT
    while True:
        pump()
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            fail(f"{what} not within {WAIT} s")
        time.sleep(0.02)


def role_name(role):
    return Atspi.role_get_name(role)


def describe(accessible):
    return f"{accessible.getRoleName()} {accessible.name!r}"


def program():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "exam-login":
            return app
    return None


def showing(accessible):
    return accessible.getState().contains(pyatspi.STATE_SHOWING)


def window(role, name):
    """The program's showing top-level window of that role and name, waited for."""

    def find():
        app = program()
        if app is None:
            return None
        for i in range(app.childCount):
            child = app.getChildAtIndex(i)
            if child is not None and child.name == name and showing(child):
                return child
        return None

    found = wait_until(f"a window named {name!r}", find)
    if found.getRole() != role:
        fail(f"window {name!r} is a {found.getRoleName()}, not a {role_name(role)}")
    return found


def no_window(name):
    def gone():
        app = program()
        return app is None or not any(
            (c := app.getChildAtIndex(i)) is not None and c.name == name and showing(c)
            for i in range(app.childCount)
        )

    wait_until(f"window {name!r} gone", gone)


def descendants(accessible):
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def child(parent, role, name):
    for accessible in descendants(parent):
        if accessible.getRole() == role and accessible.name == name:
            return accessible
    fail(f"{describe(parent)} has no {role_name(role)} named {name!r}; it has: "
         + ", ".join(describe(a) for a in descendants(parent)))


def text_of(accessible):
    text = accessible.queryText()
    return text.getText(0, text.characterCount)


def related(accessible, relation):
    for rel in accessible.getRelationSet():
        if rel.getRelationType() == relation:
            return [rel.getTarget(i) for i in range(rel.getNTargets())]
    return []


def keys(*names):
    subprocess.run(["xdotool", "key", "--clearmodifiers", "--delay", "40", *names], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--clearmodifiers", "--delay", "40", text], check=True)


def expect_focus(role, name):
    """The next focus events end on this control, and it says it has the focus."""
    wait_until(f"the focus on {role_name(role)} {name!r} (focus events so far: "
               f"{[(role_name(r), n) for r, n in focus_events]})",
               lambda: focus_events and focus_events[-1] == (role, name))
    focus_events.clear()


def focused_in(window_accessible):
    for accessible in descendants(window_accessible):
        if accessible.getState().contains(pyatspi.STATE_FOCUSED):
            return accessible
    return None


def check_welcome():
    welcome = window(pyatspi.ROLE_FRAME, WELCOME)
    login = child(welcome, pyatspi.ROLE_PUSH_BUTTON, LOGIN_BUTTON)
    child(welcome, pyatspi.ROLE_PUSH_BUTTON, NOTICE_BUTTON)
    wait_until("Login focused at the start", lambda: focused_in(welcome) == login)
    keys("Tab")
    expect_focus(pyatspi.ROLE_PUSH_BUTTON, NOTICE_BUTTON)
    keys("Tab")
    expect_focus(pyatspi.ROLE_PUSH_BUTTON, LOGIN_BUTTON)
    # The notice from the keyboard: Tab to its button, space presses it; the focus goes
    # to Login, and Tab from there reaches the notice text, named, and Login again.
    keys("Tab")
    expect_focus(pyatspi.ROLE_PUSH_BUTTON, NOTICE_BUTTON)
    keys("space")
    expect_focus(pyatspi.ROLE_PUSH_BUTTON, LOGIN_BUTTON)
    keys("Tab")
    expect_focus(pyatspi.ROLE_TEXT, NOTICE_BOX)
    notice = child(welcome, pyatspi.ROLE_TEXT, NOTICE_BOX)
    if NOTICE_LINE not in text_of(notice):
        fail(f"the notice box's text lacks {NOTICE_LINE!r}: {text_of(notice)[:80]!r}")
    keys("Tab")
    expect_focus(pyatspi.ROLE_PUSH_BUTTON, LOGIN_BUTTON)
    # Login from the keyboard opens the dialog; Alt+F4 closes it again.
    keys("Return")
    window(pyatspi.ROLE_DIALOG, DIALOG)
    expect_focus(pyatspi.ROLE_TEXT, FIELDS[0])
    keys("alt+F4")
    no_window(DIALOG)


def open_dialog():
    window(pyatspi.ROLE_FRAME, WELCOME)
    keys("Return")
    dialog = window(pyatspi.ROLE_DIALOG, DIALOG)
    expect_focus(pyatspi.ROLE_TEXT, FIELDS[0])
    return dialog


def check_dialog():
    dialog = open_dialog()
    for caption in FIELDS:
        label = child(dialog, pyatspi.ROLE_LABEL, caption)
        field = child(dialog, pyatspi.ROLE_TEXT, caption)
        if [describe(a) for a in related(field, pyatspi.RELATION_LABELLED_BY)] != [describe(label)]:
            fail(f"field {caption!r} is labelled by "
                 f"{[describe(a) for a in related(field, pyatspi.RELATION_LABELLED_BY)]}")
        if [describe(a) for a in related(label, pyatspi.RELATION_LABEL_FOR)] != [describe(field)]:
            fail(f"label {caption!r} is the label of "
                 f"{[describe(a) for a in related(label, pyatspi.RELATION_LABEL_FOR)]}")
        if not field.getState().contains(pyatspi.STATE_EDITABLE):
            fail(f"field {caption!r} is not editable")
    child(dialog, pyatspi.ROLE_PUSH_BUTTON, CONFIRM)
    # Tab through the dialog with entries each field lets go of.
    for text, following in zip(["1234567890", "1234567890", "li", "vb1"],
                               [(pyatspi.ROLE_TEXT, name) for name in FIELDS[1:]]
                               + [(pyatspi.ROLE_PUSH_BUTTON, CONFIRM)]):
        type_text(text)
        keys("Tab")
        expect_focus(*following)
    keys("Tab")
    expect_focus(pyatspi.ROLE_TEXT, FIELDS[0])
    typed = [text_of(child(dialog, pyatspi.ROLE_TEXT, name)) for name in FIELDS]
    if typed != ["1234567890", "1234567890", "LI", "VB1"]:
        fail(f"the fields read {typed}")
    keys("alt+F4")
    no_window(DIALOG)


def check_alert(text):
    """The box showing now: an alert with its text; Enter dismisses it."""
    box = window(pyatspi.ROLE_ALERT, TITLE)
    texts = [a.name for a in descendants(box) if a.getRole() == pyatspi.ROLE_LABEL]
    if text not in texts and box.description != text:
        fail(f"the alert does not read {text!r}: labels {texts}, description {box.description!r}")
    expect_focus(pyatspi.ROLE_PUSH_BUTTON, "OK")
    keys("Return")
    no_window(TITLE)


def check_boxes(read_only_mount):
    open_dialog()
    keys("Return")  # Edit1 is empty
    check_alert(TICKET_LENGTH)
    expect_focus(pyatspi.ROLE_TEXT, FIELDS[0])
    for text in ["1234567890", "1234567890", "li", "vb1"]:
        type_text(text)
        keys("Return")
    expect_focus(pyatspi.ROLE_PUSH_BUTTON, CONFIRM)
    subprocess.run(["mount", "-o", "remount,ro", read_only_mount], check=True)
    keys("Return")
    check_alert("I/O error 19.")
    expect_focus(pyatspi.ROLE_PUSH_BUTTON, CONFIRM)
    keys("alt+F4")
    no_window(DIALOG)


wait_until("exam-login on the accessibility bus", program)
if CASE == "welcome":
    check_welcome()
elif CASE == "dialog":
    check_dialog()
elif CASE == "boxes":
    check_boxes(sys.argv[2])
else:
    fail("unknown case")
print(f"PASS: {CASE}")
