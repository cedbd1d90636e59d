#!/usr/bin/env python3
"""HTTPS release server for the updater's tests, on 127.0.0.1 only.

Usage: release_server.py ROOT CERT KEY PORT_FILE LOG [TLS]

Serves the files under ROOT. Beside a file NAME, NAME.status holds the
answer's status (default 200; 204 sends no body), NAME.location makes it
a redirect (302) to the address it holds, and NAME.stall makes the answer
stop halfway through the body. Each request's path is appended to LOG. Once
listening, the port is written to PORT_FILE. TLS "1.1" offers nothing newer
than TLS 1.1 (default: what the ssl module offers).
"""
import http.server
import os
import ssl
import sys
import threading
import warnings

root, cert, key, port_file, log = sys.argv[1:6]
tls = sys.argv[6] if len(sys.argv) > 6 else 'current'
root = os.path.realpath(root)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def do_GET(self):
        with open(log, 'a') as f:
            f.write(self.path + '\n')
        path = os.path.realpath(os.path.join(root, self.path.split('?')[0].lstrip('/')))
        status, body = 404, b'not found'
        if os.path.isfile(path + '.location') and path.startswith(root + os.sep):
            with open(path + '.location') as f:
                location = f.read()
            self.send_response(302)
            self.send_header('Location', location)
            self.send_header('Content-Length', '0')
            self.end_headers()
            return
        if path.startswith(root + os.sep):
            if os.path.isfile(path + '.status'):
                with open(path + '.status') as f:
                    status, body = int(f.read()), b''
            if os.path.isfile(path):
                with open(path, 'rb') as f:
                    body = f.read()
                if not os.path.isfile(path + '.status'):
                    status = 200
        self.send_response(status)
        if status == 204:
            self.end_headers()
            return
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        if os.path.isfile(path + '.stall'):
            self.wfile.write(body[:len(body) // 2])
            self.wfile.flush()
            threading.Event().wait()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
if tls == '1.1':
    warnings.simplefilter('ignore', DeprecationWarning)
    context.set_ciphers('DEFAULT:@SECLEVEL=0')
    context.minimum_version = ssl.TLSVersion.TLSv1
    context.maximum_version = ssl.TLSVersion.TLSv1_1
server.socket = context.wrap_socket(server.socket, server_side=True)
with open(port_file + '.tmp', 'w') as f:
    f.write(str(server.server_address[1]))
os.rename(port_file + '.tmp', port_file)
server.serve_forever()
