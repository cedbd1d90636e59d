"""A second launch's xdg-activation token on a compositor that has the
protocol (sway, headless; Weston's headless backend has none): the running
copy brings its window forward with that launch's token, as the program's
own Wayland requests show."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402
import wayland_activation  # noqa: E402


class ActivationToken(harness.ProgramTest):
    program_args = ("--oculto",)
    desktop_options = {"server": "wayland", "compositor": "sway"}

    def log(self):
        with open(self.desk.driver_log, errors="replace") as f:
            return f.read()

    def launch_again_with_a_token(self):
        token = wayland_activation.activation_token(self.desk.display)
        second = subprocess.run([self.binary], env=dict(self.desk.env, XDG_ACTIVATION_TOKEN=token),
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(second.returncode, 0, second.stderr)
        return token

    def wait_for_activation(self, token):
        harness.wait_until(lambda: f'.activate("{token}", wl_surface@' in self.log(),
                           what="the window activated with the launch's token")

    def test_a_hidden_window_comes_forward_with_the_token(self):
        self.assertEqual(self.desk.shown_windows("Kestu"), [])
        token = self.launch_again_with_a_token()
        harness.wait_until(lambda: self.desk.shown_windows("Kestu"), what="the window shown")
        self.wait_for_activation(token)

    def test_b_a_shown_window_comes_forward_with_the_token(self):
        # Shown by the test before: the token reaches a window already mapped.
        harness.wait_until(lambda: self.desk.shown_windows("Kestu"), what="the window shown")
        self.wait_for_activation(self.launch_again_with_a_token())

if __name__ == "__main__":
    unittest.main()
