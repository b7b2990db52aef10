"""Parses a received message with Python's email package and prints what the tests compare.

usage: readmail.py FILE.eml
One line per item, tab-separated:
  header NAME VALUE            (decoded: encoded words resolved)
  multipart TYPE
  part CONTENT-TYPE FILENAME BASE64-OF-DECODED-BYTES
  text CHARSET TEXT-WITH-\\n-ESCAPED
  uufile NAME BASE64-OF-DECODED-BYTES   (uuencoded attachments found in a plain message)
"""
import base64
import binascii
import email
import sys
from email import policy

raw = open(sys.argv[1], "rb").read()
msg = email.message_from_bytes(raw, policy=policy.default)
for name in ["From", "To", "CC", "Subject", "Mime-Version", "X-Priority"]:
    if msg[name] is not None:
        print("header\t%s\t%s" % (name, str(msg[name])))


def text_of(part):
    return part.get_content().replace("\r\n", "\n").replace("\n", "\\n")


if msg.is_multipart():
    print("multipart\t%s" % msg.get_content_type())
    for part in msg.iter_parts():
        if part.get_content_maintype() == "text" and part.get_filename() is None:
            print("text\t%s\t%s" % (part.get_content_charset(), text_of(part)))
        else:
            data = part.get_payload(decode=True)
            print("part\t%s\t%s\t%s" % (part.get_content_type(), part.get_filename(),
                                        base64.b64encode(data).decode()))
else:
    print("text\t%s\t%s" % (msg.get_content_charset(), text_of(msg)))
    lines = msg.get_payload(decode=True).split(b"\n")
    i = 0
    while i < len(lines):
        line = lines[i].rstrip(b"\r")
        if line.startswith(b"begin 600 "):
            name = line[10:].decode()
            data = b""
            i += 1
            while lines[i].rstrip(b"\r") != b"end":
                row = lines[i].rstrip(b"\r")
                if row != b"`":
                    data += binascii.a2b_uu(row)
                i += 1
            print("uufile\t%s\t%s" % (name, base64.b64encode(data).decode()))
        i += 1
