#!/usr/bin/env python3
"""Opens and drops connections to the development server on 127.0.0.1, bounded in count and time.

Usage: churn.py PORT SECONDS MAX_CONNECTIONS

Three kinds, in turn: a TCP connection closed at once, one that sends half a TLS ClientHello
and closes, and one that finishes the handshake and closes without a request. Prints how many
it opened. Only ever connects to 127.0.0.1.
"""
import signal
import socket
import ssl
import sys
import time


def stop(_signum, _frame):
    raise KeyboardInterrupt


def main():
    port = int(sys.argv[1])
    seconds = min(float(sys.argv[2]), 300.0)
    limit = min(int(sys.argv[3]), 100000)
    tls = ssl.create_default_context()
    tls.check_hostname = False
    tls.verify_mode = ssl.CERT_NONE
    hello_start = bytes.fromhex("160301020001000200")  # a record header and the start of a ClientHello
    opened = failed = 0
    deadline = time.monotonic() + seconds
    signal.signal(signal.SIGTERM, stop)
    try:
        while opened < limit and time.monotonic() < deadline:
            kind = opened % 3
            try:
                with socket.create_connection(("127.0.0.1", port), timeout=5) as raw:
                    if kind == 1:
                        raw.sendall(hello_start)
                    elif kind == 2:
                        with tls.wrap_socket(raw, server_hostname="127.0.0.1"):
                            pass
            except OSError:
                failed += 1
            opened += 1
    except KeyboardInterrupt:
        pass
    print(f"churn opened {opened} connections, {failed} failed to connect", flush=True)


if __name__ == "__main__":
    main()
