"""The real program on a Linux desktop, seen from outside the process: its
name where tools look for it, the attention request of a rising unread count
under a window manager, and a start without a session bus."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402


def window_pid(desk, xid):
    out = desk.xprop(xid, "_NET_WM_PID")
    match = re.search(r"= (\d+)", out)
    if not match:
        raise RuntimeError(f"no _NET_WM_PID on {xid}: {out!r}")
    return int(match.group(1))


def thread_names(pid):
    names = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                names[int(tid)] = f.read().strip()
        except FileNotFoundError:
            pass  # the thread ended meanwhile
    return names


class DrivenProgram(harness.ProgramTest):
    window_manager = True

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.xid = cls.desk.find_window("Kestu")
        cls.pid = window_pid(cls.desk, cls.xid)

    def call(self, cmd, args=None):
        answer = harness.invoke(self.session, cmd, args)
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def focused(self):
        """Whether the program itself counts its window as focused."""
        focused = self.call("plugin:window|is_focused")
        self.assertIn(focused, (True, False))
        return focused


class ProcessName(DrivenProgram):
    def test_the_process_keeps_its_name(self):
        with open(f"/proc/{self.pid}/comm") as f:
            self.assertEqual(f.read().strip(), "kestu")
        found = subprocess.run(["pgrep", "-x", "kestu"], capture_output=True, text=True)
        self.assertIn(str(self.pid), found.stdout.split())

    def test_no_thread_is_named_main(self):
        # Started after the main thread: the tray's, the blink loop, GLib's
        # and WebKit's, which take their name from it unless they set one.
        names = thread_names(self.pid)
        self.assertGreater(len(names), 1, names)
        self.assertEqual(names[self.pid], "kestu")
        self.assertIn("tray-blink", names.values())
        self.assertNotIn("main", names.values(), names)


class Attention(DrivenProgram):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        harness.require_tools("xmessage")
        cls.desk._spawn(["xmessage", "-title", "Outra janela", "outro programa"],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cls.other = cls.desk.find_window("Outra janela")

    def urgent(self):
        return "urgency hint bit is set" in self.desk.xprop(self.xid, "WM_HINTS")

    def activate(self, xid, focused):
        self.desk.run(["xdotool", "windowactivate", xid], check=True)
        harness.wait_until(lambda: self.focused() == focused,
                           what="the main window " + ("focused" if focused else "behind another"))

    def test_every_rise_while_unfocused_asks_again(self):
        self.call("set_unread", {"count": 0})
        self.activate(self.other, focused=False)
        self.call("set_unread", {"count": 1})
        harness.wait_until(self.urgent, what="the urgency hint after the first rise")

        # The user comes to the window: the request is answered.
        self.activate(self.xid, focused=True)
        harness.wait_until(lambda: not self.urgent(), what="the urgency hint to clear on focus")

        self.activate(self.other, focused=False)
        self.call("set_unread", {"count": 2})
        harness.wait_until(self.urgent, what="the urgency hint after the second rise")
        self.activate(self.xid, focused=True)
        harness.wait_until(lambda: not self.urgent(), what="the urgency hint to clear again")


class NoSessionBus(harness.DesktopTest):
    def test_starts_and_says_single_instance_is_off(self):
        binary = harness.program_binary()
        env = dict(self.desk.env,
                   DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(self.desk.home, "no-bus"))
        with tempfile.TemporaryFile(dir=self.desk.home) as log:
            proc = subprocess.Popen([binary], env=env, start_new_session=True,
                                    stdout=subprocess.DEVNULL, stderr=log)
            self.desk.processes.append(proc)
            try:
                self.desk.find_window("Kestu", timeout=60)  # it runs
                self.assertIsNone(proc.poll())
            finally:
                self.desk.stop(proc)
            log.seek(0)
            lines = log.read().decode(errors="replace").splitlines()
        said = [line for line in lines if "single instance is off" in line]
        self.assertEqual(len(said), 1, lines)
        self.assertTrue(said[0].startswith("single-instance: no session bus ("), said[0])


if __name__ == "__main__":
    unittest.main()
