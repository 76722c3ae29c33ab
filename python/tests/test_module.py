"""The module's own rules: opening, names and order, versions, lifetimes, and its errors."""

from __future__ import annotations

import gc
import io
import json
import os
import re
import zipfile
from pathlib import Path
from typing import Any

import pytest

import scores
import scorevue


def test_versions_are_the_librarys_and_the_tools(tools: Any) -> None:
    assert scorevue.__version__ == scorevue.library_version
    assert tools.run("scorecheck", "--version").decode().splitlines()[0] == f"scorecheck {scorevue.__version__}"


def test_api_version_is_the_headers() -> None:
    source = os.environ.get("SCOREVUE_SOURCE")
    if not source:
        pytest.skip("SCOREVUE_SOURCE does not name the source tree")
    header = (Path(source) / "include" / "scorevue.h").read_text()
    found = re.search(r"#define SCOREVUE_API_VERSION (\d+)", header)
    assert found is not None
    assert scorevue.api_version == int(found.group(1))


WAD_LUMPS = [
    ("D_ONE", scores.melody()),
    ("GENMIDI", scores.genmidi()),
    ("D_TWO", scores.midi()),
    ("ENDOOM", b"\x20\x07" * 2000),
    ("D_BAD", scores.damaged()),
]


@pytest.mark.parametrize("how", ["path", "bytes"])
def test_scores_in_archive_order(how: str, tmp_path: Path) -> None:
    data = scores.wad(WAD_LUMPS)
    path = tmp_path / "MUSIC.WAD"
    path.write_bytes(data)
    archive = scorevue.open(path) if how == "path" else scorevue.open(data, name="MUSIC.WAD")
    with archive:
        assert archive.name == (str(path) if how == "path" else "MUSIC.WAD")
        assert [(score.name, score.kind, score.data) for score in archive.scores] == [
            ("D_ONE", "mus", scores.melody()),
            ("D_TWO", "midi", scores.midi()),
            ("D_BAD", "mus", scores.damaged()),
        ]
        assert len(archive) == 3
        assert list(archive) == list(archive.scores)
        assert archive[1] is archive.scores[1]


def test_a_loose_score_is_its_own_archive(files: Path) -> None:
    for name, kind in (("MELODY.MUS", "mus"), ("TUNE.MID", "midi")):
        with scorevue.open(files / name) as archive:
            assert [(score.name, score.kind, score.data) for score in archive.scores] == [(name, kind, (files / name).read_bytes())]


def test_bytes_list_as_the_named_file(files: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.chdir(files)
    from_path = scorevue.open("MUSIC.WAD")
    from_bytes = scorevue.open((files / "MUSIC.WAD").read_bytes(), name="MUSIC.WAD")
    for switches in ("", "/T /S"):
        assert from_bytes["D_ONE"].listing(switches) == from_path["D_ONE"].listing(switches)
    assert scorevue.open(scores.melody()).name == "<memory>"


def test_names_match_ignoring_case_and_the_last_wins(tools: Any, tmp_path: Path) -> None:
    # Two lumps of one name (in two cases) are one score, the later lump's, as
    # the game takes it and the tools list it.
    later = scores.mus(scores.play(0, 70, 100, wait=10) + scores.end())
    wad = tmp_path / "TWICE.WAD"
    wad.write_bytes(scores.wad([("D_ONE", scores.melody()), ("D_PLAIN", scores.melody()), ("d_one", later)]))
    archive = scorevue.open(wad)
    checked = [json.loads(line)["file"] for line in tools.run("scorecheck", "--format=json", wad, status=None).decode().splitlines()]
    assert [f"{wad}:{score.name}" for score in archive.scores] == checked
    assert len(archive.scores) == 2
    assert archive["D_One"].data == later
    assert archive["d_plain"].data == scores.melody()
    with pytest.raises(KeyError):
        archive["D_NONE"]


def test_pk3_members_and_nested_wads(tools: Any, tmp_path: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression=zipfile.ZIP_DEFLATED) as pk3:
        pk3.writestr("music/d_runnin.mus", scores.melody())
        pk3.writestr("music/d_tune.mid", scores.midi())
        pk3.writestr("maps/extra.wad", scores.wad([("D_BAD", scores.damaged())]))
        pk3.writestr("readme.txt", "not a score")
    (tmp_path / "MOD.PK3").write_bytes(buffer.getvalue())
    monkeypatch.chdir(tmp_path)
    try:
        archive = scorevue.open("MOD.PK3")
    except scorevue.UnsupportedError as error:
        pytest.skip(f"the library reads no PK3: {error}")
    assert [(score.kind, score.data) for score in archive.scores] == [
        ("mus", scores.melody()),
        ("midi", scores.midi()),
        ("mus", scores.damaged()),
    ]
    for score in archive.scores:
        if score.kind == "mus":
            assert score.listing("/T").encode() == tools.run("scorevue", f"MOD.PK3:{score.name}", "/T", cwd=tmp_path)


def test_closed_archives_refuse_calls(files: Path) -> None:
    with scorevue.open(files / "MELODY.MUS") as archive:
        score = archive.scores[0]
        assert not archive.closed
    assert archive.closed
    archive.close()  # a second close is allowed
    for call in (score.listing, score.check, score.to_midi, score.roll, lambda: archive.name):
        with pytest.raises(scorevue.StateError, match="closed"):
            call()


def test_archives_are_freed_when_collected(files: Path) -> None:
    archive = scorevue.open(files / "MUSIC.WAD")
    finalizer = archive._finalizer
    del archive
    gc.collect()
    assert not finalizer.alive


# -- errors --


def test_a_missing_file(tmp_path: Path) -> None:
    missing = tmp_path / "NOPE.WAD"
    with pytest.raises(scorevue.ReadError) as raised:
        scorevue.open(missing)
    assert isinstance(raised.value, OSError)
    assert raised.value.status == 2
    assert "NOPE.WAD" in str(raised.value)


@pytest.mark.parametrize("data", [b"", b"garbage, no score", b"PWAD\xff\xff\xff\x7f\x00\x00\x00\x00"])
def test_bytes_that_are_no_score(data: bytes) -> None:
    with pytest.raises(scorevue.FormatError) as raised:
        scorevue.open(data, name="JUNK.LMP")
    assert raised.value.status == 3
    assert "JUNK.LMP" in str(raised.value)


def test_a_score_cut_short_opens_and_its_calls_say_so(tools: Any, tmp_path: Path) -> None:
    # The MUS magic and no header: a score, as the tools take it, that the
    # checks find is none and the lister calls a bad file.
    cut = tmp_path / "CUT.MUS"
    cut.write_bytes(b"MUS\x1a\x00")
    score = scorevue.open(cut.read_bytes(), name="CUT.MUS").scores[0]
    assert (score.name, score.kind) == ("CUT.MUS", "mus")
    record = json.loads(tools.run("scorecheck", "--format=json", "CUT.MUS", cwd=tmp_path, status=2))
    assert score.report() == record
    assert [finding["check"] for finding in score.check()] == ["not-mus"]
    assert score.listing() == "Bad file.\n"
    assert score.listing().encode() == tools.run("scorevue", "CUT.MUS", cwd=tmp_path, status=5)


def test_bad_options_raise_with_the_tools_words(files: Path, tools: Any) -> None:
    score = scorevue.open(files / "MELODY.MUS").scores[0]
    with pytest.raises(scorevue.ArgumentError) as raised:
        score.listing("/T /Z")
    lister = tools.run("scorevue", files / "MELODY.MUS", "/T", "/Z", status=2).decode().strip()
    assert str(raised.value) == lister == "Invalid option /Z"
    for call, options in ((score.check, "--severity=loud"), (score.to_midi, "--rate=0"), (score.roll, "--channels=x"), (score.check, "--bogus")):
        with pytest.raises(scorevue.ArgumentError) as raised:
            call(options)
        assert str(raised.value)
    with pytest.raises(scorevue.ArgumentError):
        score.register_log(music_volume=200)
    with pytest.raises(scorevue.ArgumentError):
        scorevue.Player(synth="opl9")
    with pytest.raises(ValueError):
        score.register_log("wav")
    with pytest.raises(ValueError, match="white space"):
        score.render(bank="a file with spaces.op2")
    with pytest.raises(TypeError):
        score.listing(["/S"])  # type: ignore[arg-type]


def test_a_bad_bank_raises(files: Path) -> None:
    archive = scorevue.open(files / "MELODY.MUS")
    with pytest.raises(scorevue.FormatError) as raised:
        archive.set_bank(b"#OPL_II#" + bytes(20))
    assert str(raised.value)


def test_every_error_is_an_error() -> None:
    for kind in (scorevue.ArgumentError, scorevue.ReadError, scorevue.FormatError, scorevue.UnsupportedError, scorevue.OutOfMemoryError, scorevue.StateError):
        assert issubclass(kind, scorevue.Error)
        assert kind("message").message == "message"


@pytest.mark.parametrize(
    ("keywords", "options"),
    [
        ({"music_volume": 120}, "--music-volume=120"),
        ({"synth": "opl3", "driver": "doom-1.9", "sample_rate": 48000}, "--synth=opl3 --driver=doom-1.9 --sample-rate=48000"),
        ({"raw": True, "swapped_stereo": True, "all_channels": False}, "--raw --swapped-stereo"),
        ({"from_": "0:10", "to": 12.5, "driver": None}, "--from=0:10 --to=12.5"),
        ({}, ""),
    ],
)
def test_keywords_are_long_options(keywords: dict[str, Any], options: str) -> None:
    from scorevue._options import long_options

    assert long_options(**keywords) == options


@pytest.mark.parametrize("value", ["", "two words", "tab\there"])
def test_keyword_values_must_be_words(value: str) -> None:
    from scorevue._options import long_options

    with pytest.raises(ValueError):
        long_options(bank=value)
