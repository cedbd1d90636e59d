"""The page's Notification on the real program: a notice made on the start page
reaches a notification server of the test's own on the desktop's bus, the
permission reads as the host answers, and a click comes back to the page."""

import json
import os
import queue
import subprocess
import sys
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402


class PageNotifications(harness.ProgramTest):
    @classmethod
    def start(cls):
        daemon = os.environ.get("KESTU_FAKE_NOTIFICATION_DAEMON")
        if not daemon or not os.path.exists(daemon):
            raise unittest.SkipTest("KESTU_FAKE_NOTIFICATION_DAEMON is not set to a built server")
        cls.server = cls.desk._spawn([daemon], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True)
        cls.lines = queue.Queue()
        threading.Thread(target=cls._read, daemon=True).start()
        if cls.lines.get(timeout=20) != "ready":
            raise RuntimeError("the notification server did not start")
        super().start()

    @classmethod
    def _read(cls):
        for line in cls.server.stdout:
            cls.lines.put(line.strip())

    def received(self, timeout=20):
        return json.loads(self.lines.get(timeout=timeout))

    def test_constructor_reaches_the_server_and_a_click_comes_back(self):
        self.session.execute("""
            window.__seen = [];
            const n = new Notification('Nova mensagem', {body: 'oi', tag: 'x'});
            n.onshow = () => window.__seen.push('show');
            n.onclick = () => window.__seen.push('click');
            n.addEventListener('click', () => window.__seen.push('click-listener'));
        """)
        notice = self.received()
        self.assertEqual((notice["app"], notice["summary"], notice["body"]),
                         ("Kestu", "Nova mensagem", "oi"))
        self.assertIn("image-data", notice["hints"])
        harness.wait_until(lambda: "show" in self.session.execute("return window.__seen"),
                           what="the show event")

        # The page asks the host for clicks while the notice is on its way:
        # click until one arrives.
        def clicked():
            self.server.stdin.write(f"click {notice['id']}\n")
            self.server.stdin.flush()
            return "click" in self.session.execute("return window.__seen")

        harness.wait_until(clicked, what="the click in the page")
        seen = self.session.execute("return window.__seen")
        self.assertIn("click-listener", seen)

    def test_permission_reads_as_the_host_answers(self):
        got = self.session.execute_async("""
            const done = arguments[0];
            Notification.requestPermission((legacy) => {
                Notification.requestPermission().then((promised) => done({
                    legacy: legacy, promised: promised, permission: Notification.permission}));
            });
        """)
        self.assertEqual(got, {"legacy": "granted", "promised": "granted",
                               "permission": "granted"})
        self.assertEqual(harness.invoke(self.session, "plugin:notification|is_permission_granted"),
                         {"ok": True, "value": True})
        self.assertEqual(
            self.session.execute("return typeof window.__KESTU__.notification.sendNotification"),
            "function")


if __name__ == "__main__":
    unittest.main()
