"""A small W3C WebDriver client over Python's standard library."""

import json
import urllib.error
import urllib.request

# The key under which a W3C web element reference travels.
ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"


class WebDriverError(Exception):
    def __init__(self, status, error, message):
        super().__init__(f"{status} {error}: {message}")
        self.error = error


def request(method, url, body=None, timeout=60):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(url, data=data, method=method,
                                 headers={"Content-Type": "application/json; charset=utf-8"})
    try:
        with urllib.request.urlopen(req, timeout=timeout) as resp:
            answer = json.loads(resp.read() or b"{}")
    except urllib.error.HTTPError as e:
        try:
            value = json.loads(e.read()).get("value", {})
        except ValueError:
            value = {}
        raise WebDriverError(e.code, value.get("error", "unknown"), value.get("message", "")) from None
    return answer.get("value")


class Session:
    """One WebDriver session of a browser (our program) the driver started."""

    def __init__(self, driver_url, capabilities, timeout=60):
        value = request("POST", f"{driver_url}/session", {"capabilities": capabilities}, timeout)
        self.driver_url = driver_url
        self.id = value["sessionId"]
        self.capabilities = value.get("capabilities", {})
        self.base = f"{driver_url}/session/{self.id}"

    def _call(self, method, path, body=None, timeout=60):
        return request(method, self.base + path, body, timeout)

    def close(self):
        try:
            self._call("DELETE", "", timeout=20)
        except (WebDriverError, OSError):
            pass

    def navigate(self, url):
        self._call("POST", "/url", {"url": url})

    def url(self):
        return self._call("GET", "/url")

    def execute(self, script, *args):
        """Runs `script` as a function body in the page; its return value comes back."""
        return self._call("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        """Like execute, with a callback as the last argument that the script must call."""
        return self._call("POST", "/execute/async", {"script": script, "args": list(args)})

    def set_script_timeout(self, ms):
        self._call("POST", "/timeouts", {"script": ms})

    def find(self, css):
        return self._call("POST", "/element", {"using": "css selector", "value": css})

    def click(self, element):
        """Element Click: the driver scrolls it into view and clicks its centre."""
        self._call("POST", f"/element/{element[ELEMENT_KEY]}/click", {})

    def switch_to_frame(self, element):
        self._call("POST", "/frame", {"id": element})

    def switch_to_top(self):
        self._call("POST", "/frame", {"id": None})

    def window_handles(self):
        return self._call("GET", "/window/handles")

    def switch_to_window(self, handle):
        self._call("POST", "/window", {"handle": handle})

    def window_rect(self):
        return self._call("GET", "/window/rect")

    def title(self):
        return self._call("GET", "/title")
