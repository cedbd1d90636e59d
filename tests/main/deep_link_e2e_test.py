"""Deep links with the real program under Xvfb: a link given at start, then a
second launch's link, each collected by the page with take_deep_links."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402


class DeepLinks(harness.ProgramTest):
    program_args = ("KestuApp://convite/inicio",)

    def call(self, cmd, args=None):
        answer = harness.invoke(self.session, cmd, args)
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def test_a_start_link_waits_for_the_first_take(self):
        self.assertEqual(self.call("take_deep_links"), ["kestuapp://convite/inicio"])
        self.assertEqual(self.call("take_deep_links"), [])

    def listen_for_deep_link(self):
        """Collects the payloads of "deep-link" the page hears from now on."""
        self.session.execute_async(
            """
            const done = arguments[0];
            window.__deepLinkEvents = [];
            if (window.__deepLinkListening) { done(true); return; }
            window.__deepLinkListening = true;
            Promise.resolve(window.__KESTU__.event.listen('deep-link',
                (e) => window.__deepLinkEvents.push(e.payload))).then(() => done(true));
            """)

    def launch_again(self, *args):
        second = subprocess.run([self.binary, *args], env=self.desk.env,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(second.returncode, 0, second.stderr)

    def wait_for_deep_link(self):
        harness.wait_until(
            lambda: self.session.execute("return window.__deepLinkEvents.length") > 0,
            what="the page to hear deep-link")
        self.assertEqual(self.session.execute("return window.__deepLinkEvents"), [None])

    def test_b_second_launch_link_is_announced_and_taken(self):
        self.listen_for_deep_link()
        self.launch_again("kestuapp://convite/abc")
        self.wait_for_deep_link()
        self.assertEqual(self.call("take_deep_links"), ["kestuapp://convite/abc"])

    def test_c_refused_link_is_not_queued(self):
        self.listen_for_deep_link()
        self.launch_again("kestuapp:convite/recusado")
        # Launches are handled in order: once the next one is announced, the
        # refused one has been seen and dropped.
        self.launch_again("kestuapp://convite/depois")
        self.wait_for_deep_link()
        self.assertEqual(self.call("take_deep_links"), ["kestuapp://convite/depois"])

    def test_d_link_that_is_not_utf8_is_queued_and_the_first_copy_stays_up(self):
        # A launch's arguments are bytes; the running copy once aborted on
        # these while writing them as JSON.
        self.listen_for_deep_link()
        second = subprocess.run([os.fsencode(self.binary), b"kestuapp://convite/\xff\xfe"],
                                env=self.desk.env, capture_output=True, timeout=60)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.wait_for_deep_link()
        # Queued as the start-up path queues it: the URL parser's serialisation.
        self.assertEqual(self.call("take_deep_links"),
                         ["kestuapp://convite/%EF%BF%BD%EF%BF%BD"])
        self.assertEqual(self.call("app_platform"), "linux-x86_64")


if __name__ == "__main__":
    unittest.main()
