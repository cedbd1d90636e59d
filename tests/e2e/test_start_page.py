"""The start page as the program serves it: from the custom scheme, with its
content-security policy in the response header, module script and streaming
WebAssembly working, inline scripts without a hash blocked."""

import unittest

import harness


class StartPage(harness.ProgramTest):
    def test_served_from_the_custom_scheme(self):
        self.assertEqual(self.session.url(), "kestu://localhost/index.html")
        self.assertEqual(self.session.execute("return document.documentElement.lang"), "pt-BR")

    def test_response_carries_the_policy_header(self):
        headers = self.session.execute_async("""
            const done = arguments[0];
            fetch(location.href).then(
                (r) => done({status: r.status, type: r.headers.get('content-type'),
                             csp: r.headers.get('content-security-policy')}),
                (e) => done({error: String(e)}));
        """)
        self.assertEqual(headers.get("status"), 200, headers)
        self.assertTrue(headers["type"].startswith("text/html"), headers)
        csp = headers["csp"] or ""
        self.assertIn("script-src 'self'", csp)
        self.assertIn("default-src 'self'", csp)

    def test_module_script_ran(self):
        self.assertEqual(self.session.execute("return document.documentElement.dataset.modulo"), "ok")

    def test_webassembly_compiles_from_a_stream(self):
        harness.wait_until(
            lambda: self.session.execute("return document.documentElement.dataset.wasm"),
            what="the WebAssembly probe")
        self.assertEqual(self.session.execute("return document.documentElement.dataset.wasm"), "ok")

    def test_inline_script_without_hash_is_blocked_by_the_header_policy(self):
        result = self.session.execute_async("""
            const done = arguments[0];
            fetch(location.href).then((r) => {
                const header = r.headers.get('content-security-policy');
                const norm = (p) => p.replace(/\\s+/g, ' ').replace(/;\\s*$/, '').trim();
                document.addEventListener('securitypolicyviolation', (e) => {
                    // The page also has a meta policy; the header's must block it too.
                    if (norm(e.originalPolicy) !== norm(header)) return;
                    done({directive: e.effectiveDirective,
                          ran: document.documentElement.dataset.inline || null});
                });
                const script = document.createElement('script');
                script.textContent = 'document.documentElement.dataset.inline = "ran";';
                document.head.appendChild(script);
            });
        """)
        self.assertEqual(result["ran"], None)
        self.assertTrue(result["directive"].startswith("script-src"), result)
        self.assertIsNone(self.session.execute("return document.documentElement.dataset.inline || null"))

    def test_eval_is_refused(self):
        refused = self.session.execute("""
            try { eval('1'); return false; } catch (e) { return e instanceof EvalError; }
        """)
        self.assertTrue(refused)


if __name__ == "__main__":
    unittest.main()
