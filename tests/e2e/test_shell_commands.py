"""The shell's own query commands in the real window: what GTK and GDK report
about the window, its monitors and its web view, the path texts and events,
all through the bridge under the access table the program ships with."""

import unittest

import harness


class ShellCommands(harness.ProgramTest):
    window_manager = True

    def setUp(self):
        self.open_start_page()

    def value(self, cmd, args=None):
        answer = harness.invoke(self.session, cmd, args)
        self.assertTrue(answer["ok"], (cmd, answer))
        return answer["value"]

    def test_window_queries(self):
        w = "plugin:window|"
        self.assertEqual(self.value(w + "get_all_windows"), ["main"])
        self.assertEqual(self.value(w + "title"), "Kestu")
        self.assertEqual(self.value(w + "scale_factor"), 1.0)
        self.assertEqual(self.value(w + "inner_size"), {"width": 1280, "height": 800})
        for flag, expected in (("is_visible", True), ("is_enabled", True),
                               ("is_decorated", False), ("is_resizable", True),
                               ("is_closable", True), ("is_minimized", False),
                               ("is_always_on_top", False)):
            self.assertEqual(self.value(w + flag), expected, flag)
        self.assertEqual(set(self.value(w + "inner_position")), {"x", "y"})
        self.assertIn(self.value(w + "theme"), ("light", "dark"))
        self.assertEqual(set(self.value(w + "cursor_position")), {"x", "y"})

    def test_monitors_of_the_display(self):
        w = "plugin:window|"
        monitors = self.value(w + "available_monitors")
        self.assertEqual(len(monitors), 1, monitors)
        screen = monitors[0]
        self.assertEqual(screen["size"], {"width": 1600, "height": 1200})
        self.assertEqual(screen["position"], {"x": 0, "y": 0})
        self.assertEqual(screen["scaleFactor"], 1.0)
        self.assertEqual(set(screen["workArea"]), {"position", "size"})
        self.assertEqual(self.value(w + "primary_monitor"), screen)
        self.assertEqual(self.value(w + "current_monitor"), screen)
        self.assertEqual(self.value(w + "monitor_from_point", {"x": 10, "y": 10}), screen)
        self.assertIsNone(self.value(w + "monitor_from_point", {"x": 5000, "y": 10}))

    def test_webview_and_app(self):
        self.assertEqual(self.value("plugin:webview|get_all_webviews"),
                         [{"label": "main", "windowLabel": "main"}])
        self.assertEqual(self.value("plugin:webview|webview_size"), {"width": 1280, "height": 800})
        self.assertEqual(self.value("plugin:webview|webview_position"), {"x": 0, "y": 0})
        # The shipped program never opens developer tools.
        self.assertIsNone(self.value("plugin:webview|internal_toggle_devtools"))
        self.assertTrue(self.value("plugin:app|identifier"))
        self.assertTrue(self.value("plugin:app|shell_version"))
        self.assertTrue(self.value("plugin:app|supports_multiple_windows"))

    def test_paths_and_events(self):
        self.assertEqual(self.value("plugin:path|join", {"paths": ["a", "../b", "c.txt"]}),
                         "b/c.txt")
        config = self.value("plugin:path|resolve_directory", {"directory": "AppConfig"})
        self.assertTrue(config.startswith("/"), config)
        got = self.session.execute_async("""
            const done = arguments[0];
            const k = window.__KESTU__;
            k.event.listen('e2e:ping', (e) => done(e.payload)).then(() =>
                k.core.invoke('plugin:event|emit', {event: 'e2e:ping', payload: {n: 7}}));
        """)
        self.assertEqual(got, {"n": 7})
        self.assertFalse(harness.invoke(self.session, "plugin:event|emit", {"event": "a b"})["ok"])
        # Granted by the table, not built.
        self.assertEqual(harness.invoke(self.session, "plugin:menu|new"),
                         {"ok": False, "error": "Command plugin:menu|new not found"})

    def test_payload_nested_too_deep_is_refused_and_the_program_goes_on(self):
        # The host once recursed once per level reading and writing a payload;
        # the page's own JSON.stringify gives up at some depth of its own, so
        # the deepest it writes is sent.
        for cmd, target in (("plugin:event|emit", None), ("plugin:event|emit_to", "main")):
            answer = self.session.execute_async("""
                const [cmd, target, done] = arguments;
                const nest = (levels) => {
                    let value = [];
                    for (let i = 1; i < levels; i++) value = [value];
                    return value;
                };
                let levels = 100000;
                for (; levels > 200; levels = Math.floor(levels * 0.8)) {
                    try { JSON.stringify(nest(levels)); break; } catch (e) {}
                }
                const args = {event: 'e2e:deep', payload: nest(levels)};
                if (target) args.target = target;
                window.__KESTU__.core.invoke(cmd, args).then(
                    (value) => done({levels: levels, ok: true, value: value}),
                    (error) => done({levels: levels, ok: false, error: String(error)}));
            """, cmd, target)
            self.assertGreater(answer.pop("levels"), 200)
            self.assertEqual(answer, {"ok": False, "error":
                                      "invalid bridge message: nested more than 128 levels deep"})
        self.assertTrue(self.value("plugin:app|identifier"))

if __name__ == "__main__":
    unittest.main()
