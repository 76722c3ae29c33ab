"""What the tests share: the built tools, the tests' files written to a folder, Freedoom's IWAD.

SCOREVUE_TOOLS names the folder of the built tools (scorevue, scorecheck,
scoreconv, scoreroll, scoreplay); SCOREVUE_LIBRARY the C library the
module loads. Tests that compare with a tool are skipped without the tool.
"""

from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).parent))

import scores  # noqa: E402

FREEDOOM = Path("/usr/share/games/doom/freedoom2.wad")


class Tools:
    """Runs the built tools as a user does, in a folder of the test's."""

    def __init__(self, folder: Path) -> None:
        self.folder = folder

    def path(self, tool: str) -> Path:
        program = self.folder / tool
        if not program.is_file():
            pytest.skip(f"{tool} is not built")
        return program

    def run(self, tool: str, *arguments: str | os.PathLike[str], cwd: Path | None = None, status: int | None = 0) -> bytes:
        """The tool's standard output; its exit status must be ``status`` (None: any)."""
        done = subprocess.run(
            [str(self.path(tool)), *map(str, arguments)], cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, check=False
        )
        if status is not None:
            assert done.returncode == status, f"{tool} {arguments}: status {done.returncode}: {done.stderr.decode(errors='replace')}"
        return done.stdout


@pytest.fixture(scope="session")
def tools() -> Tools:
    folder = os.environ.get("SCOREVUE_TOOLS")
    if not folder:
        pytest.skip("SCOREVUE_TOOLS does not name the built tools' folder")
    return Tools(Path(folder))


@pytest.fixture(scope="session")
def files(tmp_path_factory: pytest.TempPathFactory) -> Path:
    """The tests' files, written once: loose scores, a MIDI file, a bank, and a WAD holding them."""
    folder = tmp_path_factory.mktemp("files")
    made = {
        "MELODY.MUS": scores.melody(),
        "DAMAGED.MUS": scores.damaged(),
        "TUNE.MID": scores.midi(),
        "BANK.OP2": scores.genmidi(),
        "MUSIC.WAD": scores.wad(
            [
                ("D_ONE", scores.melody()),
                ("GENMIDI", scores.genmidi()),
                ("PLAYPAL", bytes(range(256)) * 3),
                ("D_TWO", scores.midi()),
                ("D_BAD", scores.damaged()),
            ]
        ),
    }
    for name, data in made.items():
        (folder / name).write_bytes(data)
    return folder


@pytest.fixture(scope="session")
def freedoom() -> Path:
    if not FREEDOOM.is_file():
        pytest.skip(f"{FREEDOOM} is missing (Debian's freedoom package)")
    return FREEDOOM
