"""Restart with the real program under Xvfb and a private session bus, as the
web client does it after an update: a new file is renamed over the installed
executable, the page calls process.relaunch(), and the same process comes up
again as the new file, with a new page and its window, owning the
single-instance name; a later launch still hands over to it."""

import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402
import webdriver  # noqa: E402

BUS_NAME = "net.kestudesk.desktop"


def bus_call(desk, method, *args):
    """One call of the bus daemon's own interface; its single answer as text."""
    out = desk.run(["dbus-send", "--session", "--print-reply=literal",
                    "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                    f"org.freedesktop.DBus.{method}", *args], check=True)
    return out.split()[-1]


def name_owner(desk):
    return bus_call(desk, "GetNameOwner", f"string:{BUS_NAME}")


def has_owner(desk, name):
    return bus_call(desk, "NameHasOwner", f"string:{name}") == "true"


def zombie_children(pid):
    """The children of `pid` that ended and were not waited for."""
    children = []
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/children") as f:
                children += f.read().split()
        except OSError:
            continue  # a thread that ended meanwhile
    zombies = []
    for child in children:
        try:
            with open(f"/proc/{child}/stat") as f:
                if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                    zombies.append(int(child))
        except OSError:
            pass
    return zombies


class Restart(harness.DesktopTest):
    @classmethod
    def setUpClass(cls):
        cls.built = harness.program_binary()
        harness.require_tools("dbus-send")
        super().setUpClass()

    @classmethod
    def start(cls):
        # An installation of its own, so that an update can replace the file.
        folder = os.path.join(cls.desk.home, "opt")
        os.mkdir(folder)
        cls.installed = os.path.join(folder, "kestu")
        shutil.copy2(cls.built, cls.installed)
        cls.proc, cls.port = cls.desk.launch_inspectable([cls.installed, "--sem-efeito"])
        cls.session, cls.driver = cls.desk.attach(cls.port)
        cls.session.set_script_timeout(30000)
        harness.page_ready(cls.session)

    def stderr(self):
        self.proc.stderr_log.seek(0)
        return self.proc.stderr_log.read().decode(errors="replace")

    def exe(self):
        return os.readlink(f"/proc/{self.proc.pid}/exe")

    def cmdline(self):
        with open(f"/proc/{self.proc.pid}/cmdline", "rb") as f:
            return f.read().split(b"\0")[:-1]

    def test_a_the_page_may_not_exit(self):
        answer = harness.invoke(self.session, "plugin:process|exit", {"code": 3})
        self.assertFalse(answer["ok"], answer)
        self.assertIn("not allowed by ACL", str(answer["error"]))
        self.assertIsNone(self.proc.poll())

    def test_b_restart_after_an_update_runs_the_new_file_in_the_same_process(self):
        pid = self.proc.pid
        first_owner = name_owner(self.desk)
        self.assertEqual(bus_call(self.desk, "GetConnectionUnixProcessID",
                                  f"string:{first_owner}"), str(pid))
        self.session.execute("window.__antes_de_reiniciar = true;")

        # The update: a new file renamed over the installed one.
        update = self.installed + ".novo"
        shutil.copy2(self.built, update)
        os.replace(update, self.installed)
        self.assertTrue(self.exe().endswith(" (deleted)"), self.exe())

        try:
            self.session.execute(
                "window.__KESTU__.process.relaunch().catch((e) => { window.__erro = e; });"
                " return true;")
        except (webdriver.WebDriverError, OSError):
            pass  # the page may go away while the driver waits for its answer

        # Same process, now running the file that the update put in place.
        harness.wait_until(lambda: self.exe() == self.installed, timeout=30,
                           what="the process to run the updated file")
        self.assertIsNone(self.proc.poll(), self.stderr())
        self.assertEqual(self.cmdline(), [self.installed.encode(), b"--sem-efeito"])

        # A new page load, reached through a new driver.
        self.desk.stop(self.driver)
        session, self.__class__.driver = self.desk.attach(self.port)
        self.__class__.session = session
        session.set_script_timeout(30000)
        harness.page_ready(session)
        self.assertIsNone(session.execute("return window.__antes_de_reiniciar"))

        # The window is back, made by the new image (the X server may give it
        # the id the old one had).
        window = self.desk.find_window("Kestu")
        self.assertIn(f"= {pid}", self.desk.xprop(window, "_NET_WM_PID"))

        # The old connection is gone, not inherited; the new image owns the name.
        owner = harness.wait_until(lambda: name_owner(self.desk) != first_owner
                                   and name_owner(self.desk), what="a new owner of the name")
        self.assertFalse(has_owner(self.desk, first_owner))
        self.assertEqual(bus_call(self.desk, "GetConnectionUnixProcessID", f"string:{owner}"),
                         str(pid))

        # The old image's helper processes do not stay behind as zombies.
        harness.wait_until(lambda: not zombie_children(pid), timeout=30,
                           what="the old image's children to be reaped")

    def test_c_a_later_launch_still_hands_over(self):
        owner = name_owner(self.desk)
        second = subprocess.run([self.installed], env=self.desk.env, capture_output=True,
                                text=True, timeout=60)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertIsNone(self.proc.poll())
        self.assertEqual(name_owner(self.desk), owner)
        visible = self.desk.run(["xdotool", "search", "--onlyvisible", "--name", "^Kestu$"]).split()
        self.assertEqual(len(visible), 1, visible)
        self.assertEqual(harness.invoke(self.session, "app_platform"),
                         {"ok": True, "value": "linux-x86_64"})


if __name__ == "__main__":
    unittest.main()
