"""What the install rules put in place, checked by the desktop's own validators."""

import os
import shutil
import struct
import subprocess
import unittest

from staging import APP_ID, Staging


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


class InstalledFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.stage = Staging()

    @classmethod
    def tearDownClass(cls):
        cls.stage.close()

    def validator(self, *args):
        if shutil.which(args[0]) is None:
            self.skipTest(f"{args[0]} is missing")
        return subprocess.run(list(args), capture_output=True, text=True, timeout=60)

    def test_desktop_entry_validates_and_claims_the_scheme(self):
        done = self.validator("desktop-file-validate", self.stage.entry_path())
        # It prints hints and errors alike; an accepted entry prints nothing.
        self.assertEqual((done.returncode, done.stdout + done.stderr), (0, ""))
        cases = {
            "Name": "Kestu", "Exec": "kestu %u", "Icon": APP_ID, "Terminal": "false",
            "MimeType": "x-scheme-handler/kestuapp;", "StartupNotify": "true",
            "StartupWMClass": APP_ID, "Categories": "Network;InstantMessaging;Chat;",
        }
        for key, value in cases.items():
            with self.subTest(key=key):
                self.assertEqual(self.stage.entry_value(key), value)

    def test_metainfo_validates(self):
        path = self.stage.path("share", "metainfo", APP_ID + ".metainfo.xml")
        done = self.validator("appstreamcli", "validate", "--no-net", "--pedantic", path)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertIn("Validation was successful", done.stdout)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        for part in (f"<id>{APP_ID}</id>", f'<launchable type="desktop-id">{APP_ID}.desktop<',
                     '<release version="0.2.0"', "<content_rating", "<lang>pt_BR</lang>"):
            with self.subTest(part=part):
                self.assertIn(part, text)

    def test_icons_are_in_the_theme_at_their_sizes(self):
        for folder, size in (("32x32", 32), ("128x128", 128), ("128x128@2", 256),
                             ("256x256", 256)):
            with self.subTest(folder=folder):
                path = self.stage.path("share", "icons", "hicolor", folder, "apps", APP_ID + ".png")
                self.assertEqual(png_size(path), (size, size))
        svg = self.stage.path("share", "icons", "hicolor", "scalable", "apps", APP_ID + ".svg")
        with open(svg, encoding="utf-8") as f:
            self.assertIn("<svg", f.read())

    def test_executable_is_installed(self):
        if not os.environ.get("KESTU_E2E_BINARY"):
            self.skipTest("the kestu executable is not in this build")
        self.assertTrue(os.access(self.stage.path("bin", "kestu"), os.X_OK))


if __name__ == "__main__":
    unittest.main()
