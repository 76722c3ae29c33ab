"""scorevue: MUS scores and MIDI files, as the scorevue tools read, list, check, convert, draw and play them.

A script reads like the tools::

    import scorevue
    arc = scorevue.open("freedoom2.wad")        # a path, or bytes
    for s in arc.scores:                        # in archive order
        s.name, s.kind, s.data                  # "D_RUNNIN", "mus" or "midi", bytes
        s.listing("/S")                         # str: what scorevue prints with these switches
        s.check()                               # list of dicts: scorecheck's findings
        s.to_midi(); s.to_mus()                 # bytes, as scoreconv writes them
        s.render(synth="opl3", driver="doom-1.9", sample_rate=44100)  # numpy int16, (frames, channels)

Every call's defaults are the matching tool's, and every result is the
tool's own output: the module is a thin layer over libscorevue, the C
library the tools are made of, not a second implementation.

The C library is reached through ctypes, from Python's standard library:
the package is pure Python, with no build step and nothing to compile
against the Python version, so that ``pip install --no-build-isolation``
needs only setuptools, and one installed package works with every Python
3 interpreter on the machine. The calls are few and coarse (a listing, a
conversion, a buffer of frames), so ctypes' cost per call is lost in
their work; cffi would add a dependency for no gain, and a compiled
extension a build against each Python.

The library is the one named by the environment variable
``SCOREVUE_LIBRARY`` (the path of a built ``libscorevue.so.1``), else
``libscorevue.so.1`` as the system's loader finds it, where the
``libscorevue1`` package installs it.

Errors raise ``scorevue.Error`` (one subclass for each of the library's
statuses) with the library's message. Archives and players are freed when
closed, left as context managers, or collected; the module keeps no state
beyond the loaded library.
"""

from __future__ import annotations

from ._archive import Archive, Score, open
from ._errors import (
    ArgumentError,
    Error,
    FormatError,
    OutOfMemoryError,
    ReadError,
    StateError,
    UnsupportedError,
)
from ._library import lib as _lib
from ._library import text as _text
from ._player import Player
from ._version import __version__

api_version: int = int(_lib.scorevue_api_version())
"""The API version of the loaded C library."""

library_version: str = _text(_lib.scorevue_version())
"""The version of the loaded C library, as every tool's --version shows it."""

__all__ = [
    "Archive",
    "ArgumentError",
    "Error",
    "FormatError",
    "OutOfMemoryError",
    "Player",
    "ReadError",
    "Score",
    "StateError",
    "UnsupportedError",
    "__version__",
    "api_version",
    "library_version",
    "open",
]
