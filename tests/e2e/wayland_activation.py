"""A Wayland client of a few lines that asks the compositor for an
xdg-activation token, as a launcher does before it starts a program (which
finds the token in XDG_ACTIVATION_TOKEN)."""

import socket
import struct

DISPLAY, REGISTRY, SYNC, ACTIVATION, TOKEN = 1, 2, 3, 4, 5


def _message(obj, opcode, payload=b""):
    return struct.pack("<II", obj, ((8 + len(payload)) << 16) | opcode) + payload


def _string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def _read_string(payload):
    (length,) = struct.unpack("<I", payload[:4])
    return payload[4:4 + length - 1].decode()


def _events(sock):
    buffer = b""
    while True:
        while len(buffer) >= 8:
            obj, word = struct.unpack("<II", buffer[:8])
            size = word >> 16
            if len(buffer) < size:
                break
            yield obj, word & 0xFFFF, buffer[8:size]
            buffer = buffer[size:]
        chunk = sock.recv(65536)
        if not chunk:
            raise RuntimeError("the compositor closed the connection")
        buffer += chunk


def activation_token(socket_path, timeout=20):
    """A fresh token from the compositor listening on `socket_path`."""
    with socket.socket(socket.AF_UNIX) as sock:
        sock.settimeout(timeout)
        sock.connect(socket_path)
        # wl_display.get_registry, then a sync to know when every global was told.
        sock.sendall(_message(DISPLAY, 1, struct.pack("<I", REGISTRY))
                     + _message(DISPLAY, 0, struct.pack("<I", SYNC)))
        events = _events(sock)
        name = None
        for obj, opcode, payload in events:
            if obj == REGISTRY and opcode == 0 and _read_string(payload[4:]) == "xdg_activation_v1":
                (name,) = struct.unpack("<I", payload[:4])
            elif obj == SYNC:
                break
        if name is None:
            raise RuntimeError("the compositor has no xdg_activation_v1")
        # bind, xdg_activation_v1.get_activation_token, xdg_activation_token_v1.commit
        sock.sendall(_message(REGISTRY, 0, struct.pack("<I", name) + _string("xdg_activation_v1")
                              + struct.pack("<II", 1, ACTIVATION))
                     + _message(ACTIVATION, 1, struct.pack("<I", TOKEN))
                     + _message(TOKEN, 3))
        for obj, opcode, payload in events:
            if obj == TOKEN and opcode == 0:
                return _read_string(payload)
            if obj == DISPLAY and opcode == 0:
                raise RuntimeError("the compositor refused the token request")
