"""The real program under Xvfb with a private session bus: the host's own
commands from the start page, close-to-tray and a second launch, all checked
from outside the process."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402


def map_state(desk, xid):
    for line in desk.run(["xwininfo", "-id", xid], check=True).splitlines():
        if "Map State:" in line:
            return line.split(":", 1)[1].strip()
    return None


class SecondLaunch(harness.ProgramTest):
    window_manager = True

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.xid = cls.desk.find_window("Kestu")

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
        self.assertEqual(map_state(self.desk, self.xid), "IsViewable")
        closed = harness.invoke(self.session, "plugin:window|close")
        self.assertTrue(closed["ok"], closed)
        harness.wait_until(lambda: map_state(self.desk, self.xid) != "IsViewable",
                           what="the closed window to be hidden")
        # Still running: it answers.
        self.assertEqual(self.call("app_platform"), "linux-x86_64")

        second = subprocess.run([self.binary, "--oculto"], env=self.desk.env,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(second.returncode, 0, second.stderr)
        harness.wait_until(lambda: map_state(self.desk, self.xid) == "IsViewable",
                           what="the window to come back after a second launch")
        # The second launch made no window of its own.
        visible = self.desk.run(["xdotool", "search", "--onlyvisible", "--name", "^Kestu$"]).split()
        self.assertEqual(visible, [self.xid])


if __name__ == "__main__":
    unittest.main()
