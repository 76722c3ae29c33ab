"""Writes the module tests' archives into a folder: a PWAD with a MUS lump,
a MIDI lump and a lump that is no score; a PK3 (by Python's own zipfile)
with deflated and stored members, a folder entry, and a nested WAD; and
the GENMIDI lump of an IWAD, for the bank both sides play with.

    make_fixtures.py FOLDER SCORE.mus SCORE.mid [IWAD]
"""
import struct
import sys
import zipfile
from pathlib import Path


def wad(kind, lumps):
    """A WAD file: the header, the lumps' data, then the directory."""
    data = bytearray()
    entries = []
    for name, body in lumps:
        entries.append((12 + len(data), len(body), name))
        data += body
    directory = b"".join(struct.pack("<II8s", at, size, name.encode("ascii")) for at, size, name in entries)
    return struct.pack("<4sII", kind, len(lumps), 12 + len(data)) + bytes(data) + directory


def lump(path, name):
    """The last lump of that name in a WAD file."""
    blob = Path(path).read_bytes()
    count, table = struct.unpack_from("<II", blob, 4)
    found = None
    for i in range(count):
        at, size, raw = struct.unpack_from("<II8s", blob, table + 16 * i)
        if raw.rstrip(b"\0").decode("latin-1").upper() == name:
            found = blob[at:at + size]
    return found


def main():
    folder, mus, mid = Path(sys.argv[1]), Path(sys.argv[2]).read_bytes(), Path(sys.argv[3]).read_bytes()
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "six.wad").write_bytes(wad(b"PWAD", [
        ("MAP01", b""), ("D_RUNNIN", mus), ("DEMO1", bytes(range(64))), ("D_STALKS", mid)]))
    nested = wad(b"PWAD", [("D_E1M1", mus), ("TEXTURE1", b"\0" * 40)])
    with zipfile.ZipFile(folder / "pack.pk3", "w") as pack:
        pack.writestr(zipfile.ZipInfo("music/"), b"")
        pack.writestr("music/D_RUNNIN.mus", mus, compress_type=zipfile.ZIP_DEFLATED)
        pack.writestr("music/D_DM2TTL.mid", mid, compress_type=zipfile.ZIP_STORED)
        pack.writestr("maps/e1.wad", nested, compress_type=zipfile.ZIP_DEFLATED)
        pack.writestr("readme.txt", b"A pack for the tests.\n" * 40, compress_type=zipfile.ZIP_DEFLATED)
        pack.writestr("maps/e2.wad", wad(b"PWAD", [("D_E2M1", mus)]), compress_type=zipfile.ZIP_STORED)
    if len(sys.argv) > 4:
        (folder / "GENMIDI.lmp").write_bytes(lump(sys.argv[4], "GENMIDI"))


main()
