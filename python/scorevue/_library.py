"""Finds and loads libscorevue, and declares the C calls the module makes.

The library is the one named by the environment variable SCOREVUE_LIBRARY
(a path to the shared object, as a build folder has it), else
``libscorevue.so.1`` as the system's loader finds it (where the
``libscorevue1`` package installs it).
"""

from __future__ import annotations

import ctypes
import os
from ctypes import POINTER, c_char_p, c_int, c_int64, c_size_t, c_uint, c_uint64, c_void_p

# The API version this module is written for: the loaded library must
# offer at least its calls.
API_VERSION = 1

SONAME = "libscorevue.so.1"
ENVIRONMENT = "SCOREVUE_LIBRARY"


class Finding(ctypes.Structure):
    """scorevue_finding: one finding of the checks."""

    _fields_ = [
        ("check", c_char_p),
        ("severity", c_char_p),
        ("offset", c_int64),
        ("time", c_char_p),
        ("message", c_char_p),
        ("count", c_uint64),
    ]


_SIGNATURES: dict[str, tuple[object, list[object]]] = {
    "scorevue_version": (c_char_p, []),
    "scorevue_api_version": (c_int, []),
    "scorevue_status_text": (c_char_p, [c_int]),
    "scorevue_free": (None, [c_void_p]),
    "scorevue_open_file": (c_int, [c_char_p, POINTER(c_void_p)]),
    "scorevue_open_memory": (c_int, [c_void_p, c_size_t, c_char_p, POINTER(c_void_p)]),
    "scorevue_archive_free": (None, [c_void_p]),
    "scorevue_archive_error": (c_char_p, [c_void_p]),
    "scorevue_archive_name": (c_char_p, [c_void_p]),
    "scorevue_archive_notes": (c_char_p, [c_void_p]),
    "scorevue_score_count": (c_size_t, [c_void_p]),
    "scorevue_score_name": (c_char_p, [c_void_p, c_size_t]),
    "scorevue_score_kind": (c_int, [c_void_p, c_size_t]),
    "scorevue_score_bytes": (c_int, [c_void_p, c_size_t, POINTER(c_void_p), POINTER(c_size_t)]),
    "scorevue_listing": (
        c_int,
        [c_void_p, c_size_t, c_char_p, POINTER(c_void_p), POINTER(c_size_t), POINTER(c_int)],
    ),
    "scorevue_check": (c_int, [c_void_p, c_size_t, c_char_p, POINTER(c_void_p)]),
    "scorevue_findings_count": (c_size_t, [c_void_p]),
    "scorevue_findings_get": (POINTER(Finding), [c_void_p, c_size_t]),
    "scorevue_findings_json": (c_char_p, [c_void_p]),
    "scorevue_findings_summary": (c_char_p, [c_void_p]),
    "scorevue_roll_svg": (c_int, [c_void_p, c_size_t, c_char_p, POINTER(c_void_p), POINTER(c_size_t)]),
    "scorevue_to_midi": (
        c_int,
        [c_void_p, c_size_t, c_char_p, POINTER(c_void_p), POINTER(c_size_t), POINTER(c_void_p)],
    ),
    "scorevue_to_mus": (
        c_int,
        [c_void_p, c_size_t, c_char_p, POINTER(c_void_p), POINTER(c_size_t), POINTER(c_void_p)],
    ),
    "scorevue_mend": (
        c_int,
        [c_void_p, c_size_t, c_char_p, POINTER(c_void_p), POINTER(c_size_t), POINTER(c_void_p)],
    ),
    "scorevue_replace_score": (
        c_int,
        [c_void_p, c_size_t, c_void_p, c_size_t, POINTER(c_void_p), POINTER(c_size_t)],
    ),
    "scorevue_register_log": (
        c_int,
        [c_void_p, c_size_t, c_char_p, c_int, POINTER(c_void_p), POINTER(c_size_t)],
    ),
    "scorevue_archive_set_bank": (c_int, [c_void_p, c_void_p, c_size_t]),
    "scorevue_player_new": (c_int, [c_char_p, POINTER(c_void_p)]),
    "scorevue_player_free": (None, [c_void_p]),
    "scorevue_player_error": (c_char_p, [c_void_p]),
    "scorevue_player_set_bank": (c_int, [c_void_p, c_void_p, c_size_t]),
    "scorevue_player_load": (c_int, [c_void_p, c_void_p, c_size_t]),
    "scorevue_player_sample_rate": (c_uint, [c_void_p]),
    "scorevue_player_channels": (c_uint, [c_void_p]),
    "scorevue_player_set_loop": (c_int, [c_void_p, c_int]),
    "scorevue_player_fill": (c_int, [c_void_p, c_int, c_void_p, c_size_t, POINTER(c_size_t)]),
    "scorevue_player_seek": (c_int, [c_void_p, c_uint64]),
    "scorevue_player_position": (c_uint64, [c_void_p]),
    "scorevue_player_length": (c_uint64, [c_void_p]),
}


def _load() -> ctypes.CDLL:
    path = os.environ.get(ENVIRONMENT)
    name = path if path else SONAME
    try:
        library = ctypes.CDLL(name)
    except OSError as error:
        where = f"{ENVIRONMENT}={path}" if path else f"{SONAME} (install libscorevue1, or set {ENVIRONMENT})"
        raise ImportError(f"scorevue: cannot load the C library {where}: {error}") from error
    for call, (result, arguments) in _SIGNATURES.items():
        try:
            function = getattr(library, call)
        except AttributeError as error:
            raise ImportError(f"scorevue: the C library {name} has no {call}: it is older than this module") from error
        function.restype = result
        function.argtypes = arguments
    found = library.scorevue_api_version()
    if found < API_VERSION:
        raise ImportError(f"scorevue: the C library {name} offers API version {found}, this module needs {API_VERSION}")
    return library


lib = _load()


def text(value: bytes | None) -> str:
    """A C string of the library as str (UTF-8, as the tools print it)."""
    return "" if value is None else value.decode("utf-8", errors="surrogateescape")


def take_bytes(pointer: c_void_p, size: int) -> bytes:
    """Copies what the library handed out and frees it."""
    try:
        return ctypes.string_at(pointer.value, size) if pointer.value and size else b""
    finally:
        lib.scorevue_free(pointer)


def take_text(pointer: c_void_p, size: int | None = None) -> str:
    """Copies a text the library handed out (its length, or up to its NUL) and frees it."""
    if size is None:
        try:
            return text(ctypes.string_at(pointer.value)) if pointer.value else ""
        finally:
            lib.scorevue_free(pointer)
    return text(take_bytes(pointer, size))
