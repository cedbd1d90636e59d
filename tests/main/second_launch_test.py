"""The real program on a private display (Xvfb, or Weston with
KESTU_E2E_DISPLAY_SERVER=wayland) with a private session bus: the host's own
commands from the start page, close-to-tray and a second launch, all checked
from outside the process (the X server, or the program's Wayland requests)."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402


class SecondLaunch(harness.ProgramTest):
    window_manager = True

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.window = harness.wait_until(lambda: cls.desk.shown_windows("Kestu"),
                                        what="the window shown")[0]

    def call(self, cmd, args=None):
        answer = harness.invoke(self.session, cmd, args)
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def test_a_platform(self):
        self.assertEqual(self.call("app_platform", {"extra": 1}), "linux-x86_64")

    def test_b_autostart_entry(self):
        entry = os.path.join(self.desk.env["XDG_CONFIG_HOME"], "autostart", "Kestu.desktop")
        self.assertFalse(self.call("get_autostart"))
        self.assertIsNone(self.call("set_autostart", {"on": True}))
        self.assertIsNone(self.call("set_autostart", {"on": True}))
        with open(entry) as f:
            text = f.read()
        self.assertIn('Exec="', text)
        self.assertIn('" --oculto\n', text)
        self.assertTrue(self.call("get_autostart"))
        self.assertIsNone(self.call("set_autostart", {"on": False}))
        self.assertFalse(os.path.exists(entry))
        answer = harness.invoke(self.session, "set_autostart", {"on": 1})
        self.assertFalse(answer["ok"])
        self.assertIn("invalid args `on` for command `set_autostart`", str(answer["error"]))

    def test_c_close_hides_then_second_launch_brings_it_back(self):
        self.assertEqual(self.desk.shown_windows("Kestu"), [self.window])
        closed = harness.invoke(self.session, "plugin:window|close")
        self.assertTrue(closed["ok"], closed)
        harness.wait_until(lambda: not self.desk.shown_windows("Kestu"),
                           what="the closed window to be hidden")
        # Still running: it answers.
        self.assertEqual(self.call("app_platform"), "linux-x86_64")

        second = subprocess.run([self.binary, "--oculto"], env=self.desk.env,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(second.returncode, 0, second.stderr)
        shown = harness.wait_until(lambda: self.desk.shown_windows("Kestu"),
                                   what="the window to come back after a second launch")
        # The second launch made no window of its own: on X11 the one shown is
        # the first one's; on Wayland (where showing again makes a new
        # top-level) the second process asked for none.
        if self.desk.wayland:
            self.assertEqual(len(shown), 1)
            self.assertEqual(self.desk.shown_windows("Kestu", log=second.stderr), [])
            self.assertIn("wl_display", second.stderr, "the second launch's Wayland log")
        else:
            self.assertEqual(shown, [self.window])


if __name__ == "__main__":
    unittest.main()
