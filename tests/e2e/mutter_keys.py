# Key presses through GNOME's compositor (mutter's remote-desktop session on the session
# bus), for process tests on a GNOME Wayland session: keys sent to XWayland (xdotool)
# reach X clients only, never the compositor's own bindings such as Alt+F4.
#   python3 mutter_keys.py FIFO
# Prints "ready" once the session has started, then reads lines "KEYSYM down|up" (KEYSYM
# in hex, e.g. 0xffe9 for Alt_L) from FIFO and prints "sent KEYSYM STATE" for each. The
# session lasts as long as this process.
import sys

import dbus

NAME = "org.gnome.Mutter.RemoteDesktop"

bus = dbus.SessionBus()
desktop = dbus.Interface(bus.get_object(NAME, "/org/gnome/Mutter/RemoteDesktop"), NAME)
session = dbus.Interface(bus.get_object(NAME, desktop.CreateSession()), NAME + ".Session")
session.Start()
print("ready", flush=True)
with open(sys.argv[1]) as commands:
    for line in commands:
        keysym, state = line.split()
        session.NotifyKeyboardKeysym(dbus.UInt32(int(keysym, 16)), state == "down")
        print("sent", keysym, state, flush=True)
