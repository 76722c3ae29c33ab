"""The tests' own files, made from their bytes: MUS scores, MIDI files, WAD archives, instrument banks."""

from __future__ import annotations

import struct


def mus(events: bytes, instruments: tuple[int, ...] = (), primary: int = 1, secondary: int = 0) -> bytes:
    """A MUS score: its 16-byte header, its instrument list, then the event bytes as given."""
    start = 16 + 2 * len(instruments)
    header = b"MUS\x1a" + struct.pack("<6H", len(events), start, primary, secondary, len(instruments), 0)
    return header + struct.pack(f"<{len(instruments)}H", *instruments) + events


# Events: the first byte is last << 7 | type << 4 | channel; a "last" event is
# followed by its delay in ticks, 7 bits a byte, high bit set on all but the last.
def delay(ticks: int) -> bytes:
    """A delay as the events write it."""
    groups = [ticks & 0x7F]
    ticks >>= 7
    while ticks:
        groups.append(0x80 | (ticks & 0x7F))
        ticks >>= 7
    return bytes(reversed(groups))


def event(kind: int, channel: int, data: bytes, wait: int | None = None) -> bytes:
    """One event; with ``wait``, the last of its group, followed by that delay."""
    first = (kind << 4) | channel
    if wait is None:
        return bytes([first]) + data
    return bytes([0x80 | first]) + data + delay(wait)


def play(channel: int, note: int, volume: int | None = None, wait: int | None = None) -> bytes:
    """A note played, with its volume when given."""
    data = bytes([note]) if volume is None else bytes([0x80 | note, volume])
    return event(1, channel, data, wait)


def release(channel: int, note: int, wait: int | None = None) -> bytes:
    """A note released."""
    return event(0, channel, bytes([note]), wait)


def controller(channel: int, number: int, value: int, wait: int | None = None) -> bytes:
    """A controller change (0: instrument, 3: volume, 4: pan, ...)."""
    return event(4, channel, bytes([number, value]), wait)


def end() -> bytes:
    """The score's end."""
    return bytes([0x60])


def melody() -> bytes:
    """A short two-channel score with percussion: instruments, volumes, notes held and overlapping."""
    events = (
        controller(0, 0, 19)
        + controller(1, 0, 33)
        + controller(0, 3, 110)
        + controller(1, 4, 30)
        + play(0, 60, 100)
        + play(1, 36, 90)
        + play(15, 36, 120, wait=35)
        + release(15, 36)
        + play(0, 64, 90, wait=35)
        + play(0, 67)
        + release(1, 36)
        + play(15, 42, 100, wait=70)
        + release(0, 60)
        + release(0, 64)
        + release(15, 42)
        + event(2, 0, bytes([160]), wait=35)
        + release(0, 67, wait=20)
        + end()
    )
    return mus(events, instruments=(19, 33, 136, 142), primary=2)


def damaged() -> bytes:
    """A score that the checks fault and the mender mends: an unlisted instrument, a note never released, no end."""
    events = controller(0, 0, 40) + play(0, 62, 100, wait=70) + play(1, 50, 80, wait=70) + release(1, 50, wait=10)
    return mus(events, instruments=(0,), primary=2)


def midi(notes: tuple[tuple[int, int, int, int], ...] = ((0, 60, 100, 240), (0, 64, 90, 240), (9, 38, 110, 120))) -> bytes:
    """A format-0 MIDI file at 120 ticks a beat: each note (channel, key, velocity, length) after the one before."""
    track = b"\x00\xff\x51\x03" + (500000).to_bytes(3, "big")  # tempo: 120 beats a minute
    track += b"\x00\xc0\x13\x00\xb0\x07\x64\x00\xb0\x79\x00"  # program 19, volume 100, a control MUS lacks
    for channel, key, velocity, length in notes:
        track += bytes([0x00, 0x90 | channel, key, velocity])
        track += _vlq(length) + bytes([0x80 | channel, key, 0x40])
    track += b"\x00\xff\x2f\x00"
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, 120) + b"MTrk" + struct.pack(">I", len(track)) + track


def _vlq(value: int) -> bytes:
    return delay(value)


def wad(lumps: list[tuple[str, bytes]], kind: bytes = b"PWAD") -> bytes:
    """A WAD archive holding the lumps in this order."""
    body = b""
    directory = b""
    offset = 12
    for name, data in lumps:
        directory += struct.pack("<II", offset, len(data)) + name.encode("ascii").ljust(8, b"\0")
        body += data
        offset += len(data)
    return kind + struct.pack("<II", len(lumps), offset) + body + directory


def genmidi(carrier_level: int = 0) -> bytes:
    """An instrument bank: 175 instruments, each a simple two-operator voice a little unlike the one before."""
    records = b""
    names = b""
    for number in range(175):
        multiple = 1 + number % 4
        voice = bytes(
            [
                0x20 | multiple,  # modulator: sustained, frequency multiple
                0xF4,  # attack, decay
                0x56,  # sustain, release
                0x00,  # wave
                0x00,  # key scaling
                0x18 + number % 8,  # level
                0x0C | (number % 3) << 1,  # feedback, FM
                0x21,  # carrier
                0xF2,
                0x64,
                number % 2,
                0x00,
                carrier_level,
                0x00,
            ]
        ) + struct.pack("<h", -12 if number < 128 else 0)
        fixed = 0x0001 if number >= 128 else 0
        records += struct.pack("<HBB", fixed, 128, 36 + number % 47 if fixed else 0) + voice + bytes(16)
        names += f"Voice {number}".encode("ascii").ljust(32, b"\0")
    return b"#OPL_II#" + records + names
