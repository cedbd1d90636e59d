"""The main window on a Wayland compositor (headless Weston): the application
id it maps with, maximize through the page's window functions, and what
Wayland does not let a client do (place its window, move it without a press)
answered quietly. Checked from the program's own Wayland requests and the
compositor's answers (its WAYLAND_DEBUG log) and through the bridge."""

import os
import re
import unittest

import harness

ENTRY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging",
                     "net.kestudesk.desktop.desktop")


class WaylandWindow(harness.ProgramTest):
    window_manager = True

    @classmethod
    def setUpClass(cls):
        if harness.display_server() != "wayland":
            raise unittest.SkipTest("runs with KESTU_E2E_DISPLAY_SERVER=wayland")
        super().setUpClass()

    def log(self):
        with open(self.desk.driver_log, errors="replace") as f:
            return f.read()

    def call(self, script, *args):
        """Runs `script` (an expression giving a promise); returns {"ok", "value"|"error"}."""
        return self.session.execute_async(
            "const done = arguments[arguments.length - 1];"
            "Promise.resolve().then(() => " + script + ").then("
            "(v) => done({ok: true, value: v === undefined ? null : v}),"
            "(e) => done({ok: false, error: String(e)}));", *args)

    def value(self, script, *args):
        answer = self.call(script, *args)
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def inner_size(self):
        answer = harness.invoke(self.session, "plugin:window|inner_size")
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def test_maps_with_the_application_id_the_desktop_entry_is_named_after(self):
        windows = harness.wait_until(lambda: self.desk.shown_windows("Kestu"), what="the window")
        self.assertEqual(len(windows), 1)
        [window] = [w for w in harness.wayland_toplevels(self.log()) if w["id"] == windows[0]]
        self.assertEqual(window["app_id"], "net.kestudesk.desktop")
        self.assertTrue(os.path.exists(ENTRY), ENTRY)
        self.assertEqual(os.path.basename(ENTRY), window["app_id"] + ".desktop")

    def test_toggle_maximize_is_granted_by_the_compositor(self):
        w = "window.__KESTU__.window"
        self.assertFalse(self.value(w + ".isMaximized()"))
        self.value(w + ".toggleMaximize()")
        harness.wait_until(lambda: self.value(w + ".isMaximized()"), what="maximized")
        # The compositor's configure after the request: the output's size
        # less its panel, with one state (maximized; nothing has the focus
        # on a desktop without a seat).
        log = self.log()
        asked = log.rfind(".set_maximized()")
        self.assertGreater(asked, 0)
        size = re.search(r"xdg_toplevel@\d+\.configure\((\d+), (\d+), array\[4\]\)", log[asked:])
        self.assertIsNotNone(size, log[asked:asked + 2000])
        self.assertEqual(int(size.group(1)), 1600)
        self.assertEqual(self.inner_size(), {"width": 1600, "height": int(size.group(2))})

        self.value(w + ".toggleMaximize()")
        harness.wait_until(lambda: not self.value(w + ".isMaximized()"), what="restored")
        self.assertIn(".unset_maximized()", self.log()[asked:])
        harness.wait_until(lambda: self.inner_size() == {"width": 1280, "height": 800},
                           what="the old size")

    def test_what_wayland_does_not_allow_is_answered_quietly(self):
        w = "window.__KESTU__.window"
        # A client cannot place its window: the call resolves, nothing moves.
        self.assertEqual(self.call(w + ".setPosition(40, 60)"), {"ok": True, "value": None})
        position = self.value(w + ".outerPosition()")
        self.assertEqual(sorted(position), ["x", "y"])
        # A move needs the press of a seat; this desktop has none.
        dragged = self.call(w + ".startDragging()")
        self.assertFalse(dragged["ok"])
        self.assertIn("no pointer press to drag from", dragged["error"])
        self.assertNotIn(".move(", self.log())
        # Still there and answering.
        self.assertEqual(self.value(w + ".isMaximized()"), False)
        self.assertEqual(len(self.desk.shown_windows("Kestu")), 1)


if __name__ == "__main__":
    unittest.main()
