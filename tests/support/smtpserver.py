#!/usr/bin/python3
"""Loopback SMTP server for the mail tests.

Stores each accepted message as <n>.eml in the folder given, with the envelope in
<n>.env (first line the sender, then one recipient a line). Prints "READY <port>" once
listening and runs until stdin closes or it is killed.

  smtpserver.py FOLDER [--auth USER:PASS] [--reject ADDRESS] [--starttls CERT KEY]
                       [--smtps CERT KEY]
"""
import warnings
warnings.simplefilter("ignore")
import argparse
import asyncio
import email
import email.policy
import json
import os
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def summary(raw):
    """What the tests check of a message: headers, HTML body, attachments, inline parts."""
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    out = {
        "from": str(msg.get("From", "")),
        "to": msg.get("To"),
        "cc": msg.get("Cc"),
        "bcc": msg.get("Bcc"),
        "subject": str(msg.get("Subject", "")),
        "receipt": msg.get("Disposition-Notification-To"),
        "html": None,
        "attachments": [],
        "inline": [],
    }
    for part in msg.walk():
        if part.is_multipart():
            continue
        cid = part.get("Content-ID")
        if part.get_content_type() == "text/html" and out["html"] is None and not cid:
            out["html"] = part.get_content()
        elif cid:
            out["inline"].append({"cid": cid, "size": len(part.get_payload(decode=True))})
        else:
            data = part.get_payload(decode=True)
            out["attachments"].append({"name": part.get_filename(), "size": len(data),
                                       "text": data.decode("latin-1")[:200]})
    return out


class Store:
    def __init__(self, folder, reject):
        self.folder = folder
        self.reject = {r.lower() for r in reject}
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.reject:
            return "550 5.1.1 Recipient rejected"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, str(self.count))
        with open(base + ".eml.tmp", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        with open(base + ".env", "w", encoding="utf-8") as f:
            f.write(envelope.mail_from + "\n")
            for r in envelope.rcpt_tos:
                f.write(r + "\n")
            # STARTTLS sets session.ssl; a connection that began with TLS has an ssl object.
            tls = session.ssl or server.transport.get_extra_info("ssl_object") is not None
            f.write("TLS\n" if tls else "PLAIN\n")
            f.write("AUTH %s\n" % (session.auth_data.login.decode()
                                   if session.authenticated and session.auth_data else ""))
        with open(base + ".json", "w", encoding="utf-8") as f:
            json.dump(summary(envelope.original_content or envelope.content), f)
        os.replace(base + ".eml.tmp", base + ".eml")
        return "250 Message accepted"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("folder")
    p.add_argument("--auth")
    p.add_argument("--reject", action="append", default=[])
    p.add_argument("--starttls", nargs=2)
    p.add_argument("--smtps", nargs=2)
    a = p.parse_args()

    kwargs = {"auth_require_tls": False}
    if a.auth:
        user, password = a.auth.split(":", 1)

        def authenticator(server, session, envelope, mechanism, data):
            ok = (isinstance(data, LoginPassword) and data.login.decode() == user
                  and data.password.decode() == password)
            return AuthResult(success=ok, handled=False, auth_data=data if ok else None)

        kwargs["authenticator"] = authenticator
        kwargs["auth_required"] = True
    if a.starttls:
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(a.starttls[0], a.starttls[1])
        kwargs["tls_context"] = ctx
    if a.smtps:
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(a.smtps[0], a.smtps[1])
        kwargs["ssl_context"] = ctx

    import socket
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        free = probe.getsockname()[1]
    controller = Controller(Store(a.folder, a.reject), hostname="127.0.0.1", port=free,
                            server_hostname="localhost", ready_timeout=10, **kwargs)
    controller.start()
    print("READY %d" % free, flush=True)
    try:
        sys.stdin.read()
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
