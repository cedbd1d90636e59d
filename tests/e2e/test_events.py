"""Host events into the page and payloads both ways, on the e2e host (it has
commands of its own to echo a payload and to emit events)."""

import unittest

import harness

LISTEN = """
    const [count, done] = arguments;
    const seen = [];
    window.__KESTU__.event.listen('e2e-tick', (e) => {
        seen.push(e.payload);
        if (seen.length === count) done({seen: seen, event: e.event});
    }).then((unlisten) => {
        window.__e2eUnlisten = unlisten;
        return window.__KESTU__.core.invoke('e2e_emit', {count: count, batch: 7});
    });
"""


class Events(harness.ProgramTest):
    def test_events_arrive_in_order(self):
        got = self.session.execute_async(LISTEN, 500)
        self.assertEqual(got["event"], "e2e-tick")
        self.assertEqual(got["seen"], list(range(500)))
        self.session.execute("window.__e2eUnlisten()")

    def test_unlisten_stops_delivery(self):
        got = self.session.execute_async("""
            const done = arguments[0];
            let first = 0, second = 0;
            const ev = window.__KESTU__.event;
            ev.listen('e2e-tick', () => { first++; }).then((unlisten) => {
                unlisten();
                return ev.listen('e2e-tick', () => {
                    if (++second === 20) done({first: first, second: second});
                });
            }).then(() => window.__KESTU__.core.invoke('e2e_emit', {count: 20}));
        """)
        self.assertEqual(got, {"first": 0, "second": 20})

    def test_hostile_text_round_trips_unchanged(self):
        texts = ["</script><script>alert(1)</script>", "\u2028\u2029", "'\"\\`${x}",
                 "nul\u0000byte", "emoji \U0001F600", "<!--", "]]>"]
        self.assertEqual(harness.invoke(self.session, "e2e_echo", {"texts": texts}),
                         {"ok": True, "value": {"texts": texts}})

    def test_raw_bytes_payload(self):
        size = self.session.execute_async("""
            const done = arguments[0];
            const bytes = new Uint8Array(70000);
            for (let i = 0; i < bytes.length; i++) bytes[i] = i & 255;
            window.__KESTU__.core.invoke('e2e_echo', bytes).then(done, (e) => done(String(e)));
        """)
        self.assertEqual(size, 70000)

    def test_listener_fault_does_not_stop_others(self):
        got = self.session.execute_async("""
            const done = arguments[0];
            const ev = window.__KESTU__.event;
            let n = 0;
            ev.listen('e2e-tick', () => { throw new Error('listener fault'); })
              .then(() => ev.listen('e2e-tick', () => { if (++n === 3) done(n); }))
              .then(() => window.__KESTU__.core.invoke('e2e_emit', {count: 3}));
        """)
        self.assertEqual(got, 3)


if __name__ == "__main__":
    unittest.main()
