"""The installed desktop entry on a private desktop under Xvfb: the kestuapp
scheme resolves to it, xdg-open starts the installed program with the link
queued or hands the link to the running copy, and the window's class is the
entry's StartupWMClass."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402
from staging import ENTRY, Staging  # noqa: E402

# Variables that would make xdg-open hand over to a desktop's own opener.
DESKTOP_VARIABLES = ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID",
                     "KDE_FULL_SESSION", "KDE_SESSION_VERSION", "BROWSER")


class InstalledEntry(harness.DesktopTest):
    @classmethod
    def setUpClass(cls):
        harness.program_binary()  # skips when the executable is not built
        super().setUpClass()

    @classmethod
    def start(cls):
        harness.require_tools("xdg-open", "xdg-mime", "update-desktop-database")
        cls.stage = Staging()
        env = cls.desk.env
        for name in DESKTOP_VARIABLES:
            env.pop(name, None)
        # The staging prefix is this desktop's data folder and first on PATH,
        # as /usr is for a package.
        env["XDG_DATA_HOME"] = cls.stage.share
        env["XDG_DATA_DIRS"] = cls.stage.share + ":/usr/share"
        env["PATH"] = cls.stage.bin + os.pathsep + env.get("PATH", "")
        cls.desk.run(["update-desktop-database", os.path.join(cls.stage.share, "applications")],
                     check=True)

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        if getattr(cls, "stage", None):
            cls.stage.close()

    def call(self, cmd, args=None):
        answer = harness.invoke(self.session, cmd, args)
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def test_a_scheme_names_the_entry(self):
        out = self.desk.run(["xdg-mime", "query", "default", "x-scheme-handler/kestuapp"],
                            check=True)
        self.assertEqual(out.strip(), ENTRY)

    def test_b_first_open_starts_the_program_with_the_link_queued(self):
        opener, port = self.desk.launch_inspectable(["xdg-open", "kestuapp://convite/abc"])
        self.__class__.opener = opener
        self.__class__.session, _ = self.desk.attach(port)
        self.session.set_script_timeout(30000)
        harness.page_ready(self.session)
        self.assertEqual(self.call("take_deep_links"), ["kestuapp://convite/abc"])
        self.assertIsNone(opener.poll(), "xdg-open ended: the program did not stay running")

    def test_c_window_class_is_the_entrys(self):
        wanted = self.stage.entry_value("StartupWMClass")
        xid = self.desk.find_window("Kestu")
        out = self.desk.xprop(xid, "WM_CLASS")
        self.assertEqual(out.strip(), f'WM_CLASS(STRING) = "{wanted}", "{wanted}"')

    def test_d_open_while_running_reaches_the_running_page(self):
        self.session.execute_async(
            """
            const done = arguments[0];
            window.__deepLinkEvents = [];
            Promise.resolve(window.__KESTU__.event.listen('deep-link',
                (e) => window.__deepLinkEvents.push(e.payload))).then(() => done(true));
            """)
        second = subprocess.run(["xdg-open", "kestuapp://convite/def"], env=self.desk.env,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(second.returncode, 0, second.stderr)
        harness.wait_until(
            lambda: self.session.execute("return window.__deepLinkEvents.length") > 0,
            what="the running page to hear deep-link")
        self.assertEqual(self.call("take_deep_links"), ["kestuapp://convite/def"])
        self.assertIsNone(self.opener.poll(), "the running copy ended")

    def test_e_web_storage_stays_under_the_programs_name(self):
        # Named after the executable as earlier versions had it, not after the
        # identifier the window now carries.
        data = self.desk.env["XDG_DATA_HOME"]
        harness.wait_until(lambda: os.path.isdir(os.path.join(data, "kestu", "storage")),
                           what="WebKit's storage folder under the program's name")
        self.assertFalse(os.path.exists(os.path.join(data, "net.kestudesk.desktop", "storage")))


if __name__ == "__main__":
    unittest.main()
