"""The start page's own title bar in the real program under openbox: its
buttons, a double-click and a drag on its drag area (real pointer input
through the X server with xdotool), and close with close-to-tray on and off,
all checked from outside the process (X properties, exit status)."""

import os
import re
import subprocess
import unittest

import harness

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
WEB_ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web", "dist")


def map_state(desk, xid):
    for line in desk.run(["xwininfo", "-id", xid], check=True).splitlines():
        if "Map State:" in line:
            return line.split(":", 1)[1].strip()
    return None


def position(desk, xid):
    """The window's (x, y) on the screen, as xwininfo reports it."""
    info = desk.run(["xwininfo", "-id", xid], check=True)
    x = re.search(r"Absolute upper-left X:\s+(-?\d+)", info)
    y = re.search(r"Absolute upper-left Y:\s+(-?\d+)", info)
    return int(x.group(1)), int(y.group(1))


class TitleBarTest(unittest.TestCase):
    """What the title bar tests share once setUpClass has set desk, session and xid."""

    def net_wm_state(self):
        return self.desk.xprop(self.xid, "_NET_WM_STATE")

    def maximized(self):
        state = self.net_wm_state()
        return "_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state

    def button_label(self, button_id):
        return self.session.execute(
            "return document.getElementById(arguments[0]).getAttribute('aria-label')", button_id)

    def screen_point(self, css, fraction=0.5):
        """A screen point inside the element `css`: at `fraction` of its width, half its height."""
        point = self.session.execute("""
            const r = document.querySelector(arguments[0]).getBoundingClientRect();
            return {x: r.left + r.width * arguments[1], y: r.top + r.height / 2};
        """, css, fraction)
        x, y = position(self.desk, self.xid)
        return x + int(point["x"]), y + int(point["y"])

    def drag_area_point(self):
        """Inside the drag area, away from the icon and the title."""
        return self.screen_point("[data-area-arrastar]", 0.6)

    def click_button(self, button_id):
        self.xdotool("mousemove", *self.screen_point(f"#{button_id}"))
        self.xdotool("click", 1)

    def xdotool(self, *args):
        self.desk.run(["xdotool", *map(str, args)], check=True)


class TitleBar(harness.ProgramTest, TitleBarTest):
    window_manager = True

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.xid = cls.desk.find_window("Kestu")

    def tearDown(self):
        # Every test leaves the window restored, shown and where it was put.
        if "_NET_WM_STATE_HIDDEN" in self.net_wm_state():
            self.xdotool("windowactivate", self.xid)
            harness.wait_until(lambda: "_NET_WM_STATE_HIDDEN" not in self.net_wm_state(),
                               what="the window shown again")
        if self.maximized():
            self.click_button("maximizar")
            harness.wait_until(lambda: not self.maximized(), what="the window restored")

    def test_buttons_are_shown_and_enabled(self):
        state = self.session.execute("""
            const buttons = [...document.querySelectorAll('#barra-titulo button')];
            return {hidden: document.querySelector('#barra-titulo .botoes-janela').hidden,
                    buttons: buttons.map((b) => [b.id, b.disabled, b.getAttribute('aria-label')])};
        """)
        self.assertFalse(state["hidden"])
        self.assertEqual(state["buttons"], [
            ["minimizar", False, "Minimizar janela"],
            ["maximizar", False, "Maximizar janela"],
            ["fechar", False, "Fechar janela"],
        ])

    def test_identity_and_platform_are_shown(self):
        harness.wait_until(lambda: self.session.execute(
            "return !document.getElementById('plataforma').hidden"), what="the platform shown")
        shown = self.session.execute("""
            const text = (id) => document.getElementById(id).textContent;
            return [text('nome-produto'), text('numero-versao'), text('nome-plataforma'), document.title];
        """)
        self.assertEqual(shown, ["Kestu", "0.2.0", "linux-x86_64", "Kestu"])

    def test_maximize_button_maximizes_and_restores(self):
        self.assertFalse(self.maximized())
        self.click_button("maximizar")
        harness.wait_until(self.maximized, what="_NET_WM_STATE maximized")
        harness.wait_until(lambda: self.button_label("maximizar") == "Restaurar janela",
                           what="the button to offer restoring")
        self.click_button("maximizar")
        harness.wait_until(lambda: not self.maximized(), what="_NET_WM_STATE restored")
        harness.wait_until(lambda: self.desk.geometry(self.xid) == (1280, 800), what="the old size")
        harness.wait_until(lambda: self.button_label("maximizar") == "Maximizar janela",
                           what="the button to offer maximizing")

    def test_double_click_on_the_drag_area_toggles_maximize(self):
        self.assertFalse(self.maximized())
        self.xdotool("mousemove", *self.drag_area_point())
        self.xdotool("click", "--repeat", 2, "--delay", 60, 1)
        harness.wait_until(self.maximized, what="maximized by a double-click")
        self.xdotool("mousemove", *self.drag_area_point())
        self.xdotool("click", "--repeat", 2, "--delay", 60, 1)
        harness.wait_until(lambda: not self.maximized(), what="restored by a double-click")

    def test_minimize_button_iconifies(self):
        self.click_button("minimizar")
        harness.wait_until(lambda: "_NET_WM_STATE_HIDDEN" in self.net_wm_state(),
                           what="_NET_WM_STATE_HIDDEN")
        self.assertIn("Iconic", self.desk.xprop(self.xid, "WM_STATE"))

    def test_dragging_the_drag_area_moves_the_window(self):
        self.xdotool("windowmove", self.xid, 50, 40)
        harness.wait_until(lambda: position(self.desk, self.xid) == (50, 40), what="the window at 50,40")
        x, y = self.drag_area_point()
        self.xdotool("mousemove", x, y)
        self.xdotool("mousedown", 1)
        try:
            # The window manager moves the window on pointer motion after the press.
            harness.wait_until(lambda: self.desk.run(["xdotool", "mousemove", str(x + 150), str(y + 90)])
                               is not None and position(self.desk, self.xid) == (200, 130),
                               what="the window to follow the pointer to 200,130")
        finally:
            self.xdotool("mouseup", 1)
        # Released: it stays there.
        self.xdotool("mousemove", x + 300, y + 200)
        self.assertEqual(position(self.desk, self.xid), (200, 130))

    def test_press_on_a_button_does_not_drag(self):
        self.xdotool("windowmove", self.xid, 50, 40)
        harness.wait_until(lambda: position(self.desk, self.xid) == (50, 40), what="the window at 50,40")
        x, y = self.screen_point("#minimizar")
        self.xdotool("mousemove", x, y)
        self.xdotool("mousedown", 1)
        self.xdotool("mousemove", x - 200, y + 100)
        # Move the pointer off the button before releasing, so nothing is clicked.
        self.xdotool("mouseup", 1)
        self.assertEqual(position(self.desk, self.xid), (50, 40))
        self.assertNotIn("_NET_WM_STATE_HIDDEN", self.net_wm_state())


class CloseButton(harness.DesktopTest, TitleBarTest):
    """Close with close-to-tray on (the default), then off from local storage.
    The program is our own child here, so its exit status can be read."""

    window_manager = True

    @classmethod
    def setUpClass(cls):
        cls.binary = harness.program_binary()
        super().setUpClass()

    @classmethod
    def start(cls):
        cls.proc, port = cls.desk.launch_inspectable([cls.binary])
        cls.session, _ = cls.desk.attach(port)
        cls.session.set_script_timeout(30000)
        harness.page_ready(cls.session)
        cls.xid = cls.desk.find_window("Kestu")

    def test_a_close_hides_while_close_to_tray_is_on(self):
        self.assertEqual(map_state(self.desk, self.xid), "IsViewable")
        self.click_button("fechar")
        harness.wait_until(lambda: map_state(self.desk, self.xid) != "IsViewable",
                           what="the closed window to be hidden")
        self.assertIsNone(self.proc.poll())
        self.assertEqual(harness.invoke(self.session, "app_platform"),
                         {"ok": True, "value": "linux-x86_64"})
        # A second launch brings it back for the next test.
        second = subprocess.run([self.binary], env=self.desk.env, capture_output=True, text=True,
                                timeout=60)
        self.assertEqual(second.returncode, 0, second.stderr)
        harness.wait_until(lambda: map_state(self.desk, self.xid) == "IsViewable",
                           what="the window back after a second launch")

    def test_b_close_ends_the_program_when_local_storage_turns_it_off(self):
        self.session.execute("localStorage.setItem('kd.closeToTray', 'off');"
                             "window.__antes_de_recarregar = true;")
        self.session.execute("location.reload()")
        harness.wait_until(lambda: self.session.execute(
            "return !window.__antes_de_recarregar && document.readyState === 'complete'"
            " && document.documentElement.dataset.modulo"), what="the reloaded start page")
        # The reloaded page sent its choice as its module ran, before this click.
        self.click_button("fechar")
        self.assertEqual(self.proc.wait(timeout=30), 0, self.stderr())

    def stderr(self):
        self.proc.stderr_log.seek(0)
        return self.proc.stderr_log.read().decode(errors="replace")


class PlainBrowser(harness.DesktopTest):
    """The same page in a browser without the bridge (MiniBrowser over HTTP)."""

    @classmethod
    def setUpClass(cls):
        if not os.access(MINIBROWSER, os.X_OK):
            raise unittest.SkipTest(f"{MINIBROWSER} is missing")
        super().setUpClass()

    @classmethod
    def start(cls):
        origin = cls.desk.serve_folder(WEB_ROOT)
        _, port = cls.desk.launch_inspectable([MINIBROWSER, "--automation", origin + "/index.html"])
        cls.session, _ = cls.desk.attach(port)
        harness.wait_until(lambda: harness.switch_to_window_showing(cls.session, origin + "/"),
                           what="MiniBrowser's window with the start page")
        harness.page_ready(cls.session)

    def test_page_works_with_its_window_buttons_hidden(self):
        harness.wait_until(lambda: self.session.execute(
            "return document.documentElement.dataset.wasm"), what="the WebAssembly probe")
        state = self.session.execute("""
            const text = (id) => document.getElementById(id).textContent;
            return {bridge: typeof window.__KESTU__,
                    module: document.documentElement.dataset.modulo,
                    wasm: document.documentElement.dataset.wasm,
                    buttonsHidden: document.querySelector('#barra-titulo .botoes-janela').hidden,
                    disabled: [...document.querySelectorAll('#barra-titulo button')].map((b) => b.disabled),
                    platformHidden: document.getElementById('plataforma').hidden,
                    identity: [text('nome-produto'), text('numero-versao')]};
        """)
        self.assertEqual(state, {"bridge": "undefined", "module": "ok", "wasm": "ok",
                                 "buttonsHidden": True, "disabled": [True, True, True],
                                 "platformHidden": True, "identity": ["Kestu", "0.2.0"]})


if __name__ == "__main__":
    unittest.main()
