"""Keyword arguments as the long options of the tools' command lines."""

from __future__ import annotations

from typing import Union

Value = Union[str, int, float, bool, None]


def long_options(**options: Value) -> str:
    """The keywords as one option string: ``music_volume=120`` is ``--music-volume=120``.

    Underscores become dashes, a trailing one is dropped (``from_=12.5`` is
    ``--from=12.5``, ``from`` being a Python keyword); True is the bare
    flag (``raw=True`` is ``--raw``); False and None leave the option out.
    The library splits its options at spaces, so a value holding a space
    (or none at all) is refused.
    """
    words = []
    for key, value in options.items():
        name = "--" + key.rstrip("_").replace("_", "-")
        if value is None or value is False:
            continue
        if value is True:
            words.append(name)
            continue
        shown = str(value)
        if not shown or any(character.isspace() for character in shown):
            raise ValueError(f"the value of {key} must be a word without white space: {shown!r}")
        words.append(f"{name}={shown}")
    return " ".join(words)


def join(options: str, more: str) -> str:
    """Two option strings as one."""
    return " ".join(part for part in (options.strip(), more) if part)
