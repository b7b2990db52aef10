"""A real SMTP server on loopback for the mail tests (aiosmtpd).

usage: smtpserver.py PORT OUTDIR MODE [CERT KEY]
Modes: plain, helo-bare (refuses "HELO host", takes "HELO"), multiline (a greeting of three
lines), silent (accepts connections and never answers), tls (STARTTLS required, then AUTH PLAIN
with user "tv" and password "secret").
Every command the server receives is appended to OUTDIR/commands.txt; each message received is
written to OUTDIR/message-N.eml as the client sent it (after the dot-stuffing is undone), its
envelope to OUTDIR/message-N.env. Prints "READY" once it listens.
"""
import asyncio
import os
import socket
import ssl
import sys
import time

port, out, mode = int(sys.argv[1]), sys.argv[2], sys.argv[3]

if mode == "silent":
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", port))
    s.listen(5)
    print("READY", flush=True)
    held = []
    while True:
        c, _ = s.accept()
        held.append(c)

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult

count = 0


def note(line):
    with open(os.path.join(out, "commands.txt"), "a") as f:
        f.write(line + "\n")


class Handler:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if "refuse" in address:
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        global count
        count += 1
        base = os.path.join(out, "message-%d" % count)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".env", "w") as f:
            f.write(envelope.mail_from + "\n" + "\n".join(envelope.rcpt_tos) + "\n")
        return "250 Message accepted for delivery"


class NotingSMTP(SMTP):
    async def push(self, status):
        if mode == "multiline" and status.startswith("220 ") and not getattr(self, "_greeted", False):
            self._greeted = True
            await super().push("220-first line of the greeting")
            await super().push("220-second line")
        return await super().push(status)

    async def smtp_HELO(self, hostname):
        note("HELO " + hostname if hostname else "HELO")
        if mode == "helo-bare":
            if hostname:
                return await self.push("501 5.5.4 HELO with a name refused here")
            self.session.host_name = "bare"
            self._set_rset_state()
            return await self.push("250 %s" % self.hostname)
        return await super().smtp_HELO(hostname)


def wrap(name):
    original = getattr(SMTP, name)

    async def noted(self, arg):
        note(name[5:] + ((" " + arg) if arg else ""))
        return await original(self, arg)

    setattr(NotingSMTP, name, noted)


for n in ["smtp_EHLO", "smtp_MAIL", "smtp_RCPT", "smtp_DATA", "smtp_QUIT", "smtp_STARTTLS"]:
    wrap(n)


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = auth_data.login == b"tv" and auth_data.password == b"secret"
    note("AUTH %s %s" % (mechanism, "accepted" if ok else "refused"))
    return AuthResult(success=ok)


class NotingController(Controller):
    def factory(self):
        return NotingSMTP(self.handler, **self.SMTP_kwargs)


kwargs = {}
if mode == "tls":
    ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    ctx.load_cert_chain(sys.argv[4], sys.argv[5])
    kwargs = dict(tls_context=ctx, require_starttls=True, authenticator=authenticator,
                  auth_require_tls=True)
controller = NotingController(Handler(), hostname="127.0.0.1", port=port, **kwargs)
controller.start()
print("READY", flush=True)
try:
    while True:
        time.sleep(3600)
finally:
    controller.stop()
