"""An FTP or FTPS server for the tests, on 127.0.0.1.

Run with Debian's /usr/bin/python3 (python3-pyftpdlib, python3-openssl). It serves one user whose home is
the given folder, with every permission. It exits when its parent stops it (SIGTERM) or when the port is
taken (exit status 3), so the starter can try another port.
"""

import argparse
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler, TLS_FTPHandler
from pyftpdlib.ioloop import timer
from pyftpdlib.servers import FTPServer


def recording(base, path):
    class Recording(base):
        def pre_process_command(self, line, cmd, arg):
            with open(path, "a", encoding="utf-8", errors="replace") as record:
                record.write(("PASS ***" if cmd == "PASS" else line) + "\n")
            super().pre_process_command(line, cmd, arg)

    return Recording


def refusing(base, rules):
    """Answers 550 to a command whose argument's last part is a name the test named ("RETR:a.txt")."""
    refused = {}
    for rule in rules:
        command, _, name = rule.partition(":")
        refused.setdefault(command.upper(), set()).add(name)

    class Refusing(base):
        def pre_process_command(self, line, cmd, arg):
            if arg and arg.rstrip("/").rsplit("/", 1)[-1] in refused.get(cmd, ()):
                self.respond("550 Refused by the test server.")
                return
            super().pre_process_command(line, cmd, arg)

    return Refusing


def throttled(limit):
    """pyftpdlib's pacing lets the first two limits' worth through at once (its clock starts at the first
    full limit); this one starts the clock with the connection, so a transfer of twice the limit or more
    always takes seconds, however the bytes arrive in chunks."""

    class Throttled(ThrottledDTPHandler):
        read_limit = limit
        write_limit = limit

        def __init__(self, sock, cmd_channel):
            super().__init__(sock, cmd_channel)
            self._timenext = timer() + 1

    return Throttled


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--home", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--tls", choices=["none", "optional", "control", "all"], default="none")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--record", help="file that receives every command line, the password masked")
    parser.add_argument("--refuse", action="append", default=[], help="CMD:NAME, refused with 550 (repeatable)")
    parser.add_argument("--throttle", type=int, default=0, help="bytes per second for each data connection (plain FTP only)")
    args = parser.parse_args()
    if args.throttle > 0 and args.tls != "none":
        parser.error("--throttle works with plain FTP only")

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.home, perm="elradfmwMT")

    if args.tls == "none":
        handler = FTPHandler
    else:
        handler = TLS_FTPHandler
        handler.certfile = args.cert
        handler.keyfile = args.key
        # "optional": AUTH TLS offered, clear text accepted; "control": TLS required for the login only;
        # "all": PROT P required for data too.
        handler.tls_control_required = args.tls in ("control", "all")
        handler.tls_data_required = args.tls == "all"
    if args.refuse:
        handler = refusing(handler, args.refuse)
    if args.record:
        handler = recording(handler, args.record)
    if args.throttle > 0:
        handler.dtp_handler = throttled(args.throttle)
    handler.authorizer = authorizer
    handler.banner = "pyftpdlib test server ready."
    # The default pause of 3 seconds before refusing a password would only slow the tests.
    handler.auth_failed_timeout = 0.1

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    try:
        server = FTPServer(("127.0.0.1", args.port), handler)
    except OSError as error:
        print(f"cannot listen on port {args.port}: {error}", file=sys.stderr)
        sys.exit(3)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
