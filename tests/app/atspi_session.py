"""The window program read and driven the way a screen reader does: through
the accessibility bus (AT-SPI) alone.

A private D-Bus session bus and an accessibility bus of its own are started
for the test and stopped by process id; the program runs with the toolkit's
accessibility bridge switched on (NO_AT_BRIDGE unset).
"""
import os
import shutil
import signal
import subprocess
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def wait_for(condition, timeout=10.0, step=0.05):
    """condition() until it gives something true; that value, or None."""
    end = time.monotonic() + timeout
    while True:
        try:
            value = condition()
        except Exception:  # the tree changes under the reader
            value = None
        if value:
            return value
        if time.monotonic() > end:
            return None
        pump(step)


def pump(seconds=0.0):
    """Lets the bus's signals in (the reader's caches follow them)."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(min(0.01, max(0.0, end - time.monotonic())))


def stop(process, timeout=5.0):
    """Ends a process this session started (and its own children)."""
    if process is None or process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


class AccessibilityBus:
    """A session bus and an accessibility bus, for this process and its children."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="pel-a11y-")
        self.dbus = None
        self.launcher = None

    def start(self):
        self.dbus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1", "--nopidfile"],
            stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True, text=True)
        address = self.dbus.stdout.readline().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        os.environ.pop("NO_AT_BRIDGE", None)
        os.environ.pop("GTK_A11Y", None)
        os.environ["AT_SPI_CLIENT"] = "0"
        self.launcher = subprocess.Popen(
            [BUS_LAUNCHER, "--launch-immediately", "--a11y=1"], stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        # Asked without starting it: the bus would start a launcher of its own.
        ready = wait_for(lambda: "boolean true" in subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"], capture_output=True, text=True).stdout)
        if not ready:
            raise RuntimeError("the accessibility bus did not start")
        # The registry, which lists the programs, is started by the
        # accessibility bus when it is first asked; a program whose bridge
        # asks before it answers (a busy machine) may never be listed. Ask
        # it first, and go on once it answers.
        reply = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                                "/org/a11y/bus", "org.a11y.Bus.GetAddress"], capture_output=True, text=True)
        address = reply.stdout.strip()
        if reply.returncode != 0 or not address:
            raise RuntimeError("the accessibility bus has no address: " + reply.stderr.strip())
        registry = wait_for(lambda: subprocess.run(
            ["dbus-send", "--bus=" + address, "--print-reply", "--reply-timeout=5000",
             "--dest=org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
             "org.freedesktop.DBus.Peer.Ping"], capture_output=True).returncode == 0, timeout=30.0)
        if not registry:
            raise RuntimeError("the accessibility registry did not answer")
        Atspi.init()

    def stop(self):
        stop(self.launcher)
        stop(self.dbus)
        shutil.rmtree(self.folder, ignore_errors=True)


class Program:
    """The window program with its standard error kept in a file."""

    def __init__(self, executable, arguments, folder):
        self.log_path = os.path.join(folder, "stderr.txt")
        self.log = open(self.log_path, "w")
        # Settings and unsaved work of its own, left nowhere else.
        environment = dict(os.environ)
        for name, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                          ("XDG_STATE_HOME", "state"), ("XDG_CACHE_HOME", "cache")):
            environment[name] = os.path.join(folder, sub)
            os.makedirs(environment[name], exist_ok=True)
        self.process = subprocess.Popen([executable] + arguments, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=self.log, env=environment,
                                        start_new_session=True)
        self.application = None

    def find(self, timeout=60.0):
        def look():
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                if app is None:
                    continue
                try:
                    if app.get_process_id() == self.process.pid:
                        return app
                except Exception:
                    continue
            return None
        self.application = wait_for(look, timeout)
        return self.application

    def fate(self):
        """What became of the program, for a message: running, or its exit status and standard error."""
        code = self.process.poll()
        state = "still running" if code is None else "ended with status %d" % code
        return "%s; its standard error: %r" % (state, self.errors()[-2000:])

    def errors(self):
        self.log.flush()
        with open(self.log_path) as f:
            return f.read()

    def stop(self):
        stop(self.process)
        self.log.close()


def point_at(node):
    """The pointer to the middle of the node on the screen."""
    box = node.get_extents(Atspi.CoordType.SCREEN)
    Atspi.generate_mouse_event(box.x + box.width // 2, box.y + box.height // 2, "abs")
    pump(0.3)


# Modifier masks of X11, and keys by their symbols.
SHIFT, CONTROL, ALT = 1, 4, 8
RETURN, ESCAPE, TAB, F6, F10 = 0xFF0D, 0xFF1B, 0xFF09, 0xFFC3, 0xFFC7


def key(keysym, modifiers=0, settle=0.3):
    """One key typed as the keyboard would, with modifiers held."""
    if modifiers:
        Atspi.generate_keyboard_event(modifiers, None, Atspi.KeySynthType.LOCKMODIFIERS)
    Atspi.generate_keyboard_event(keysym, None, Atspi.KeySynthType.SYM)
    if modifiers:
        Atspi.generate_keyboard_event(modifiers, None, Atspi.KeySynthType.UNLOCKMODIFIERS)
    pump(settle)


def role(node):
    return node.get_role_name()


def name(node):
    return node.get_name() or ""


def children(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield child


def walk(node, depth=0):
    yield node, depth
    for child in children(node):
        yield from walk(child, depth + 1)


def find_all(root, predicate):
    return [node for node, _ in walk(root) if predicate(node)]


def find_one(root, predicate):
    for node, _ in walk(root):
        if predicate(node):
            return node
    return None


def by_role_name(role_name, node_name=None):
    return lambda n: role(n) == role_name and (node_name is None or name(n) == node_name)


def dump(root):
    lines = []
    for node, depth in walk(root):
        extra = ""
        if node.is_value():
            extra = " value=%s [%s..%s]" % (node.get_current_value(), node.get_minimum_value(),
                                           node.get_maximum_value())
        lines.append("%s%s %r desc=%r%s" % ("  " * depth, role(node), name(node),
                                            node.get_description(), extra))
    return "\n".join(lines)
