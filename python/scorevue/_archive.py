"""Archives and their scores: opening, listing, checks, drawing, conversion, register logs."""

from __future__ import annotations

import ctypes
import json
import os
from ctypes import byref, c_int, c_size_t, c_void_p
from typing import TYPE_CHECKING, Any, Iterator, Literal, Union, overload

from ._errors import ArgumentError, Error, ReadError, raise_status
from ._handle import Handle
from ._library import lib, take_bytes, take_text, text
from ._options import Value, join, long_options

if TYPE_CHECKING:
    import numpy

Source = Union[str, "os.PathLike[str]", bytes, bytearray, memoryview]

_KINDS = {0: "mus", 1: "midi"}
_LOG_FORMATS = {"vgm": 0, "dro": 1, "records": 2}
# The lister's exit statuses that are the caller's errors, and what each is
# here: a switch rejected, more than one name, a file that failed to open.
# Status 5 ("Bad file.", a score that is no MUS score: a MIDI file) is what
# the lister prints for such a score, and is returned as its listing.
_LISTER_FAILURES: dict[int, type[Error]] = {2: ArgumentError, 3: ArgumentError, 4: ReadError}


def _encode(options: str) -> bytes:
    if not isinstance(options, str):
        raise TypeError(f"options must be a str, not {type(options).__name__}")
    return options.encode("utf-8")


class Archive(Handle):
    """An opened file: a MUS score, a MIDI file, a WAD or a PK3 archive.

    Its ``scores`` are the MUS and MIDI lumps (or members) in archive order,
    or the file itself when it is a score. Use it as a context manager, or
    call ``close()``; it is closed anyway when collected. Each archive may
    be used from several threads: its calls take turns.
    """

    _kind = "archive"

    def __init__(self, handle: int) -> None:
        # Made by scorevue.open(); takes over the handle.
        super().__init__(handle, lib.scorevue_archive_free, lib.scorevue_archive_error)
        count = lib.scorevue_score_count(c_void_p(handle))
        self._scores = tuple(Score(self, index) for index in range(count))

    # -- what it holds --

    @property
    def name(self) -> str:
        """The name the archive was opened by: its path, or the name given with its bytes."""
        with self._lock:
            return text(lib.scorevue_archive_name(self._live()))

    @property
    def notes(self) -> list[str]:
        """What the tools say of the archive beside its scores, one line each (a member skipped, ...)."""
        with self._lock:
            return text(lib.scorevue_archive_notes(self._live())).splitlines()

    @property
    def scores(self) -> tuple[Score, ...]:
        """The scores, in archive order."""
        return self._scores

    def __len__(self) -> int:
        return len(self._scores)

    def __iter__(self) -> Iterator[Score]:
        return iter(self._scores)

    def __getitem__(self, key: int | str) -> Score:
        """A score by its index, or by its name matched ignoring case (the last of that name, as a game takes it)."""
        if isinstance(key, str):
            wanted = key.casefold()
            for score in reversed(self._scores):
                if score.name.casefold() == wanted:
                    return score
            raise KeyError(key)
        return self._scores[key]

    def __repr__(self) -> str:
        if self.closed:
            return "<scorevue.Archive (closed)>"
        return f"<scorevue.Archive {self.name!r}: {len(self._scores)} scores>"

    # -- banks and rewriting --

    def set_bank(self, bank: bytes) -> None:
        """The instrument bank (GENMIDI lump or OP2 file bytes) for this archive's register logs and renders."""
        data = bytes(bank)
        with self._lock:
            self._fail(lib.scorevue_archive_set_bank(self._live(), data, len(data)))

    def replace(self, score: Score | int, lump: bytes) -> bytes:
        """The archive's bytes written again, as scoreconv writes them, with ``lump`` in the score's place.

        A WAD comes back as a PWAD, a PK3 as a PK3.
        """
        index = self._index_of(score)
        data = bytes(lump)
        pointer, size = c_void_p(), c_size_t()
        with self._lock:
            self._fail(lib.scorevue_replace_score(self._live(), index, data, len(data), byref(pointer), byref(size)))
            return take_bytes(pointer, size.value)

    def _index_of(self, score: Score | int) -> int:
        if isinstance(score, Score):
            if score.archive is not self:
                raise ValueError("the score belongs to another archive")
            return score.index
        return int(score)


class Score:
    """One score of an archive: a MUS score or a MIDI file.

    Every call takes the matching tool's options as one string, as its
    command line takes them; an empty string is the tool's defaults.
    """

    def __init__(self, archive: Archive, index: int) -> None:
        self.archive = archive
        """The archive holding the score."""
        self.index = index
        """The score's place in its archive's scores."""
        handle = archive._live()
        self.name: str = text(lib.scorevue_score_name(handle, index))
        """The score's name as the tools print it after the archive's name and a colon ("D_RUNNIN")."""
        self.kind: Literal["mus", "midi"] = _KINDS.get(lib.scorevue_score_kind(handle, index), "mus")  # type: ignore[assignment]
        """"mus" or "midi"."""
        self._data: bytes | None = None

    def __repr__(self) -> str:
        return f"<scorevue.Score {self.name!r} ({self.kind})>"

    @property
    def data(self) -> bytes:
        """The score's bytes (a compressed member inflated)."""
        if self._data is None:
            pointer, size = c_void_p(), c_size_t()
            archive = self.archive
            with archive._lock:
                archive._fail(lib.scorevue_score_bytes(archive._live(), self.index, byref(pointer), byref(size)))
                self._data = ctypes.string_at(pointer.value, size.value) if size.value else b""
        return self._data

    # -- reading --

    def listing(self, switches: str = "") -> str:
        """What the lister ``scorevue`` prints on its standard output for the score, with its switches ("/S /T").

        The score is named as the tools name it ("DOOM2.WAD:D_RUNNIN"). The
        lister reads MUS scores alone: for a MIDI score, or one too damaged
        to read, it prints "Bad file." (its exit status 5), and that is the
        listing. A switch the lister rejects raises ``ArgumentError`` with
        the lister's text as the message and in ``output``.
        """
        pointer, length, status = c_void_p(), c_size_t(), c_int(0)
        archive = self.archive
        with archive._lock:
            archive._fail(
                lib.scorevue_listing(archive._live(), self.index, _encode(switches), byref(pointer), byref(length), byref(status))
            )
            output = take_text(pointer, length.value)
        failure = _LISTER_FAILURES.get(status.value)
        if failure is not None:
            error = failure(output.strip())
            error.output = output  # type: ignore[attr-defined]
            error.exit_status = status.value  # type: ignore[attr-defined]
            raise error
        return output

    def report(self, options: str = "") -> dict[str, Any]:
        """The score's record of ``scorecheck --format=json`` with the options, parsed: its figures and its findings."""
        archive = self.archive
        findings = c_void_p()
        with archive._lock:
            archive._fail(lib.scorevue_check(archive._live(), self.index, _encode(options), byref(findings)))
            line = text(lib.scorevue_findings_json(findings))
        record: dict[str, Any] = json.loads(line)
        return record

    def check(self, options: str = "") -> list[dict[str, Any]]:
        """The findings of scorecheck's checks with its options ("--severity=info --vanilla").

        Each a dict as in the JSON Lines record of ``scorecheck --format=json``:
        check, severity, offset (None for none), time (a MIDI file's),
        message and count. ``report()`` has the whole record.
        """
        findings: list[dict[str, Any]] = self.report(options)["diagnostics"]
        return findings

    def summary(self, options: str = "") -> str:
        """The score's summary line of scorecheck's text report, without the name: "0 errors, 1 warning, ..."."""
        archive = self.archive
        findings = c_void_p()
        with archive._lock:
            archive._fail(lib.scorevue_check(archive._live(), self.index, _encode(options), byref(findings)))
            return text(lib.scorevue_findings_summary(findings))

    def roll(self, options: str = "") -> str:
        """The piano roll as ``scoreroll`` draws it with its options: SVG text."""
        pointer, length = c_void_p(), c_size_t()
        archive = self.archive
        with archive._lock:
            archive._fail(lib.scorevue_roll_svg(archive._live(), self.index, _encode(options), byref(pointer), byref(length)))
            return take_text(pointer, length.value)

    # -- conversion --

    def _convert(self, call: Any, options: str, with_notes: bool) -> bytes | tuple[bytes, list[str]]:
        pointer, size, notes = c_void_p(), c_size_t(), c_void_p()
        archive = self.archive
        with archive._lock:
            archive._fail(
                call(archive._live(), self.index, _encode(options), byref(pointer), byref(size), byref(notes) if with_notes else None)
            )
            data = take_bytes(pointer, size.value)
            said = take_text(notes) if with_notes else ""
        return (data, said.splitlines()) if with_notes else data

    @overload
    def to_midi(self, options: str = ..., *, with_notes: Literal[False] = ...) -> bytes: ...
    @overload
    def to_midi(self, options: str = ..., *, with_notes: Literal[True]) -> tuple[bytes, list[str]]: ...
    def to_midi(self, options: str = "", *, with_notes: bool = False) -> bytes | tuple[bytes, list[str]]:
        """The score as a Standard MIDI File, as ``scoreconv`` writes it with its options (a MIDI score unchanged).

        With ``with_notes=True``: the bytes and what scoreconv says of the
        conversion, its lines as it prints them ("D_ONE: note: ...").
        """
        return self._convert(lib.scorevue_to_midi, options, with_notes)

    @overload
    def to_mus(self, options: str = ..., *, with_notes: Literal[False] = ...) -> bytes: ...
    @overload
    def to_mus(self, options: str = ..., *, with_notes: Literal[True]) -> tuple[bytes, list[str]]: ...
    def to_mus(self, options: str = "", *, with_notes: bool = False) -> bytes | tuple[bytes, list[str]]:
        """The score as a MUS score, as the game converted a MIDI file and ``scoreconv`` writes it (a MUS score unchanged).

        With ``with_notes=True``: the bytes and what was dropped or changed, scoreconv's lines.
        """
        return self._convert(lib.scorevue_to_mus, options, with_notes)

    @overload
    def mend(self, options: str = ..., *, with_notes: Literal[False] = ...) -> bytes: ...
    @overload
    def mend(self, options: str = ..., *, with_notes: Literal[True]) -> tuple[bytes, list[str]]: ...
    def mend(self, options: str = "", *, with_notes: bool = False) -> bytes | tuple[bytes, list[str]]:
        """The MUS score mended as ``scoreconv --mend`` mends it.

        With ``with_notes=True``: the bytes and what was mended, scoreconv's lines.
        """
        return self._convert(lib.scorevue_mend, options, with_notes)

    # -- playback --

    def register_log(self, format: Literal["vgm", "dro", "records"] = "vgm", **options: Value) -> bytes:
        """The music driver's writes to the chip, as ``scoreplay -t vgm`` (or ``-t dro``) writes them.

        The keywords are scoreplay's FM options (``synth="opl3"``,
        ``driver="doom1-1.666"``, ``music_volume=127``, ``loops=2``,
        ``from_="0:10"``, ``bank="GENMIDI.lmp"``): see ``render``.
        ``format="records"`` gives the writes as 8-byte records (the sample
        of the chip's 49716 Hz at which each is made, uint32; the register,
        uint16; the value; a zero byte), little-endian.
        """
        if format not in _LOG_FORMATS:
            raise ValueError(f"format must be one of {', '.join(_LOG_FORMATS)}, not {format!r}")
        pointer, size = c_void_p(), c_size_t()
        archive = self.archive
        with archive._lock:
            archive._fail(
                lib.scorevue_register_log(
                    archive._live(), self.index, _encode(long_options(**options)), _LOG_FORMATS[format], byref(pointer), byref(size)
                )
            )
            return take_bytes(pointer, size.value)

    def render(
        self, synth: str = "opl", driver: str | None = None, sample_rate: int = 44100, **options: Value | bytes
    ) -> numpy.ndarray:
        """The score played as ``scoreplay`` writes it, frame for frame: a numpy int16 array of shape (frames, channels).

        Every keyword is a long option of scoreplay: ``music_volume=127`` is
        ``--music-volume=127``, True a bare flag (``raw=True``), False and
        None leave it out; ``synth`` is opl, opl3 or soundfont, ``driver``
        the driver's version (doom-1.9, doom1-1.666, doom2-1.666, heretic,
        hexen, strife). ``bank`` is a bank file's path, or a bank's bytes.
        With no other keywords it is what scoreplay writes for the score:
        its release tails, its high-pass filter, its music volume.
        """
        from ._player import Player

        with Player(synth=synth, driver=driver, sample_rate=sample_rate, **options) as player:
            player.load(self)
            return player.read()


def open(source: Source, name: str | None = None) -> Archive:  # noqa: A001 - the module's own open
    """Opens a MUS or MIDI file, a WAD or a PK3 archive: by path, or from its bytes.

    ``name`` is the file name the tools would show for bytes ("DOOM2.WAD";
    by default "<memory>"); it is not used for a path. Raises
    ``scorevue.Error`` (``ReadError`` for a file that cannot be read,
    ``FormatError`` for bytes that are no score nor archive) with the
    library's message.
    """
    handle = c_void_p()
    if isinstance(source, (bytes, bytearray, memoryview)):
        data = bytes(source)
        status = lib.scorevue_open_memory(data, len(data), None if name is None else name.encode("utf-8"), byref(handle))
    elif isinstance(source, (str, os.PathLike)):
        status = lib.scorevue_open_file(os.fsencode(source), byref(handle))
    else:
        raise TypeError(f"open() takes a path or bytes, not {type(source).__name__}")
    if handle.value is None:
        raise_status(status or 5, text(lib.scorevue_status_text(status or 5)))
    if status != 0:
        message = text(lib.scorevue_archive_error(handle)) or text(lib.scorevue_status_text(status))
        lib.scorevue_archive_free(handle)
        raise_status(status, message)
    return Archive(handle.value)


__all__ = ["Archive", "Score", "open"]
