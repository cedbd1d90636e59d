"""The Debian package, built by cpack from this build folder as
./kestu.sh package builds it from the release one: its computed dependencies,
its contents and lintian's verdict."""

import os
import shutil
import subprocess
import tempfile
import unittest

from staging import APP_ID, build_dir


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        missing = [t for t in ("cpack", "dpkg-deb", "dpkg-shlibdeps", "lintian")
                   if shutil.which(t) is None]
        if missing:
            raise unittest.SkipTest(f"missing tools: {', '.join(missing)}")
        if not os.environ.get("KESTU_E2E_BINARY"):
            raise unittest.SkipTest("the kestu executable is not in this build")
        cls.out = tempfile.mkdtemp(prefix="kestu-deb-")
        config = os.path.join(build_dir(), "CPackConfig.cmake")
        done = subprocess.run(["cpack", "-G", "DEB", "--config", config, "-B", cls.out],
                              capture_output=True, text=True, timeout=300)
        debs = [n for n in os.listdir(cls.out) if n.endswith(".deb")]
        if done.returncode != 0 or len(debs) != 1:
            shutil.rmtree(cls.out, ignore_errors=True)
            raise RuntimeError(f"cpack failed: {done.stdout}{done.stderr}")
        cls.deb = os.path.join(cls.out, debs[0])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out, ignore_errors=True)

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.deb, name], capture_output=True,
                              text=True, check=True).stdout.strip()

    def test_dependencies_come_from_the_linked_libraries(self):
        info = subprocess.run(["dpkg-deb", "-I", self.deb], capture_output=True, text=True,
                              check=True).stdout
        print(info)
        depends = self.field("Depends")
        for library in ("libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0", "libsecret-1-0", "libssl3"):
            with self.subTest(library=library):
                self.assertIn(library + " (>=", depends)
        self.assertEqual((self.field("Package"), self.field("Version")), ("kestu-desk", "0.2.0"))

    def test_holds_the_installed_files_and_no_maintainer_scripts(self):
        listing = subprocess.run(["dpkg-deb", "-c", self.deb], capture_output=True, text=True,
                                 check=True).stdout
        for path in ("./usr/bin/kestu", f"./usr/share/applications/{APP_ID}.desktop",
                     f"./usr/share/metainfo/{APP_ID}.metainfo.xml",
                     f"./usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
                     "./usr/share/doc/kestu-desk/copyright"):
            with self.subTest(path=path):
                self.assertIn(path, listing)
        # Debian's triggers refresh the desktop and icon caches.
        control = subprocess.run(["dpkg-deb", "--ctrl-tarfile", self.deb], capture_output=True,
                                 check=True).stdout
        names = subprocess.run(["tar", "-t"], input=control, capture_output=True,
                               check=True).stdout.decode().split()
        self.assertEqual(sorted(n.lstrip("./") for n in names if n.strip("./")),
                         ["control", "md5sums"])

    def test_lintian_finds_no_errors_or_warnings(self):
        done = subprocess.run(["lintian", "--info", self.deb], capture_output=True, text=True,
                              timeout=300)
        print(done.stdout)
        tags = [line for line in done.stdout.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual(tags, [])
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)


if __name__ == "__main__":
    unittest.main()
