"""What an archive and a player share: a library handle, its lifetime and its errors."""

from __future__ import annotations

import threading
import weakref
from ctypes import c_void_p
from typing import Any, Callable, TypeVar

from ._errors import StateError, raise_status
from ._library import lib, text

_Self = TypeVar("_Self", bound="Handle")


class Handle:
    """A library handle: freed by ``close()``, on leaving a ``with`` block,
    or when collected; its calls take turns under ``_lock``."""

    _kind = "handle"  # as the closed handle's error names it

    def __init__(self, handle: int, free: Callable[[Any], None], error: Callable[[Any], Any]) -> None:
        self._handle: int | None = handle
        self._lock = threading.RLock()
        self._error = error
        self._finalizer = weakref.finalize(self, free, c_void_p(handle))

    def close(self) -> None:
        """Frees the library's handle; it can no longer be used. Closing twice is allowed."""
        with self._lock:
            self._handle = None
            self._finalizer()

    @property
    def closed(self) -> bool:
        """Whether it has been closed."""
        return self._handle is None

    def __enter__(self: _Self) -> _Self:
        return self

    def __exit__(self, *exception: object) -> None:
        self.close()

    def _live(self) -> c_void_p:
        if self._handle is None:
            raise StateError(f"the {self._kind} is closed")
        return c_void_p(self._handle)

    def _fail(self, status: int) -> None:
        """Raises the status's exception with the handle's message, when the status is an error."""
        if status != 0:
            message = text(self._error(c_void_p(self._handle))) if self._handle else ""
            raise_status(status, message or text(lib.scorevue_status_text(status)))
