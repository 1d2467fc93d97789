"""The window as a screen-reader user meets it: read and driven through the
accessibility bus alone (no pointer, no command ids): open a sound, play it,
hear the mode and the position from the status bar, stop, read the length,
set the playback volume and see the sound server's sink follow, and read
the level controls in their units. Nothing the toolkit warns about may
reach standard error meanwhile.

Run by CTest inside the private display and sound server:
    ScreenReaderTest.py PROGRAM
"""
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_session as a11y  # noqa: E402
from atspi_session import Atspi  # noqa: E402

PROGRAM = None
TIME = r"\d\d:\d\d\.\d"
TOOLKIT_WARNING = re.compile(r"(Gtk|GLib|GLib-GObject|Atk|Gdk|Pango)-(CRITICAL|WARNING)")


def write_tone(path, seconds, amplitude=8000):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(8000)
        w.writeframes(b"".join(struct.pack("<h", int(amplitude * math.sin(2 * math.pi * 440 * i / 8000)))
                               for i in range(int(8000 * seconds))))


def sink_volume_percent(sink):
    out = subprocess.run(["pactl", "get-sink-volume", sink], capture_output=True, text=True).stdout
    match = re.search(r"(\d+)%", out)
    return int(match.group(1)) if match else None


class NameChanges:
    """Every accessible-name change the bus reports, as (object, new name)."""

    def __init__(self):
        self.seen = []
        self.listener = Atspi.EventListener.new(self._on_event)
        self.listener.register("object:property-change:accessible-name")

    def _on_event(self, event):
        try:
            self.seen.append((event.source, event.source.get_name()))
        except Exception:
            pass

    def names_of(self, node):
        return [name for source, name in self.seen if source == node]

    def close(self):
        self.listener.deregister("object:property-change:accessible-name")


class ScreenReaderTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="pel-screen-reader-")
        cls.sound = os.path.join(cls.folder, "tone.wav")
        write_tone(cls.sound, 3.0)
        cls.bus = a11y.AccessibilityBus()
        cls.bus.start()
        cls.program = a11y.Program(PROGRAM, [cls.sound], cls.folder)
        cls.app = cls.program.find()
        if cls.app is None:
            fate = cls.program.fate()
            cls.tearDownClass()
            raise RuntimeError("the program did not appear on the accessibility bus (%s)" % fate)
        cls.frame = a11y.wait_for(lambda: a11y.find_one(cls.app, a11y.by_role_name("frame")))
        cls.status = a11y.wait_for(lambda: a11y.find_one(cls.frame, a11y.by_role_name("status bar")))
        # No window manager runs here: the pointer over the window gives it
        # the focus, as a click on its caption would (keys go there, and the
        # meters read live only in the active window).
        a11y.point_at(cls.status)

    @classmethod
    def tearDownClass(cls):
        cls.program.stop()
        cls.bus.stop()
        shutil.rmtree(cls.folder, ignore_errors=True)

    # What the status bar's panes read, left to right.
    def panes(self):
        return [a11y.name(pane) for pane in a11y.children(self.status)]

    def pane(self, index):
        return list(a11y.children(self.status))[index]

    def control(self, role_name, name):
        node = a11y.wait_for(lambda: a11y.find_one(self.frame, a11y.by_role_name(role_name, name)))
        self.assertIsNotNone(node, "%s %r" % (role_name, name))
        return node

    def press(self, button_name):
        button = self.control("push button", button_name)
        a11y.wait_for(lambda: button.get_state_set().contains(Atspi.StateType.ENABLED))
        self.assertTrue(button.do_action(0))

    def wait_for_pane(self, index, pattern, timeout=10):
        found = a11y.wait_for(lambda: re.fullmatch(pattern, a11y.name(self.pane(index))), timeout)
        self.assertTrue(found, "pane %d reads %r, not %r" % (index, a11y.name(self.pane(index)), pattern))

    def assertNoToolkitWarnings(self):
        warnings = [line for line in self.program.errors().splitlines() if TOOLKIT_WARNING.search(line)]
        self.assertEqual(warnings, [])

    def test_1_play_stop_and_read_the_status_bar(self):
        self.assertEqual(len(self.panes()), 5)
        self.wait_for_pane(1, "stopped")
        self.wait_for_pane(2, "00:00.0")
        self.wait_for_pane(3, "00:03.0")
        self.assertRegex(self.panes()[4], r"PCM, 8000 Hz 16 bit mono")

        changes = NameChanges()
        try:
            self.press("Play")
            self.wait_for_pane(1, "playing")
            # The change of mode is told as it happens, not found by asking.
            a11y.wait_for(lambda: "playing" in changes.names_of(self.pane(1)), 5)
            self.assertIn("playing", changes.names_of(self.pane(1)))
            self.wait_for_pane(2, "00:0[1-2]\\.0")
            position = self.control("slider", "Position")
            self.assertRegex(position.get_description(), "^%s of 00:03.0$" % TIME)
            self.press("Stop")
            self.wait_for_pane(1, "stopped")
        finally:
            changes.close()
        self.wait_for_pane(3, "00:03.0")
        self.assertRegex(self.pane(2).get_name(), TIME)
        self.assertEqual(position.get_description(), "%s of 00:03.0" % a11y.name(self.pane(2)))
        self.assertNoToolkitWarnings()

    def test_2_volume_in_percent_reaches_the_sound_server(self):
        for name in ("Playback volume", "Recording volume"):
            value = self.control("slider", name)
            self.assertEqual((value.get_minimum_value(), value.get_maximum_value()), (0.0, 100.0), name)
            self.assertEqual(value.get_description(), "percent", name)
        volume = self.control("slider", "Playback volume")
        for percent in (30, 75):
            self.assertTrue(volume.set_current_value(percent))
            reached = a11y.wait_for(lambda: abs((sink_volume_percent("pel_out") or -99) - percent) <= 1)
            self.assertTrue(reached, "the sink reads %s %%" % sink_volume_percent("pel_out"))
            self.assertEqual(volume.get_current_value(), percent)
        # A change made elsewhere is read back in percent too.
        subprocess.run(["pactl", "set-sink-volume", "pel_out", "50%"], check=True)
        self.assertTrue(a11y.wait_for(lambda: volume.get_current_value() == 50))
        self.assertNoToolkitWarnings()

    def test_3_meters_read_in_dbfs(self):
        for name in ("Playback level", "Recording level"):
            meter = self.control("level bar", name)
            self.assertRegex(meter.get_description(), r"^(-?\d+\.\d|below -50) dBFS$", name)
        self.press("Play")
        meter = self.control("level bar", "Playback level")
        # The tone peaks at 8000 of 32768: about -12 dBFS at the sink's 50 %
        # volume (-18 dB more on a cubic volume scale).
        heard = a11y.wait_for(lambda: re.match(r"^-\d+\.\d dBFS$", meter.get_description()), 5)
        self.press("Stop")
        self.assertTrue(heard, meter.get_description())
        self.assertNoToolkitWarnings()


    # Opening and answering every dialog with the keyboard alone.
    def open_dialog(self, menu_key, item_key):
        before = set(a11y.name(w) for w in a11y.children(self.app))
        a11y.key(ord(menu_key), a11y.ALT)
        a11y.key(ord(item_key))
        dialog = a11y.wait_for(lambda: next(
            (w for w in a11y.children(self.app) if a11y.name(w) not in before or a11y.role(w) != "frame"), None))
        self.assertIsNotNone(dialog, "Alt+%s, %s opened nothing" % (menu_key, item_key))
        # Keys go to it once it has the keyboard (a busy machine takes a while).
        self.assertTrue(a11y.wait_for(lambda: self.takes_keys(dialog)), "%s never became modal" % a11y.name(dialog))
        return dialog

    @staticmethod
    def takes_keys(window):
        """Shown and modal: from then on the keys go to it (no window
        manager runs here to give it the focus)."""
        states = window.get_state_set()
        if not (states.contains(Atspi.StateType.MODAL) and states.contains(Atspi.StateType.SHOWING)):
            return False
        a11y.pump(0.2)
        return True

    def assertDialogManners(self, dialog):
        """A dialog, every field labelled, every button with its own mnemonic,
        the cancelling button left of the affirmative one."""
        self.assertIn(a11y.role(dialog), ("dialog", "alert"), a11y.name(dialog))
        buttons = a11y.find_all(dialog, a11y.by_role_name("push button"))
        keys = [b.get_key_binding(0) for b in buttons]
        self.assertTrue(all(keys), list(zip(map(a11y.name, buttons), keys)))
        self.assertEqual(len(set(keys)), len(keys), keys)
        for field in a11y.find_all(dialog, lambda n: a11y.role(n) in ("combo box", "text", "spin button", "slider")):
            labels = [r.get_target(0) for r in field.get_relation_set()
                      if r.get_relation_type() == Atspi.RelationType.LABELLED_BY]
            self.assertTrue(labels and a11y.name(labels[0]).strip(), "%s %r has no label" % (a11y.role(field),
                                                                                             a11y.name(field)))
        names = {a11y.name(b): b.get_extents(Atspi.CoordType.SCREEN) for b in buttons}
        for cancel, affirmative in (("Cancel", "OK"), ("Close", "Normalize"), ("No", "Yes")):
            if cancel in names and affirmative in names:
                self.assertLess(names[cancel].x, names[affirmative].x, "%s right of %s" % (cancel, affirmative))

    def wait_closed(self, dialog, title=""):
        gone = a11y.wait_for(lambda: all(w != dialog for w in a11y.children(self.app)))
        self.assertTrue(gone, "%s still open" % title)

    def test_4_every_dialog_by_keyboard(self):
        position = self.control("slider", "Position")
        self.assertTrue(position.grab_focus())
        a11y.pump(0.3)
        cases = [
            # menu, item, the key that answers it
            ("h", "a", a11y.RETURN),   # Help > About
            ("h", "a", a11y.ESCAPE),
            ("t", "a", a11y.ESCAPE),   # Settings > Audio Source...
            ("t", "a", a11y.RETURN),
            ("f", "c", a11y.ESCAPE),   # File > Convert...
            ("f", "c", a11y.RETURN),   # Return on the format list presses OK
            ("s", "l", a11y.ESCAPE),   # Sound > Speech Level...
            ("s", "n", a11y.ESCAPE),   # Sound > Trim Silence...
        ]
        for menu_key, item_key, answer in cases:
            with self.subTest(menu=menu_key, item=item_key, answer=answer):
                dialog = self.open_dialog(menu_key, item_key)
                title = a11y.name(dialog)
                self.assertDialogManners(dialog)
                a11y.key(answer)
                self.wait_closed(dialog, title)
        # A level that is none: Return in the field presses Normalize, and the
        # message that follows is answered with Return too.
        dialog = self.open_dialog("s", "l")
        field = a11y.find_one(dialog, a11y.by_role_name("text"))
        self.assertTrue(field.set_text_contents("loud"))
        a11y.key(a11y.RETURN)
        self.wait_closed(dialog)
        message = a11y.wait_for(lambda: next((w for w in a11y.children(self.app) if a11y.role(w) == "alert"), None))
        self.assertIsNotNone(message)
        self.assertTrue(a11y.wait_for(lambda: self.takes_keys(message)))
        self.assertDialogManners(message)
        a11y.key(a11y.RETURN)
        self.wait_closed(message)
        self.assertNoToolkitWarnings()


    def focused(self):
        return a11y.find_one(self.frame, lambda n: n.get_state_set().contains(Atspi.StateType.FOCUSED))

    def test_5_keyboard_reaches_everything(self):
        # Tab follows the screen: the waveform, the slider below it, then the
        # recording column and the playback column.
        waveform = self.control("panel", "Waveform")
        self.assertTrue(waveform.grab_focus())
        a11y.pump(0.3)
        for expected in ("Position", "Recording volume", "Playback volume"):
            a11y.key(a11y.TAB)
            self.assertEqual(a11y.name(a11y.wait_for(self.focused)), expected)

        # The zoom keys work from the slider too, which would take + and -.
        position = self.control("slider", "Position")
        self.assertTrue(position.grab_focus())
        a11y.pump(0.3)
        scroll = a11y.find_one(waveform, a11y.by_role_name("scroll bar"))
        at = position.get_current_value()
        a11y.key(ord("+"))
        self.assertTrue(a11y.wait_for(lambda: scroll.get_maximum_value() > 0), "Zoom In did nothing")
        self.assertEqual(position.get_current_value(), at)
        a11y.key(ord("0"), a11y.CONTROL)
        self.assertTrue(a11y.wait_for(lambda: scroll.get_maximum_value() == 0), "Whole Sound did nothing")

        # F6 moves to the toolbar and back; its two Record buttons are told apart.
        a11y.key(a11y.F6)
        focus = a11y.wait_for(self.focused)
        self.assertEqual(a11y.role(focus), "push button")
        self.assertEqual(a11y.role(focus.get_parent().get_parent()), "tool bar")
        a11y.key(a11y.F6)
        self.assertEqual(a11y.name(a11y.wait_for(self.focused)), "Position")
        bar = a11y.find_one(self.frame, a11y.by_role_name("tool bar"))
        names = [a11y.name(b) for b in a11y.find_all(bar, a11y.by_role_name("push button"))]
        self.assertEqual(len(names), len(set(names)), names)

        # F10 opens the menu bar's first menu, Escape closes it.
        a11y.key(a11y.F10)
        menu = a11y.find_one(self.frame, a11y.by_role_name("menu", "File"))
        self.assertTrue(a11y.wait_for(lambda: menu.get_state_set().contains(Atspi.StateType.SELECTED)
                                      or menu.get_state_set().contains(Atspi.StateType.FOCUSED)))
        a11y.key(a11y.ESCAPE)
        a11y.key(a11y.ESCAPE)
        self.assertNoToolkitWarnings()


    def read_everything(self):
        """Every object of the window asked what a screen reader asks."""
        count = 0
        for window in a11y.children(self.app):
            for node, _ in a11y.walk(window):
                count += 1
                node.get_name(), node.get_description(), node.get_role_name(), node.get_state_set()
                node.get_relation_set(), node.get_attributes(), node.get_index_in_parent()
                interfaces = node.get_interfaces()
                if "Component" in interfaces:
                    node.get_extents(Atspi.CoordType.SCREEN)
                if "Value" in interfaces:
                    node.get_current_value(), node.get_minimum_value(), node.get_maximum_value()
                if "Text" in interfaces:
                    node.get_text(0, -1), node.get_caret_offset()
                if "Action" in interfaces:
                    [node.get_action_name(i) for i in range(node.get_n_actions())]
        return count

    def test_6_reading_everything_in_every_state_warns_of_nothing(self):
        # A screen reader listens to every change meanwhile: only then does
        # the toolkit's bridge tell of them.
        heard = []
        listener = Atspi.EventListener.new(lambda event: heard.append(event.type))
        for kind in ("object:", "window:", "focus:"):
            listener.register(kind)
        self.addCleanup(lambda: [listener.deregister(kind) for kind in ("object:", "window:", "focus:")])
        position = self.control("slider", "Position")
        self.assertTrue(position.grab_focus())
        a11y.pump(0.3)
        self.assertGreater(self.read_everything(), 30)
        self.press("Play")
        self.wait_for_pane(1, "playing")
        self.read_everything()
        self.press("Pause")
        self.wait_for_pane(1, "paused")
        self.read_everything()
        self.press("Stop")
        self.wait_for_pane(1, "stopped")
        # Sound > Record, from the keyboard: it runs until Stop.
        a11y.key(ord("s"), a11y.ALT)
        a11y.key(ord("r"))
        self.wait_for_pane(1, "recording")
        self.read_everything()
        a11y.pump(0.5)
        self.read_everything()
        self.press("Stop")
        self.wait_for_pane(1, "stopped")
        self.read_everything()
        self.assertGreater(len(heard), 0)
        self.assertNoToolkitWarnings()

    def test_9_a_menu_item_activated_through_the_bus_leaves_its_dialog_readable(self):
        about = a11y.find_one(self.frame, lambda n: a11y.role(n) == "menu item" and
                              a11y.name(n) == "About the Pelorand...")
        self.assertTrue(about.do_action(0))
        dialog = a11y.wait_for(lambda: next((w for w in a11y.children(self.app) if a11y.role(w) == "dialog"), None))
        self.assertIsNotNone(dialog)
        self.assertTrue(a11y.wait_for(lambda: a11y.find_one(dialog, a11y.by_role_name("push button", "OK"))))
        a11y.key(a11y.RETURN)
        self.wait_closed(dialog, "About")


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
