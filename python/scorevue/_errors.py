"""The exceptions the module raises: one for each status of the library."""

from __future__ import annotations

from typing import NoReturn


class Error(Exception):
    """An error the library reported: ``message`` is its text, ``status`` its status.

    Each status has its own subclass; catch ``Error`` for them all.
    """

    status: int = -1

    def __init__(self, message: str, status: int | None = None) -> None:
        super().__init__(message)
        self.message = message
        if status is not None:
            self.status = status


class ArgumentError(Error, ValueError):
    """A bad argument: an unknown or malformed option, an index out of range."""

    status = 1


class ReadError(Error, OSError):
    """A file could not be read."""

    status = 2


class FormatError(Error, ValueError):
    """The bytes are not what was expected, or too damaged to use."""

    status = 3


class UnsupportedError(Error):
    """What was asked for was left out of this build of the library (PK3 archives, SoundFonts, the player)."""

    status = 4


class OutOfMemoryError(Error, MemoryError):
    """The library ran out of memory."""

    status = 5


class StateError(Error):
    """The object is not ready for the call: a player with no score, a closed archive."""

    status = 6


_BY_STATUS: dict[int, type[Error]] = {
    kind.status: kind
    for kind in (ArgumentError, ReadError, FormatError, UnsupportedError, OutOfMemoryError, StateError)
}


def raise_status(status: int, message: str) -> NoReturn:
    """Raises the exception of a status, with the library's message."""
    kind = _BY_STATUS.get(status)
    if kind is None:
        raise Error(message or f"status {status}", status)
    raise kind(message)
