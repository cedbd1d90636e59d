"""The command bridge seen from the page: answers, refusals of a wrong key
and of other origins, and what frames can reach."""

import time
import unittest

import harness

REMOTE_PAGE = b"""<!doctype html><html><head><title>remote</title></head>
<body><p>remote page</p></body></html>"""


class Bridge(harness.ProgramTest):
    def setUp(self):
        self.open_start_page()

    def test_command_answers(self):
        self.assertEqual(harness.invoke(self.session, "app_platform"),
                         {"ok": True, "value": "linux-x86_64"})

    def test_extra_keys_are_ignored(self):
        self.assertEqual(harness.invoke(self.session, "app_platform", {"x": 1}),
                         {"ok": True, "value": "linux-x86_64"})

    def test_concurrent_calls_each_settle_with_their_own_answer(self):
        answers = self.session.execute_async("""
            const done = arguments[0];
            const calls = [];
            for (let i = 0; i < 50; i++) {
                calls.push(window.__KESTU__.core.invoke(i % 2 ? 'app_platform' : 'no_such_command')
                    .then((v) => 'ok:' + v, (e) => 'err:' + e));
            }
            Promise.all(calls).then(done);
        """)
        for i, answer in enumerate(answers):
            expected = "ok:linux-x86_64" if i % 2 else "err:Command no_such_command not found"
            self.assertEqual(answer, expected)

    def test_unknown_command_is_refused(self):
        self.assertEqual(harness.invoke(self.session, "irc_send "),
                         {"ok": False, "error": "Command irc_send  not found"})

    def test_a_key_the_page_names_is_judged_as_it_is(self):
        # The relay adds the real key only to calls that name none; a key the
        # page writes itself goes to the host unchanged and is refused.
        cases = [
            {"key": "00000000000000000000", "cmd": "app_platform", "payload": {}, "id": 900001},
            {"key": None, "cmd": "app_platform", "payload": {}, "id": 900003},
        ]
        for case in cases:
            with self.subTest(case=case):
                self.assertEqual(harness.raw_call(self.session, case),
                                 {"ok": False, "error": "invalid invoke key"})
        self.assertEqual(harness.raw_call(self.session, {"cmd": "app_platform", "id": 900002}),
                         {"ok": True, "value": "linux-x86_64"})

    def test_malformed_message_is_refused(self):
        answer = harness.raw_call(self.session, {"id": 900010})
        self.assertFalse(answer["ok"])

    def test_bridge_object_shape(self):
        shape = self.session.execute("""
            const b = window.__KESTU__;
            const fns = (o) => Object.keys(o).filter((k) => typeof o[k] === 'function').sort();
            return {keys: Object.keys(b).sort(), core: fns(b.core), event: fns(b.event),
                    window: fns(b.window), app: fns(b.app), os: b.os,
                    internalsHidden: !Object.keys(window).includes('__KESTU_INTERNALS__'),
                    dispatch: typeof window.__KESTU_INTERNALS__.dispatch};
        """)
        self.assertEqual(shape["keys"], sorted(["core", "event", "window", "app", "os", "autostart",
                                                "deepLink", "notification", "opener", "process",
                                                "updater"]))
        self.assertEqual(shape["core"], ["invoke"])
        self.assertEqual(shape["event"], ["listen", "unlisten"])
        self.assertEqual(shape["window"], sorted([
            "minimize", "toggleMaximize", "close", "startDragging", "isMaximized", "isFullscreen",
            "outerPosition", "setPosition", "requestUserAttention"]))
        self.assertEqual(shape["app"], ["getName", "getVersion"])
        self.assertEqual(shape["os"], "linux")
        self.assertTrue(shape["internalsHidden"])
        self.assertEqual(shape["dispatch"], "function")

    def test_main_world_cannot_reach_the_handler(self):
        reach = self.session.execute("""
            const handlers = window.webkit && window.webkit.messageHandlers;
            return handlers ? typeof handlers.kestu : 'no handlers';
        """)
        self.assertIn(reach, ("undefined", "no handlers"))

    def test_app_group(self):
        self.assertEqual(self.session.execute_async(
            "const done = arguments[0]; const a = window.__KESTU__.app;"
            "Promise.all([a.getName(), a.getVersion()]).then(done, (e) => done(String(e)));"),
            ["Kestu", "0.2.0"])

    def test_iframe_sees_no_key_and_no_handler(self):
        frame = self.session.execute("""
            const frame = document.createElement('iframe');
            frame.id = 'probe';
            document.body.appendChild(frame);
            return frame;
        """)
        try:
            self.session.switch_to_frame(frame)
            seen = self.session.execute("""
                const handlers = window.webkit && window.webkit.messageHandlers;
                return {bridge: typeof window.__KESTU__,
                        internals: typeof window.__KESTU_INTERNALS__,
                        handler: handlers ? typeof handlers.kestu : 'undefined'};
            """)
        finally:
            self.session.switch_to_top()
            self.session.execute("document.getElementById('probe').remove()")
        self.assertEqual(seen, {"bridge": "undefined", "internals": "undefined",
                                "handler": "undefined"})


class OtherOrigin(harness.ProgramTest):
    """A page of another origin in the program's window."""

    def test_gets_neither_bridge_nor_relay(self):
        origin = self.desk.serve_http({
            "/page.html": ("text/html", REMOTE_PAGE),
            "/frame.html": ("text/html", b"<!doctype html><p>frame</p>"),
        })
        self.session.navigate(origin + "/page.html")
        harness.wait_until(lambda: self.session.execute("return document.title") == "remote",
                           what="the remote page")
        self.assertEqual(harness.invoke(self.session, "app_platform"),
                         {"ok": False, "error": "no bridge"})
        self.assertEqual(self.session.execute("""
            const handlers = window.webkit && window.webkit.messageHandlers;
            return [typeof window.__KESTU_INTERNALS__, handlers ? typeof handlers.kestu : 'undefined'];
        """), ["undefined", "undefined"])

        # A frame inside it gets neither the bridge nor the handler either.
        frame = self.session.execute("""
            const frame = document.createElement('iframe');
            frame.src = arguments[0];
            document.body.appendChild(frame);
            return frame;
        """, origin.replace("127.0.0.1", "localhost") + "/frame.html")
        self.session.switch_to_frame(frame)
        try:
            harness.wait_until(lambda: self.session.execute(
                "return document.readyState === 'complete' && location.href.endsWith('frame.html')"),
                what="the frame to load")
            seen = self.session.execute("""
                const handlers = window.webkit && window.webkit.messageHandlers;
                return [typeof window.__KESTU__, handlers ? typeof handlers.kestu : 'undefined'];
            """)
        finally:
            self.session.switch_to_top()
        self.assertEqual(seen, ["undefined", "undefined"])


class IdleHost(harness.ProgramTest):
    """WebKit lets the host side's JavaScript context go once no message has
    reached it for ten seconds; tearing down that engine must not end the
    program (a sanitizer build once stopped there)."""

    def test_program_outlives_the_release_of_its_script_context(self):
        answered = {"ok": True, "value": "linux-x86_64"}
        self.assertEqual(harness.invoke(self.session, "app_platform"), answered)
        # The release is checked every ten seconds, so 25 s without a message
        # see it happen; the driver's next request fails once the program is gone.
        idle_until = time.monotonic() + 25
        while time.monotonic() < idle_until:
            self.assertTrue(self.session.url().startswith("kestu://localhost/"))
            time.sleep(0.5)
        self.assertEqual(harness.invoke(self.session, "app_platform"), answered)


if __name__ == "__main__":
    unittest.main()
