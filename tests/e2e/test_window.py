"""The main window from outside the process (X properties) and its window
functions through the bridge, under a real window manager."""

import re
import unittest

import harness


class MainWindow(harness.ProgramTest):
    window_manager = True

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.xid = cls.desk.find_window("Kestu")

    def call(self, script, *args):
        """Runs `script` (an expression giving a promise) and returns what it settles with."""
        answer = self.session.execute_async(
            "const done = arguments[arguments.length - 1];"
            "Promise.resolve().then(() => " + script + ").then("
            "(v) => done({ok: true, value: v === undefined ? null : v}),"
            "(e) => done({ok: false, error: String(e)}));", *args)
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def net_wm_state(self):
        return self.desk.xprop(self.xid, "_NET_WM_STATE")

    def test_size_is_1280_by_800(self):
        self.assertEqual(self.desk.geometry(self.xid), (1280, 800))

    def test_has_no_frame(self):
        hints = self.desk.xprop(self.xid, "_MOTIF_WM_HINTS")
        # flags, functions, decorations, ...: the decorations flag is set and no decoration is asked for.
        values = [int(v, 16) for v in re.findall(r"0x[0-9a-f]+", hints)]
        self.assertTrue(values[0] & 0x2, hints)
        self.assertEqual(values[2], 0, hints)
        extents = self.desk.run(["xprop", "-id", self.xid, "_NET_FRAME_EXTENTS"])
        if "=" in extents:
            self.assertEqual([int(v) for v in re.findall(r"\d+", extents.split("=")[1])], [0, 0, 0, 0])

    def test_minimum_size_is_380_by_560(self):
        hints = self.desk.xprop(self.xid, "WM_NORMAL_HINTS")
        self.assertIn("program specified minimum size: 380 by 560", hints)
        self.assertNotIn("maximum size", hints)

    def test_title(self):
        self.assertEqual(self.session.title(), "Kestu")
        self.assertIn('"Kestu"', self.desk.xprop(self.xid, "_NET_WM_NAME"))

    def test_toggle_maximize(self):
        w = "window.__KESTU__.window"
        self.assertFalse(self.call(w + ".isMaximized()"))
        self.call(w + ".toggleMaximize()")
        harness.wait_until(lambda: self.call(w + ".isMaximized()"), what="maximized")
        self.assertIn("_NET_WM_STATE_MAXIMIZED_VERT", self.net_wm_state())
        self.call(w + ".toggleMaximize()")
        harness.wait_until(lambda: not self.call(w + ".isMaximized()"), what="restored")
        harness.wait_until(lambda: self.desk.geometry(self.xid) == (1280, 800), what="the old size")
        self.assertFalse(self.call(w + ".isFullscreen()"))

    def test_set_position_and_outer_position(self):
        w = "window.__KESTU__.window"
        self.call(w + ".setPosition(40, 60)")
        harness.wait_until(lambda: self.call(w + ".outerPosition()") == {"x": 40, "y": 60},
                           what="the window at 40,60")
        info = self.desk.run(["xwininfo", "-id", self.xid])
        self.assertIn("Absolute upper-left X:  40", info)
        self.assertIn("Absolute upper-left Y:  60", info)

    def test_request_user_attention(self):
        w = "window.__KESTU__.window"
        self.call(w + ".requestUserAttention('critical')")
        harness.wait_until(lambda: "urgency" in self.desk.xprop(self.xid, "WM_HINTS").lower(),
                           what="the urgency hint")
        self.call(w + ".requestUserAttention(null)")
        harness.wait_until(lambda: "urgency" not in self.desk.xprop(self.xid, "WM_HINTS").lower(),
                           what="the urgency hint to clear")

    def test_resizing_at_the_right_edge(self):
        self.call("window.__KESTU__.window.setPosition(0, 0)")
        harness.wait_until(lambda: "Absolute upper-left X:  0" in
                           self.desk.run(["xwininfo", "-id", self.xid]), what="the window at 0,0")
        width, height = self.desk.geometry(self.xid)
        x, y = width - 2, height // 2
        self.desk.run(["xdotool", "mousemove", str(x), str(y)], check=True)
        self.desk.run(["xdotool", "mousedown", "1"], check=True)
        try:
            harness.wait_until(lambda: self.desk.run(["xdotool", "mousemove", str(x + 100), str(y)])
                               is not None and self.desk.geometry(self.xid)[0] > width,
                               what="the window to grow")
        finally:
            self.desk.run(["xdotool", "mouseup", "1"])
        grown = self.desk.geometry(self.xid)
        self.assertGreater(grown[0], width)
        self.assertEqual(grown[1], height)
        # Back to the configured size for the other tests.
        self.desk.run(["xdotool", "windowsize", self.xid, "1280", "800"], check=True)
        harness.wait_until(lambda: self.desk.geometry(self.xid) == (1280, 800), what="1280x800")

    def test_minimize(self):
        self.call("window.__KESTU__.window.minimize()")
        harness.wait_until(lambda: "_NET_WM_STATE_HIDDEN" in self.net_wm_state(), what="iconified")
        # Bring it back for the other tests.
        self.desk.run(["xdotool", "windowactivate", self.xid])
        harness.wait_until(lambda: "_NET_WM_STATE_HIDDEN" not in self.net_wm_state(),
                           what="restored")


if __name__ == "__main__":
    unittest.main()
