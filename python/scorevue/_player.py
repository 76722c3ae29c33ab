"""The streaming player: a score played into numpy arrays, a piece at a time."""

from __future__ import annotations

import os
from ctypes import byref, c_size_t, c_void_p
from typing import TYPE_CHECKING, Union

from numpy.typing import DTypeLike

import numpy

from ._errors import StateError, raise_status
from ._handle import Handle
from ._library import lib, text
from ._options import Value, long_options

if TYPE_CHECKING:
    from ._archive import Score

Bank = Union[str, "os.PathLike[str]", bytes, bytearray, memoryview]

_FORMATS = {numpy.dtype(numpy.int16): 0, numpy.dtype(numpy.float32): 1}
# Frames made a call when a whole score is read.
_CHUNK = 1 << 16


class Player(Handle):
    """Plays one score at a time, as ``scoreplay`` plays it, into numpy arrays.

    ``Player(synth="opl3", driver="doom-1.9", music_volume=127)``: every
    keyword is a long option of scoreplay (``music_volume`` is
    ``--music-volume``, True a bare flag, False and None left out); no
    keywords, scoreplay's defaults. ``bank`` is a bank file's path
    (a GENMIDI lump, an OP2 file, or an archive holding one) or a bank's
    bytes. Filled from the start without looping, it gives frame for frame
    what scoreplay writes for the score, its tails included.

    Use it as a context manager, or call ``close()``; it is freed anyway
    when collected. Any number of players may play at once; each takes
    its calls one at a time.
    """

    _kind = "player"

    def __init__(self, *, bank: Bank | None = None, **options: Value) -> None:
        if isinstance(bank, (str, os.PathLike)):
            options["bank"] = os.fspath(bank)
            bank = None
        handle = c_void_p()
        status = lib.scorevue_player_new(long_options(**options).encode("utf-8"), byref(handle))
        if handle.value is None:
            raise_status(status or 5, text(lib.scorevue_status_text(status or 5)))
        super().__init__(handle.value, lib.scorevue_player_free, lib.scorevue_player_error)
        if status != 0:
            message = text(lib.scorevue_player_error(handle))
            self.close()
            raise_status(status, message or text(lib.scorevue_status_text(status)))
        self._score: Score | None = None
        if bank is not None:
            self.set_bank(bytes(bank))

    # -- setting up --

    def set_bank(self, bank: bytes) -> None:
        """The instrument bank (GENMIDI lump or OP2 file bytes) for the scores loaded after."""
        data = bytes(bank)
        with self._lock:
            self._fail(lib.scorevue_player_set_bank(self._live(), data, len(data)))

    def load(self, score: Score) -> None:
        """Loads a score (a copy: its archive may be closed after) and puts the player at its start."""
        archive = score.archive
        with self._lock, archive._lock:
            self._fail(lib.scorevue_player_load(self._live(), archive._live(), score.index))
        self._score = score

    @property
    def score(self) -> Score | None:
        """The score loaded last, None before the first."""
        return self._score

    @property
    def sample_rate(self) -> int:
        """Frames a second."""
        with self._lock:
            return int(lib.scorevue_player_sample_rate(self._live()))

    @property
    def channels(self) -> int:
        """Values a frame: 2."""
        with self._lock:
            return int(lib.scorevue_player_channels(self._live()))

    @property
    def loop(self) -> bool:
        """Whether the music starts again at its end, as a game plays it, and never ends (default: off)."""
        return bool(getattr(self, "_loop", False))

    @loop.setter
    def loop(self, value: bool) -> None:
        with self._lock:
            self._fail(lib.scorevue_player_set_loop(self._live(), 1 if value else 0))
        self._loop = bool(value)

    # -- playing --

    def fill(self, frames: int, dtype: DTypeLike = numpy.int16) -> numpy.ndarray:
        """The next ``frames`` frames, shape (frames, channels): fewer only at the end, none after it.

        ``dtype`` is numpy.int16 (full scale 32767) or numpy.float32 (full scale 1.0).
        """
        kind = numpy.dtype(dtype)
        if kind not in _FORMATS:
            raise ValueError(f"dtype must be int16 or float32, not {kind}")
        if frames < 0:
            raise ValueError(f"frames must not be negative: {frames}")
        written = c_size_t()
        with self._lock:
            handle = self._live()
            buffer = numpy.empty((frames, int(lib.scorevue_player_channels(handle))), dtype=kind)
            self._fail(lib.scorevue_player_fill(handle, _FORMATS[kind], buffer.ctypes.data_as(c_void_p), frames, byref(written)))
        return buffer[: written.value]

    def read(self, dtype: DTypeLike = numpy.int16) -> numpy.ndarray:
        """Every frame from where the player is to the end, shape (frames, channels). Refused while looping."""
        if self.loop:
            raise StateError("a looping player has no end to read to")
        pieces = []
        while True:
            piece = self.fill(_CHUNK, dtype)
            if len(piece) == 0:
                break
            pieces.append(piece)
        if not pieces:
            return numpy.empty((0, self.channels), dtype=numpy.dtype(dtype))
        return numpy.concatenate(pieces)

    def seek(self, milliseconds: int) -> None:
        """Puts the player at a time of the music, in milliseconds from its start; past the end, at the end."""
        if milliseconds < 0:
            raise ValueError(f"milliseconds must not be negative: {milliseconds}")
        with self._lock:
            self._fail(lib.scorevue_player_seek(self._live(), int(milliseconds)))

    @property
    def position(self) -> int:
        """Where the player is, in milliseconds of the music (within the pass when looping)."""
        with self._lock:
            return int(lib.scorevue_player_position(self._live()))

    @property
    def length(self) -> int:
        """How long one pass of the music lasts, in milliseconds, its tails left out."""
        with self._lock:
            return int(lib.scorevue_player_length(self._live()))

    def __repr__(self) -> str:
        if self.closed:
            return "<scorevue.Player (closed)>"
        loaded = self._score.name if self._score is not None else "no score"
        return f"<scorevue.Player {loaded}, {self.sample_rate} Hz>"
