"""End-to-end harness: a private display, D-Bus session bus, window manager
and WebDriver for one test module, all torn down with it.

    with Desktop(window_manager=True) as desk:
        session = desk.start_program(binary, args)
        ...

The display is Xvfb (with openbox as the window manager when asked for), or
with KESTU_E2E_DISPLAY_SERVER=wayland a headless Weston, which is its own
window manager. Weston's headless backend offers no tool that lists windows:
every Wayland client of the desktop logs its requests and events
(WAYLAND_DEBUG=client) to its stderr, and wayland_toplevels() reads the
windows from such a log.

Nothing here sleeps for a fixed time: every wait polls a condition until a
deadline and fails with what it waited for.
"""

import http.server
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest

import webdriver


def wait_until(condition, timeout=20.0, what="condition", interval=0.02):
    """Polls condition() until it returns a true value, which is returned."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except Exception as e:  # noqa: BLE001 - a poll may fail until ready
            last_error = e
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            raise TimeoutError(f"timed out after {timeout:.0f}s waiting for {what}{detail}")
        time.sleep(interval)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_socket(server, path, timeout):
    """Waits until the Unix socket `path` accepts a connection, failing at once
    if `server` (a process) ends first."""
    def listening():
        if server.poll() is not None:
            raise RuntimeError(f"{server.args[0]} ended with code {server.returncode}")
        with socket.socket(socket.AF_UNIX) as s:
            s.connect(path)
        return True

    wait_until(listening, timeout, what=f"a server to listen on {path}")


def require_tools(*names):
    missing = [n for n in names if shutil.which(n) is None]
    if missing:
        raise unittest.SkipTest(f"missing tools: {', '.join(missing)}")


def display_server():
    """The display server the end-to-end tests run on: "x11" or "wayland"."""
    return os.environ.get("KESTU_E2E_DISPLAY_SERVER") or "x11"


_TOPLEVEL_LINE = re.compile(
    r"(?:get_toplevel\(new id xdg_toplevel@(?P<new>\d+)\))"
    r"|(?:xdg_toplevel@(?P<id>\d+)\.(?P<what>set_title|set_app_id|destroy)\((?P<arg>[^)]*)\))")


def wayland_toplevels(log):
    """The xdg top-level windows still alive at the end of a WAYLAND_DEBUG
    client log of one program, oldest first: [{"id", "title", "app_id"}].
    A window that was hidden was destroyed, and showing it again made a new one."""
    alive = {}
    for match in _TOPLEVEL_LINE.finditer(log):
        if match.group("new"):
            alive[match.group("new")] = {"id": match.group("new"), "title": None, "app_id": None}
            continue
        window = alive.get(match.group("id"))
        if window is None:
            continue
        if match.group("what") == "destroy":
            del alive[match.group("id")]
        else:
            key = "title" if match.group("what") == "set_title" else "app_id"
            window[key] = match.group("arg").strip('"')
    return list(alive.values())


class Desktop:
    """Xvfb (+ openbox) or headless Weston + private session bus + throwaway
    home for one test module."""

    def __init__(self, window_manager=False, screen="1600x1200x24", server=None,
                 compositor="weston"):
        self.window_manager = window_manager
        self.screen = screen
        self.server = server or display_server()
        self.wayland = self.server == "wayland"
        # "sway" where a test needs what Weston lacks (xdg-activation).
        self.compositor = compositor
        self.processes = []
        self.sessions = []
        self.servers = []
        self.env = None
        self.display = None
        self.driver_url = None

    # -- set-up -----------------------------------------------------------
    def __enter__(self):
        tools = ["dbus-daemon", "WebKitWebDriver"]
        if self.wayland:
            tools += ["sway", "setpriv"] if self.compositor == "sway" else ["weston"]
        else:
            tools += ["Xvfb", "xprop", "xwininfo", "xdotool"]
            if self.window_manager:
                tools.append("openbox")
        require_tools(*tools)
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start(self):
        self.home = tempfile.mkdtemp(prefix="kestu-e2e-")
        runtime = os.path.join(self.home, "run")
        os.mkdir(runtime, 0o700)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                            "XDG_SESSION_TYPE", "WEBKIT_INSPECTOR_SERVER")}
        env.update({
            "HOME": self.home,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "NO_AT_BRIDGE": "1",
            "GDK_BACKEND": self.server,
            "LIBGL_ALWAYS_SOFTWARE": "1",
        })
        self.env = env
        if self.wayland and self.compositor == "sway":
            self._start_sway()
        elif self.wayland:
            self._start_weston()
        else:
            self._start_xvfb()
        self._start_bus()
        if self.window_manager and not self.wayland:
            self._start_openbox()

    def _spawn(self, args, **kw):
        proc = subprocess.Popen(args, env=self.env, start_new_session=True, **kw)
        self.processes.append(proc)
        return proc

    def _start_xvfb(self):
        # -displayfd: Xvfb picks a free display itself and writes its number.
        read_fd, write_fd = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.screen,
                     "-nolisten", "tcp"], pass_fds=(write_fd,),
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"
        self.env["DISPLAY"] = self.display

    def _start_weston(self, timeout=20):
        # The runtime folder is this desktop's own: the socket's name is free.
        name = "wayland-kestu"
        width, height = self.screen.split("x")[:2]
        weston = self._spawn(["weston", "--backend=headless-backend.so", f"--socket={name}",
                              "--no-config", "--idle-time=0", f"--width={width}",
                              f"--height={height}",
                              f"--log={os.path.join(self.home, 'weston.log')}"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for_socket(weston, os.path.join(self.env["XDG_RUNTIME_DIR"], name), timeout)
        self.display = name
        self.env["WAYLAND_DISPLAY"] = name
        self.env["WAYLAND_DEBUG"] = "client"

    def _start_sway(self, timeout=20):
        # Sway refuses to run as root: as root it runs as nobody, in a runtime
        # folder of its own that the programs (root) still reach.
        runtime = os.path.join(self.home, "sway")
        os.mkdir(runtime, 0o700)
        config = os.path.join(self.home, "sway.conf")
        with open(config, "w") as f:
            f.write("focus_on_window_activation focus\n")
        args = ["sway", "-c", config]
        if os.geteuid() == 0:
            os.chown(runtime, 65534, 65534)
            os.chmod(self.home, 0o755)
            args = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", *args]
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": runtime,
               "XDG_RUNTIME_DIR": runtime, "WLR_BACKENDS": "headless",
               "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}
        log = open(os.path.join(self.home, "sway.log"), "wb")
        sway = subprocess.Popen(args, env=env, start_new_session=True,
                                stdout=log, stderr=subprocess.STDOUT)
        log.close()
        self.processes.append(sway)
        path = os.path.join(runtime, "wayland-1")
        wait_for_socket(sway, path, timeout)
        # An absolute WAYLAND_DISPLAY: the programs keep their own runtime folder.
        self.display = path
        self.env["WAYLAND_DISPLAY"] = path
        self.env["WAYLAND_DEBUG"] = "client"

    def _start_bus(self):
        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        address = bus.stdout.readline().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _start_openbox(self):
        self._spawn(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
        wait_until(lambda: "window id #" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]),
                   what="openbox to manage the screen")

    # -- programs ---------------------------------------------------------
    def run(self, args, check=False, timeout=20):
        done = subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=timeout)
        if check and done.returncode != 0:
            raise RuntimeError(f"{args[0]} failed: {done.stderr.strip()}")
        return done.stdout

    def start_driver(self):
        if self.driver_url:
            return self.driver_url
        port = free_port()
        # The programs it starts write their stderr to the driver's.
        self.driver_log = os.path.join(self.home, "driver.log")
        with open(self.driver_log, "wb") as log:
            self._spawn(["WebKitWebDriver", f"--port={port}", "--host=127.0.0.1"],
                        stdout=subprocess.DEVNULL, stderr=log)
        url = f"http://127.0.0.1:{port}"
        wait_until(lambda: webdriver.request("GET", f"{url}/status", timeout=2) is not None,
                   what="WebKitWebDriver to listen")
        self.driver_url = url
        return url

    def start_program(self, binary, args=(), timeout=60):
        """Starts `binary` through WebDriver and returns the session driving it."""
        url = self.start_driver()
        caps = {"alwaysMatch": {"webkitgtk:browserOptions": {
            "binary": os.path.abspath(binary), "args": list(args)}}}
        session = webdriver.Session(url, caps, timeout=timeout)
        self.sessions.append(session)
        return session

    def launch_inspectable(self, args):
        """Starts `args` as a child of this process (so its exit status can be
        read) with WebKit's remote inspector on a free port; a driver attaches
        later with attach(). Returns (process, inspector port); the process's
        stderr is in its `stderr_log` file, the wall-clock time just before it
        was started in `started_at`."""
        port = free_port()
        env = dict(self.env, WEBKIT_INSPECTOR_SERVER=f"127.0.0.1:{port}")
        # stderr goes to a file: a pipe nobody reads could stall the program.
        log = tempfile.TemporaryFile(dir=self.home)
        started_at = time.time()
        proc = subprocess.Popen(list(args), env=env, start_new_session=True,
                                stdout=subprocess.DEVNULL, stderr=log)
        proc.stderr_log = log
        proc.started_at = started_at
        self.processes.append(proc)
        return proc, port

    def attach(self, inspector_port, timeout=60):
        """A WebDriver session of the program listening on `inspector_port`,
        through a driver of its own in target mode. Returns (session, driver)."""
        port = free_port()
        driver = self._spawn(["WebKitWebDriver", f"--port={port}", "--host=127.0.0.1",
                              f"--target=127.0.0.1:{inspector_port}"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        url = f"http://127.0.0.1:{port}"
        wait_until(lambda: webdriver.request("GET", f"{url}/status", timeout=2) is not None,
                   what="WebKitWebDriver to listen")
        # The inspector server may not listen yet: the first tries fail.
        session = wait_until(lambda: webdriver.Session(url, {}, timeout=10), timeout,
                             what="a session of the running program")
        self.sessions.append(session)
        return session, driver

    def stop(self, proc, timeout=10):
        """Ends `proc`'s process group (SIGTERM, then SIGKILL) and waits for it."""
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(proc.pid, sig)
            except ProcessLookupError:
                pass
            try:
                proc.wait(timeout=timeout)
                break
            except subprocess.TimeoutExpired:
                continue
        if proc in self.processes:
            self.processes.remove(proc)
        if getattr(proc, "stderr_log", None):
            proc.stderr_log.close()

    def serve_http(self, files):
        """Serves {path: (content type, bytes)} on 127.0.0.1; returns the origin."""
        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):  # noqa: N802 - the stdlib's name
                entry = files.get(self.path.split("?")[0])
                if entry is None:
                    self.send_error(404)
                    return
                kind, body = entry
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.servers.append(server)
        return f"http://127.0.0.1:{server.server_address[1]}"

    def serve_folder(self, root):
        """Serves every file under `root` on 127.0.0.1; returns the origin."""
        kinds = {".html": "text/html; charset=utf-8", ".js": "text/javascript",
                 ".css": "text/css", ".wasm": "application/wasm", ".png": "image/png",
                 ".svg": "image/svg+xml", ".json": "application/json"}
        files = {}
        for folder, _, names in os.walk(root):
            for name in names:
                path = os.path.join(folder, name)
                kind = kinds.get(os.path.splitext(name)[1], "application/octet-stream")
                with open(path, "rb") as f:
                    files["/" + os.path.relpath(path, root).replace(os.sep, "/")] = (kind, f.read())
        return self.serve_http(files)

    # -- windows ------------------------------------------------------------
    def shown_windows(self, title, log=None):
        """The shown top-level windows titled `title`: X window ids, or on
        Wayland the xdg_toplevel ids in `log` (a WAYLAND_DEBUG client log; the
        one of the programs the driver started when not given)."""
        if not self.wayland:
            return self.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"]).split()
        if log is None:
            with open(self.driver_log, errors="replace") as f:
                log = f.read()
        return [w["id"] for w in wayland_toplevels(log) if w["title"] == title]

    # -- X windows --------------------------------------------------------
    def find_window(self, name, timeout=20):
        """The id of the visible top-level window titled `name`."""
        def search():
            out = self.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"]).split()
            return out[0] if out else None
        return wait_until(search, timeout, what=f"a visible window named {name!r}")

    def xprop(self, window, *props):
        return self.run(["xprop", "-id", window, *props], check=True)

    def geometry(self, window):
        """(width, height) of the window's client area, as xwininfo reports it."""
        out = self.run(["xwininfo", "-id", window], check=True)
        values = {}
        for line in out.splitlines():
            if ":" in line:
                key, _, value = line.strip().partition(":")
                values[key.strip()] = value.strip()
        return int(values["Width"]), int(values["Height"])

    # -- tear-down ----------------------------------------------------------
    def __exit__(self, *exc):
        # No DELETE of the sessions: the driver would wait for the program to
        # end by itself. The driver and the program it started share the
        # driver's process group, which goes below.
        for server in self.servers:
            server.shutdown()
        for proc in reversed(self.processes):
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for proc in reversed(self.processes):
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
        for proc in self.processes:
            log = getattr(proc, "stderr_log", None)
            if log:
                log.close()
        if getattr(self, "home", None):
            shutil.rmtree(self.home, ignore_errors=True)
        return False


def program_binary():
    """The program under test, from the environment ctest sets."""
    binary = os.environ.get("KESTU_E2E_BINARY")
    if not binary or not os.path.exists(binary):
        raise unittest.SkipTest("KESTU_E2E_BINARY is not set to a built program")
    return binary


def invoke(session, cmd, args=None):
    """Calls window.__KESTU__.core.invoke in the page; returns {"ok":..,"value"|"error":..}."""
    return session.execute_async(
        """
        const [cmd, args, done] = arguments;
        if (!window.__KESTU__) { done({ok: false, error: 'no bridge'}); return; }
        window.__KESTU__.core.invoke(cmd, args).then(
            (value) => done({ok: true, value: value}),
            (error) => done({ok: false, error: error}));
        """, cmd, {} if args is None else args)


def switch_to_window_showing(session, url_prefix):
    """Makes the window whose page address starts with `url_prefix` the session's
    current one (a browser may open a window of its own for the session)."""
    for handle in session.window_handles():
        session.switch_to_window(handle)
        if session.url().startswith(url_prefix):
            return handle
    raise RuntimeError(f"no window shows {url_prefix}")


def page_ready(session):
    """Waits until the start page's module script has run."""
    return wait_until(lambda: session.execute(
        "return document.readyState === 'complete' && document.documentElement.dataset.modulo"),
        what="the start page's module script")


def raw_call(session, detail):
    """Sends `detail` (any JSON value, sent as its text) straight to the relay, as a
    page script could, bypassing the core script; returns the relay's answer."""
    return session.execute_async(
        """
        const [detail, done] = arguments;
        const id = detail.id;
        document.addEventListener('kestu:answer', function on(event) {
            const answer = JSON.parse(event.detail);
            if (answer.id !== id) return;
            document.removeEventListener('kestu:answer', on);
            done(answer.answer);
        });
        document.dispatchEvent(new CustomEvent('kestu:call', {detail: JSON.stringify(detail)}));
        """, detail)


class DesktopTest(unittest.TestCase):
    """One desktop for the whole test class; start() puts on it what the class drives."""

    window_manager = False
    desktop_options = {}  # more arguments of Desktop

    @classmethod
    def setUpClass(cls):
        cls.desk = Desktop(window_manager=cls.window_manager, **cls.desktop_options).__enter__()
        try:
            cls.start()
        except BaseException:
            cls.desk.__exit__(None, None, None)
            raise

    @classmethod
    def start(cls):
        pass

    @classmethod
    def tearDownClass(cls):
        cls.desk.__exit__(None, None, None)


class ProgramTest(DesktopTest):
    """One desktop and one driven program for the whole test class."""

    program_args = ()

    @classmethod
    def setUpClass(cls):
        cls.binary = program_binary()
        super().setUpClass()

    @classmethod
    def start(cls):
        cls.session = cls.desk.start_program(cls.binary, cls.program_args)
        cls.session.set_script_timeout(30000)
        page_ready(cls.session)

    def open_start_page(self):
        if not self.session.url().startswith("kestu://localhost/"):
            self.session.navigate("kestu://localhost/index.html")
        page_ready(self.session)
