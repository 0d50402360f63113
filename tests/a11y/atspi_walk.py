#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Walks the real vellu window from outside, as a screen reader does: Xvfb (a display of
its own through -displayfd), a private D-Bus session with the AT-SPI bus, the program with
Qt's bridge switched on, and pyatspi reading the tree. Fails on any control a person can
reach that has no usable name; exits 77 (skipped) only when the bridge cannot start.

usage: atspi_walk.py VELLU_EXECUTABLE   (run inside dbus-run-session)
"""
import os
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77


def skip(reason):
    print("SKIPPED: " + reason)
    sys.exit(SKIP)


try:
    import pyatspi
except ImportError as error:
    skip("pyatspi is not installed (python3-pyatspi): %s" % error)

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_SLIDER, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM,
    pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_TOOL_BAR, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE,
    pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE, pyatspi.ROLE_COLUMN_HEADER, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_MENU, pyatspi.ROLE_TEXT,
}


def useless(name):
    text = (name or "").strip()
    if not text or "\t" in text or text.isdigit():
        return True
    return not any(c.isalpha() for c in text)


def name_of(node):
    name = node.name
    if not useless(name) and node.getRole() != pyatspi.ROLE_COMBO_BOX:
        return name
    # A combo box is named by the label it is labelled by (Qt gives it its value).
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for i in range(relation.getNTargets()):
                label = relation.getTarget(i).name.replace("&", "")
                if not useless(label):
                    return label
    return "" if node.getRole() == pyatspi.ROLE_COMBO_BOX else name


def walk(node, path, problems, depth=0, in_menus=False):
    if node is None or depth > 40:
        return
    try:
        states = node.getState()
        role = node.getRole()
    except Exception:
        return
    # A closed menu is not showing, yet its items are what a person opens it for.
    in_menus = in_menus or role == pyatspi.ROLE_MENU_BAR
    if not states.contains(pyatspi.STATE_SHOWING) and not in_menus:
        return
    name = name_of(node)
    here = "%s/%s:%s" % (path, node.getRoleName(), name)
    if role in INTERACTIVE and useless(name):
        problems.append(here)
    if role in (pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE):
        return  # the rows are the user's own data
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), here, problems, depth + 1, in_menus)


def same_named(app):
    """Controls a screen reader announces alike, by role and name: the hidden ones too (a
    pane that swaps two controls in one place shows either), menu items under their menu."""
    seen = {}

    def collect(node, menu, depth):
        if node is None or depth > 40:
            return
        try:
            role = node.getRole()
        except Exception:
            return
        name = name_of(node)
        if role in INTERACTIVE and not useless(name):
            key = "%s%s:%s" % (menu, node.getRoleName(), name)
            seen[key] = seen.get(key, 0) + 1
        if role in (pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST,
                    pyatspi.ROLE_TABLE):
            return
        inside = menu + name + "/" if role == pyatspi.ROLE_MENU else menu
        for i in range(node.childCount):
            collect(node.getChildAtIndex(i), inside, depth + 1)

    for i in range(app.childCount):
        seen.clear()
        collect(app.getChildAtIndex(i), "", 0)
        twice = ["%s named alike %d times" % (key, n) for key, n in sorted(seen.items())
                 if n > 1]
        if twice:
            return twice
    return []


def start_xvfb():
    """Xvfb on a display it picks itself; another run starting at the same moment may win
    the same number, so a server that does not live on is started again."""
    for _ in range(5):
        read_end, write_end = os.pipe()
        # Not installed: the Popen below raises, which fails the check loudly.
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                 "1024x768x24", "-nolisten", "tcp"], pass_fds=(write_end,),
                                stderr=subprocess.DEVNULL)
        os.close(write_end)
        display = os.read(read_end, 64).decode().strip()
        os.close(read_end)
        time.sleep(0.5)
        if display and xvfb.poll() is None and os.path.exists("/tmp/.X11-unix/X" + display):
            return xvfb, display
        xvfb.kill()
        xvfb.wait()
    return None, ""


def write_settings(config):
    folder = os.path.join(config, "vellu")
    os.makedirs(folder)
    db = sqlite3.connect(os.path.join(folder, "registry.db"))
    db.execute("CREATE TABLE value (key TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL "
               "COLLATE NOCASE, type INTEGER NOT NULL, data BLOB NOT NULL, "
               "PRIMARY KEY (key, name))")
    db.execute("INSERT INTO value VALUES (?, ?, ?, ?)",
               ("HKEY_CURRENT_USER\\Software\\Quorvanx\\Vellu", "PassTimeOut", 4,
                struct.pack("<I", 5)))
    db.commit()
    db.close()


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    if "DBUS_SESSION_BUS_ADDRESS" not in os.environ:
        skip("no D-Bus session (run inside dbus-run-session)")
    if not os.access(LAUNCHER, os.X_OK):
        skip("the AT-SPI bus launcher is not installed (at-spi2-core)")
    work = tempfile.mkdtemp(prefix="vellu-atspi-")
    xvfb, display = start_xvfb()
    if xvfb is None:
        print("FAILED: Xvfb did not start")
        return 1
    processes = [xvfb]
    try:
        env = dict(os.environ)
        env["DISPLAY"] = ":" + display
        processes.append(subprocess.Popen([LAUNCHER, "--launch-immediately"], env=env,
                                          stderr=subprocess.DEVNULL))
        time.sleep(1)
        if processes[-1].poll() is not None:
            skip("the AT-SPI bus did not start")
        for name in ("config", "data", "runtime", "root"):
            os.makedirs(os.path.join(work, name), exist_ok=True)
        os.chmod(os.path.join(work, "runtime"), 0o700)
        write_settings(os.path.join(work, "config"))
        with open(os.path.join(work, "root", "plan.txt"), "wb") as note:
            note.write(b"plan\r\nsteps\r\n")
        env.update({
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "XDG_CONFIG_HOME": os.path.join(work, "config"),
            "XDG_DATA_HOME": os.path.join(work, "data"),
            "XDG_RUNTIME_DIR": os.path.join(work, "runtime"),
            "HOME": work,
        })
        vellu = subprocess.Popen([sys.argv[1], "-root=" + os.path.join(work, "root")], env=env)
        processes.append(vellu)
        os.environ["DISPLAY"] = env["DISPLAY"]
        app = None
        deadline = time.time() + 30
        while time.time() < deadline and app is None:
            if vellu.poll() is not None:
                print("FAILED: vellu ended with %d before its window was seen" % vellu.returncode)
                return 1
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                child = desktop.getChildAtIndex(i)
                if child is not None and child.name and "vellu" in child.name.lower():
                    app = child
            if app is None:
                time.sleep(0.5)
        if app is None:
            print("FAILED: the window never appeared on the AT-SPI bus")
            return 1
        # Let the window finish its layout before reading it.
        time.sleep(2)
        problems = []
        walk(app, "", problems)
        controls = []

        def count(node, depth=0):
            if node is None or depth > 40:
                return
            if node.getRole() in INTERACTIVE:
                controls.append("%s: %s" % (node.getRoleName(), name_of(node)))
            for i in range(node.childCount):
                count(node.getChildAtIndex(i), depth + 1)

        count(app)
        for line in controls:
            print("control  " + line)
        problems += same_named(app)
        if problems:
            print("FAILED: %d controls without a usable or distinct name:" % len(problems))
            for problem in problems:
                print("  " + problem)
            return 1
        print("OK: %d controls, every one named" % len(controls))
        return 0
    finally:
        for process in reversed(processes):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    sys.exit(main())
