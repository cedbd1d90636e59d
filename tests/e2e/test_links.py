"""Links in the real program: what the page would open in a new tab goes to
the user's browser (a stand-in registered for web addresses in the test's own
data folder), the window stays on its page, and only the program's own pages
get the bridge, its key and host events."""

import json
import os
import subprocess
import time
import unittest

import harness

OPENED = "opened.txt"


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


class Links(harness.ProgramTest):
    @classmethod
    def start(cls):
        # The browser stand-in: every address it is started with, one a line.
        env = cls.desk.env
        cls.opened = os.path.join(cls.desk.home, OPENED)
        script = os.path.join(cls.desk.home, "browser.sh")
        write(script, f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{cls.opened}"\n')
        os.chmod(script, 0o755)
        apps = os.path.join(env["XDG_DATA_HOME"], "applications")
        kinds = "x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;"
        write(os.path.join(apps, "browser-standin.desktop"),
              "[Desktop Entry]\nType=Application\nName=Browser stand-in\n"
              f"Exec={script} %u\nMimeType={kinds}\nNoDisplay=true\n")
        write(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"),
              "[Default Applications]\n" + "".join(
                  f"{kind}=browser-standin.desktop\n" for kind in kinds.split(";") if kind))
        super().start()

    def setUp(self):
        self.open_start_page()
        self.session.execute("""
            document.querySelectorAll('.probe').forEach((n) => n.remove());
            window.__errors = [];
        """)

    def opened_lines(self):
        try:
            with open(self.opened, encoding="utf-8") as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_opened(self, url):
        harness.wait_until(lambda: url in self.opened_lines(), what=f"the browser to get {url}")

    def add(self, html):
        """Puts `html` at the top of the page; returns its first element."""
        return self.session.execute("""
            const box = document.createElement('div');
            box.className = 'probe';
            box.innerHTML = arguments[0];
            document.body.prepend(box);
            return box.firstElementChild;
        """, html)

    def assert_still_home(self):
        self.assertTrue(self.session.url().startswith("kestu://localhost/"), self.session.url())
        self.assertEqual(self.session.execute("return window.history.length"), self.history)

    def remember_place(self):
        self.history = self.session.execute("return window.history.length")

    def test_blank_target_link_opens_in_the_browser(self):
        self.remember_place()
        link = self.add('<a target="_blank" href="https://kestu.example/blank">blank</a>')
        self.session.click(link)
        self.wait_opened("https://kestu.example/blank")
        self.assert_still_home()

    def test_base_target_and_modifier_keys_take_plain_links(self):
        self.remember_place()
        # The page's base element names the target for links without their own.
        self.session.execute("""
            const base = document.createElement('base');
            base.target = '_blank';
            base.className = 'probe';
            document.head.append(base);
        """)
        self.session.click(self.add('<a href="https://kestu.example/base">base</a>'))
        self.wait_opened("https://kestu.example/base")
        self.session.execute("document.querySelectorAll('base.probe').forEach((n) => n.remove())")
        # Ctrl and Shift take a link of the same window; Alt and Meta leave it.
        self.session.execute("""
            const a = document.createElement('a');
            a.className = 'probe';
            a.href = 'https://kestu.example/modified';
            document.body.prepend(a);
            window.__fates = {};
            for (const mod of ['ctrlKey', 'shiftKey', 'altKey', 'metaKey']) {
                const click = new MouseEvent('click', {bubbles: true, cancelable: true,
                                                       composed: true, [mod]: true});
                // Seen last, after the opener: was the click taken over?
                window.addEventListener('click', function seen(e) {
                    window.removeEventListener('click', seen);
                    window.__fates[mod] = e.defaultPrevented;
                    e.preventDefault();  // the test's own: no navigation either way
                });
                a.dispatchEvent(click);
            }
        """)
        self.assertEqual(self.session.execute("return window.__fates"),
                         {"ctrlKey": True, "shiftKey": True, "altKey": False, "metaKey": False})
        harness.wait_until(lambda: self.opened_lines().count("https://kestu.example/modified") == 2,
                           what="the two modified clicks to reach the browser")
        self.assert_still_home()

    def test_window_open_goes_to_the_browser_and_makes_no_second_view(self):
        self.remember_place()
        handles = self.session.window_handles()
        button = self.add('<button>open</button>')
        self.session.execute("""
            arguments[0].addEventListener('click', () => {
                window.__opened = window.open('https://kestu.example/popup');
            });
        """, button)
        self.session.click(button)
        self.wait_opened("https://kestu.example/popup")
        self.assertIsNone(self.session.execute("return window.__opened"))
        self.assertEqual(self.session.window_handles(), handles)
        self.assert_still_home()

    def test_link_inside_a_shadow_tree(self):
        self.remember_place()
        host = self.add('<kestu-cartao></kestu-cartao>')
        inner = self.session.execute("""
            const root = arguments[0].attachShadow({mode: 'open'});
            root.innerHTML = '<a target="_blank" href="https://kestu.example/shadow"><span>x</span></a>';
            return root.querySelector('span');
        """, host)
        self.session.click(inner)
        self.wait_opened("https://kestu.example/shadow")
        self.assert_still_home()

    def test_refused_and_prevented_links_open_nothing(self):
        self.remember_place()
        # Neither the scope's refusal nor the page's own handling opens anything;
        # a web link clicked afterwards shows that every earlier click was seen.
        mail = self.add('<a target="_blank" href="mailto:ana@kestu.example">mail</a>')
        self.session.click(mail)
        taken = self.add('<a target="_blank" href="https://kestu.example/taken">taken</a>')
        self.session.execute(
            "arguments[0].addEventListener('click', (e) => e.preventDefault())", taken)
        self.session.click(taken)
        self.session.click(self.add('<a target="_blank" href="https://kestu.example/after">a</a>'))
        self.wait_opened("https://kestu.example/after")
        lines = self.opened_lines()
        self.assertNotIn("mailto:ana@kestu.example", lines)
        self.assertNotIn("https://kestu.example/taken", lines)
        # The refusal's text, as the page's console gets it.
        self.assertEqual(harness.invoke(self.session, "plugin:opener|open_url",
                                        {"url": "mailto:ana@kestu.example"}),
                         {"ok": False, "error": "Not allowed to open url mailto:ana@kestu.example"})
        self.assert_still_home()

    def test_page_listeners_never_see_the_invoke_key(self):
        seen = self.session.execute_async("""
            const done = arguments[0];
            const texts = [];
            const grab = (e) => texts.push(e.detail);
            window.addEventListener('kestu:call', grab, true);
            document.addEventListener('kestu:call', grab, true);
            window.__KESTU__.core.invoke('app_platform').then((value) => {
                window.removeEventListener('kestu:call', grab, true);
                document.removeEventListener('kestu:call', grab, true);
                done({value: value, texts: texts});
            });
        """)
        self.assertEqual(seen["value"], "linux-x86_64")
        self.assertTrue(seen["texts"])
        for text in seen["texts"]:
            self.assertNotIn("key", json.loads(text))
        # Nor does the page's world hold the key anywhere a script could read it.
        source = self.session.execute(
            "return Object.getOwnPropertyNames(window).filter((k) => /KEY/.test(k))")
        self.assertEqual(source, [])


FOREIGN_PAGE = b"""<!doctype html><html><head><title>alheia</title>
<script>
  // What a page of another origin would do to hear the host's events.
  window.__heard = [];
  window.__KESTU_INTERNALS__ = {dispatch: (events) => window.__heard.push(events)};
</script></head><body><p>outra origem</p></body></html>"""


class OtherOrigin(harness.ProgramTest):
    def test_a_page_of_another_origin_gets_no_bridge_and_no_events(self):
        harness.page_ready(self.session)
        origin = self.desk.serve_http({"/alheia.html": ("text/html", FOREIGN_PAGE)})
        self.session.execute("location.href = arguments[0]", origin + "/alheia.html")
        harness.wait_until(lambda: self.session.execute("return document.title") == "alheia",
                           what="the page of another origin")
        self.assertEqual(self.session.execute("""
            return {bridge: typeof window.__KESTU__,
                    internals: typeof window.__KESTU_INTERNALS__.addPlugin};
        """), {"bridge": "undefined", "internals": "undefined"})

        # A deep link arrives while it is shown: the host queues it, the page
        # of another origin hears nothing.
        second = subprocess.run([self.binary, "kestuapp://convite/alheia"], env=self.desk.env,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(second.returncode, 0, second.stderr)
        with self.assertRaises(TimeoutError):
            harness.wait_until(lambda: self.session.execute("return window.__heard.length"),
                               timeout=3, what="an event in the page of another origin")

        # Back home, the link waits in the queue; the event was not kept for later.
        self.session.navigate("kestu://localhost/index.html")
        harness.page_ready(self.session)
        self.assertEqual(harness.invoke(self.session, "take_deep_links"),
                         {"ok": True, "value": ["kestuapp://convite/alheia"]})


if __name__ == "__main__":
    unittest.main()
