"""The build's trust-anchor step leaves out what a build machine's
administrator added to the local certificate store.

In a mount namespace of its own (the machine's store stays as it is) the test
adds a throwaway CA under /usr/local/share/ca-certificates, merges the system
store with update-ca-certificates as Debian does, then runs the same step the
build runs (src/irc/trust_anchors.cmake) and reads the anchors it wrote.
Needs root for the namespace; skips otherwise.
"""

import glob
import os
import re
import shutil
import subprocess
import tempfile
import unittest

SCRIPT = os.environ.get("KESTU_TRUST_ANCHOR_SCRIPT", "")
CMAKE = os.environ.get("KESTU_CMAKE", "cmake")
PUBLIC_ROOTS = "/usr/share/ca-certificates/mozilla"
PEM = re.compile(r"-----BEGIN CERTIFICATE-----(.*?)-----END CERTIFICATE-----", re.S)


def certificates(text):
    """The certificates of a PEM text in order, as base64 without blanks."""
    return ["".join(body.split()) for body in PEM.findall(text)]


def read(path):
    with open(path, encoding="ascii") as f:
        return f.read()


class LocalCaIsNoAnchor(unittest.TestCase):
    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("needs root for a mount namespace")
        for tool in ("unshare", "update-ca-certificates", "openssl", CMAKE):
            if shutil.which(tool) is None:
                self.skipTest(tool + " is not installed")
        if not SCRIPT:
            self.skipTest("KESTU_TRUST_ANCHOR_SCRIPT is not set")
        probe = subprocess.run(["unshare", "--mount", "true"], capture_output=True, text=True)
        if probe.returncode != 0:
            self.skipTest("no mount namespace here: " + probe.stderr.strip())
        self.tmp = tempfile.mkdtemp(prefix="kestu-anchors-")
        self.addCleanup(shutil.rmtree, self.tmp)

    def path(self, name):
        return os.path.join(self.tmp, name)

    def test_ca_added_to_the_local_store_is_not_built_in(self):
        local = self.path("local")
        hooks = self.path("hooks")  # none: Java's keystore hook and the like stay out
        os.mkdir(local)
        os.mkdir(hooks)
        shutil.copy("/etc/ca-certificates.conf", self.path("ca-certificates.conf"))
        subprocess.run(
            ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
             "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
             "-subj", "/CN=Kestu test build-host CA",
             "-keyout", self.path("local-ca.key"),
             "-out", os.path.join(local, "kestu-test-build-host.crt")],
            check=True, capture_output=True)
        step = f"""
mount --bind '{local}' /usr/local/share/ca-certificates
mount -t tmpfs tmpfs /etc/ssl/certs
update-ca-certificates --fresh --certsconf '{self.path("ca-certificates.conf")}' \
    --hooksdir '{hooks}' >/dev/null
cp /etc/ssl/certs/ca-certificates.crt '{self.path("merged.pem")}'
'{CMAKE}' -DKESTU_TRUST_ANCHOR_OUTPUT='{self.path("anchors.cpp")}' -P '{SCRIPT}'
"""
        run = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-ec", step],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)

        local_ca = certificates(read(os.path.join(local, "kestu-test-build-host.crt")))[0]
        # The namespace really made it part of the system's store.
        self.assertTrue(local_ca in certificates(read(self.path("merged.pem"))),
                        "the merged store lacks the test's CA")

        anchors = certificates(read(self.path("anchors.cpp")))
        self.assertFalse(local_ca in anchors, "the build host's CA became an anchor")
        # Exactly the public roots, in the order of their sorted file names.
        public = [cert
                  for name in sorted(glob.glob(os.path.join(PUBLIC_ROOTS, "*.crt")))
                  for cert in certificates(read(name))]
        self.assertGreater(len(public), 100)
        self.assertTrue(anchors == public,
                        f"{len(anchors)} anchors, {len(public)} public roots, not the same list")


if __name__ == "__main__":
    unittest.main()
