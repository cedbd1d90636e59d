"""The install rules run into a throwaway folder, as a package build runs them."""

import os
import shutil
import subprocess
import tempfile
import unittest

APP_ID = "net.kestudesk.desktop"
ENTRY = APP_ID + ".desktop"


def build_dir():
    folder = os.environ.get("KESTU_BUILD_DIR")
    if not folder or not os.path.isdir(folder):
        raise unittest.SkipTest("KESTU_BUILD_DIR is not set to a build folder")
    return folder


class Staging:
    """DESTDIR=ROOT cmake --install BUILD --prefix /usr; removed on close()."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="kestu-stage-")
        env = dict(os.environ, DESTDIR=self.root)
        done = subprocess.run(["cmake", "--install", build_dir(), "--prefix", "/usr"],
                              env=env, capture_output=True, text=True, timeout=120)
        if done.returncode != 0:
            self.close()
            raise RuntimeError(f"cmake --install failed: {done.stdout}{done.stderr}")
        self.prefix = os.path.join(self.root, "usr")
        self.share = os.path.join(self.prefix, "share")
        self.bin = os.path.join(self.prefix, "bin")

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)

    def entry_path(self):
        return self.path("share", "applications", ENTRY)

    def entry_value(self, key):
        with open(self.entry_path(), encoding="utf-8") as f:
            for line in f:
                name, sep, value = line.rstrip("\n").partition("=")
                if sep and name == key:
                    return value
        return None

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)
