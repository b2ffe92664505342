# Lays out the monitors of a headless GNOME session (mutter's virtual monitors) through
# mutter's display configuration on the session bus, as GNOME's display settings do, for
# process tests that need monitors side by side and a chosen primary.
#   python3 mutter_monitors.py X,Y[,primary] ...
# One argument per monitor, in the order of mutter's --virtual-monitor options: its
# top-left corner in the layout, and "primary" for the primary monitor. Each keeps its
# current mode and a scale of 1. The layout lasts for the session (not stored).
import sys

import dbus

NAME = "org.gnome.Mutter.DisplayConfig"
TEMPORARY = 1

bus = dbus.SessionBus()
config = dbus.Interface(bus.get_object(NAME, "/org/gnome/Mutter/DisplayConfig"), NAME)
serial, monitors, _, _ = config.GetCurrentState()
# Virtual monitors are named Meta-0, Meta-1, ... in the order they were asked for.
connectors = sorted(
    ((str(m[0][0]), next(str(mode[0]) for mode in m[1] if mode[6].get("is-current"))) for m in monitors),
    key=lambda c: int(c[0].rsplit("-", 1)[1]),
)
if len(connectors) != len(sys.argv) - 1:
    sys.exit(f"mutter has {len(connectors)} monitors, {len(sys.argv) - 1} places given")

logical = []
for (connector, mode), place in zip(connectors, sys.argv[1:]):
    x, y, *rest = place.split(",")
    logical.append(
        dbus.Struct(
            (
                dbus.Int32(int(x)),
                dbus.Int32(int(y)),
                dbus.Double(1.0),
                dbus.UInt32(0),  # not rotated
                dbus.Boolean(rest == ["primary"]),
                [dbus.Struct((connector, mode, dbus.Dictionary({}, signature="sv")), signature="ssa{sv}")],
            ),
            signature="iiduba(ssa{sv})",
        )
    )
config.ApplyMonitorsConfig(
    dbus.UInt32(serial),
    dbus.UInt32(TEMPORARY),
    dbus.Array(logical, signature="(iiduba(ssa{sv}))"),
    dbus.Dictionary({}, signature="sv"),
)
