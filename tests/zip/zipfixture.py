"""Independent ZIP peer for the archive tests, built on Python's zipfile.

  zipfixture.py make KIND ARCHIVE [NAME=PATH ...]   write a fixture archive
  zipfixture.py inspect ARCHIVE                     print what zipfile sees, as JSON

KIND: stored, deflated (members NAME from file PATH), and the damaged kinds below, which
take no files.
"""
import hashlib
import json
import struct
import sys
import zipfile

LOCAL = b"PK\x03\x04"
CENTRAL = b"PK\x01\x02"


def members(args):
    for arg in args:
        name, path = arg.split("=", 1)
        with open(path, "rb") as f:
            yield name, f.read()


def write(archive, entries, method):
    with zipfile.ZipFile(archive, "w", method) as zf:
        for name, data in entries:
            zf.writestr(zipfile.ZipInfo(name, (2020, 1, 2, 3, 4, 6)), data, method)


def patch(archive, local_offset, central_offset, fmt, value):
    """Overwrite one field of the first member in its local and its central header."""
    with open(archive, "r+b") as f:
        data = bytearray(f.read())
        loc = data.index(LOCAL)
        cen = data.index(CENTRAL)
        struct.pack_into(fmt, data, loc + local_offset, value)
        struct.pack_into(fmt, data, cen + central_offset, value)
        f.seek(0)
        f.write(data)


def make(kind, archive, args):
    midi = b"MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60" + b"MTrk" + bytes(range(256)) * 8
    if kind == "stored":
        write(archive, members(args), zipfile.ZIP_STORED)
    elif kind == "deflated":
        write(archive, members(args), zipfile.ZIP_DEFLATED)
    elif kind == "huge":
        # Declares and holds 65 MiB: a bomb-sized member, a few kilobytes packed.
        write(archive, [("huge.mid", bytes(65 * 1024 * 1024)), ("ok.mid", midi)],
              zipfile.ZIP_DEFLATED)
    elif kind == "size-lie":
        # Declares 100 bytes but inflates to far more.
        write(archive, [("liar.mid", midi * 4)], zipfile.ZIP_DEFLATED)
        patch(archive, 22, 24, "<I", 100)
    elif kind == "crc":
        write(archive, [("bad.mid", midi)], zipfile.ZIP_STORED)
        with open(archive, "r+b") as f:
            data = bytearray(f.read())
            data[data.index(b"MTrk") + 10] ^= 0xFF
            f.seek(0)
            f.write(data)
    elif kind == "implode":
        # Method 6 (implode) is a real PKWARE method nobody decodes any more.
        write(archive, [("old.mid", midi), ("ok.mid", midi)], zipfile.ZIP_STORED)
        patch(archive, 8, 10, "<H", 6)
    elif kind == "truncated":
        write(archive, [("a.mid", midi), ("b.mid", midi)], zipfile.ZIP_DEFLATED)
        with open(archive, "r+b") as f:
            f.truncate(len(f.read()) // 2)
    elif kind == "garbage":
        with open(archive, "wb") as f:
            f.write(b"This is a text file, not an archive.\n" * 20)
    else:
        sys.exit("unknown kind " + kind)


def inspect(archive):
    with zipfile.ZipFile(archive) as zf:
        out = {"testzip": zf.testzip(), "entries": []}
        for info in zf.infolist():
            data = zf.read(info)
            out["entries"].append({
                "name": info.filename,
                "is_dir": info.is_dir(),
                "compress_type": info.compress_type,
                "file_size": info.file_size,
                "compress_size": info.compress_size,
                "flag_bits": info.flag_bits,
                "sha256": hashlib.sha256(data).hexdigest(),
            })
    print(json.dumps(out))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif sys.argv[1] == "inspect":
        inspect(sys.argv[2])
    else:
        sys.exit(__doc__)
