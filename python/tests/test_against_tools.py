"""Each call of the module against the matching tool's output on the same file: the whole output, byte for byte."""

from __future__ import annotations

import json
import re
import subprocess
import wave
from pathlib import Path
from typing import Any

import numpy
import pytest

import scores
import scorevue

LISTING_SWITCHES = ["", "/S", "/T /S", "/N /C0 /E1", "/t70 /c15", "/C1 /C15 /E0 /E1 /S /T"]
CHECK_OPTIONS = ["", "--severity=info", "--vanilla --severity=info", "--rate=70 -S error", "--exclude=hanging-note -S info"]
ROLL_OPTIONS = ["", "--scale=50 --channels=0,15", "--from=0.5 --to=1 --rate=280"]
FM_OPTIONS: list[dict[str, Any]] = [
    {},
    {"synth": "opl3"},
    {"driver": "doom1-1.666", "music_volume": 127},
    # Two chips are two OPL2s: a log holds one OPL3 at most.
    {"synth": "opl", "loops": 2, "chips": 2, "all_channels": True},
]
RENDER_OPTIONS: list[dict[str, Any]] = [
    {},
    {"synth": "opl3"},
    {"synth": "opl3", "driver": "doom2-1.666", "music_volume": 127, "raw": True, "swapped_stereo": True},
    {"sample_rate": 22050, "emulator": "dosbox", "rate": 70},
]

SUMMARY = re.compile(r"\d+ errors?, \d+ warnings?, \d+ infos?; ")


def argument(archive: scorevue.Archive, score: scorevue.Score) -> str:
    """How the tools are told of the score: the file, or ARCHIVE:LUMP."""
    return archive.name if score.name == Path(archive.name).name else f"{archive.name}:{score.name}"


def fixture_scores(files: Path, monkeypatch: pytest.MonkeyPatch) -> list[tuple[scorevue.Archive, scorevue.Score]]:
    """Every score of the tests' files, each archive opened by its name from its folder, as a user types it."""
    monkeypatch.chdir(files)
    found = []
    for name in ("MELODY.MUS", "DAMAGED.MUS", "TUNE.MID", "MUSIC.WAD"):
        archive = scorevue.open(name)
        found += [(archive, score) for score in archive.scores]
    return found


@pytest.fixture
def subjects(files: Path, monkeypatch: pytest.MonkeyPatch) -> list[tuple[scorevue.Archive, scorevue.Score]]:
    return fixture_scores(files, monkeypatch)


@pytest.fixture
def freedoom_scores(freedoom: Path, monkeypatch: pytest.MonkeyPatch) -> list[tuple[scorevue.Archive, scorevue.Score]]:
    monkeypatch.chdir(freedoom.parent)
    archive = scorevue.open(freedoom.name)
    return [(archive, score) for score in archive.scores]


def shortest(found: list[tuple[scorevue.Archive, scorevue.Score]]) -> tuple[scorevue.Archive, scorevue.Score]:
    return min(found, key=lambda pair: len(pair[1].data))


def freedoom_pair(found: list[tuple[scorevue.Archive, scorevue.Score]], folder: Path) -> list[tuple[str, scorevue.Score]]:
    """The IWAD's shortest score, and a MUS score made of it, each with the name the tools take it by.

    Freedoom's music is MIDI lumps; its MUS conversion (written to a file
    in ``folder``) is a MUS score of real music.
    """
    archive, score = shortest(found)
    pairs = [(argument(archive, score), score)]
    if score.kind == "midi":
        mus = folder / f"{score.name}.mus"
        mus.write_bytes(score.to_mus())
        converted = scorevue.open(mus)
        pairs.append((str(mus), converted.scores[0]))
    return pairs


# -- listing --


def check_listings(tools: Any, found: list[tuple[scorevue.Archive, scorevue.Score]], switch_sets: list[str]) -> None:
    for archive, score in found:
        for switches in switch_sets:
            # The lister reads MUS scores only: a MIDI score is "Bad file.", its status 5.
            status = 0 if score.kind == "mus" else 5
            expected = tools.run("scorevue", argument(archive, score), *switches.split(), cwd=Path.cwd(), status=status)
            assert score.listing(switches).encode("utf-8", "surrogateescape") == expected, (score.name, switches)


def test_listing_is_the_listers_output(tools: Any, subjects: list[tuple[scorevue.Archive, scorevue.Score]]) -> None:
    check_listings(tools, subjects, LISTING_SWITCHES)


def test_listing_of_freedoom(tools: Any, freedoom_scores: list[tuple[scorevue.Archive, scorevue.Score]]) -> None:
    check_listings(tools, freedoom_scores, ["", "/T /S", "/N /C15 /E1"])


def test_listing_of_an_archive_opened_by_its_full_path(tools: Any, files: Path) -> None:
    with scorevue.open(files / "MUSIC.WAD") as archive:
        score = archive["d_one"]
        assert tools.run("scorevue", f"{files / 'MUSIC.WAD'}:D_ONE", "/T") == score.listing("/T").encode()


# -- checks --


def check_records(tools: Any, found: list[tuple[scorevue.Archive, scorevue.Score]], option_sets: list[str]) -> None:
    for archive, score in found:
        for options in option_sets:
            output = tools.run("scorecheck", "--format=json", *options.split(), argument(archive, score), cwd=Path.cwd(), status=None)
            lines = output.decode().splitlines()
            assert len(lines) == 1, lines
            record = json.loads(lines[0])
            assert score.report(options) == record, (score.name, options)
            assert score.check(options) == record["diagnostics"], (score.name, options)


def test_checks_are_scorechecks_records(tools: Any, subjects: list[tuple[scorevue.Archive, scorevue.Score]]) -> None:
    check_records(tools, subjects, CHECK_OPTIONS)


def test_checks_of_freedoom(tools: Any, freedoom_scores: list[tuple[scorevue.Archive, scorevue.Score]]) -> None:
    check_records(tools, freedoom_scores, ["", "--severity=info --vanilla"])


def test_summary_is_scorechecks_line(tools: Any, subjects: list[tuple[scorevue.Archive, scorevue.Score]]) -> None:
    for archive, score in subjects:
        name = argument(archive, score)
        lines = tools.run("scorecheck", "-S", "info", name, cwd=Path.cwd(), status=None).decode().splitlines()
        # The text report's summary line: "NAME: 0 errors, ...", "NAME (MIDI): ..." for a MIDI score; the
        # findings after it ("NAME: error: ...") are not summaries.
        summaries = [
            rest
            for head, _, rest in (line.partition(": ") for line in lines)
            if head in (name, name + " (MIDI)") and SUMMARY.match(rest)
        ]
        assert summaries == [score.summary("-S info")], name


def test_damaged_score_findings(subjects: list[tuple[scorevue.Archive, scorevue.Score]]) -> None:
    # Known findings of the hand-made damaged score, in scorecheck's order.
    damaged = next(score for archive, score in subjects if archive.name == "DAMAGED.MUS")
    assert [(finding["check"], finding["severity"], finding["offset"]) for finding in damaged.check()] == [
        ("no-end", "error", None),
        ("hanging-note", "warning", 21),
        ("unlisted-instrument", "warning", 21),
    ]


# -- conversion --


def converted(tools: Any, folder: Path, name: str, to: str, *options: str) -> bytes:
    """The file ``scoreconv -t TO`` writes for the score (it takes the output's extension as its format's)."""
    out = folder / f"out.{to}"
    out.unlink(missing_ok=True)
    tools.run("scoreconv", "-q", "-t", to, "-o", out, *options, name, cwd=Path.cwd(), status=None)
    return out.read_bytes()


def check_conversions(tools: Any, tmp_path: Path, found: list[tuple[scorevue.Archive, scorevue.Score]]) -> None:
    for archive, score in found:
        name = argument(archive, score)
        if score.kind == "mus":
            assert score.to_midi() == converted(tools, tmp_path, name, "mid"), name
            assert score.to_midi("--rate=280") == converted(tools, tmp_path, name, "mid", "--rate=280"), name
            assert score.mend() == converted(tools, tmp_path, name, "mus"), name
            assert score.to_mus() == score.data
        else:
            assert score.to_mus() == converted(tools, tmp_path, name, "mus"), name
            assert score.to_mus("--rate=70") == converted(tools, tmp_path, name, "mus", "--rate=70"), name
            assert score.to_midi() == score.data


def test_conversions_are_scoreconvs_files(tools: Any, tmp_path: Path, subjects: list[tuple[scorevue.Archive, scorevue.Score]]) -> None:
    check_conversions(tools, tmp_path, subjects)


def test_conversions_of_freedoom(tools: Any, tmp_path: Path, freedoom_scores: list[tuple[scorevue.Archive, scorevue.Score]]) -> None:
    check_conversions(tools, tmp_path, freedoom_scores)


def test_conversion_notes_are_scoreconvs(tools: Any, subjects: list[tuple[scorevue.Archive, scorevue.Score]], tmp_path: Path) -> None:
    for archive, score in subjects:
        name = argument(archive, score)
        for call, to in ((score.to_midi, "mid"), (score.mend if score.kind == "mus" else score.to_mus, "mus")):
            data, notes = call(with_notes=True)
            assert data == call()
            out = tmp_path / f"noted.{to}"
            out.unlink(missing_ok=True)
            said = subprocess.run(
                [str(tools.path("scoreconv")), "-t", to, "-o", str(out), name], capture_output=True, check=False
            ).stderr.decode()
            assert out.read_bytes() == data, (name, to)
            # scoreconv's own lines on its standard error: "NAME: note: ..."
            assert notes == said.splitlines(), (name, to)


# -- drawing --


def test_roll_is_scorerolls_picture(tools: Any, subjects: list[tuple[scorevue.Archive, scorevue.Score]]) -> None:
    for archive, score in subjects:
        for options in ROLL_OPTIONS:
            expected = tools.run("scoreroll", *options.split(), argument(archive, score), cwd=Path.cwd(), status=None)
            assert score.roll(options).encode() == expected, (score.name, options)


# -- register logs --


def scoreplay_options(options: dict[str, Any]) -> list[str]:
    words = []
    for key, value in options.items():
        flag = "--" + key.rstrip("_").replace("_", "-")
        if value is True:
            words.append(flag)
        elif value is not False and value is not None:
            words.append(f"{flag}={value}")
    return words


def test_register_logs_are_scoreplays(tools: Any, tmp_path: Path, subjects: list[tuple[scorevue.Archive, scorevue.Score]], files: Path) -> None:
    bank = str(files / "BANK.OP2")
    for archive, score in subjects:
        name = argument(archive, score)
        for options in FM_OPTIONS:
            for kind in ("vgm", "dro"):
                out = tmp_path / f"log.{kind}"
                out.unlink(missing_ok=True)
                tools.run("scoreplay", "-q", "-t", kind, "-o", out, f"--bank={bank}", *scoreplay_options(options), name, cwd=Path.cwd())
                assert score.register_log(kind, bank=bank, **options) == out.read_bytes(), (name, kind, options)


def test_register_log_of_freedoom(tools: Any, tmp_path: Path, freedoom_scores: list[tuple[scorevue.Archive, scorevue.Score]]) -> None:
    pairs = freedoom_pair(freedoom_scores, tmp_path)
    assert [score.kind for name, score in pairs] == ["midi", "mus"]
    for name, score in pairs:
        out = tmp_path / "log.vgm"
        out.unlink(missing_ok=True)
        tools.run("scoreplay", "-q", "-t", "vgm", "-o", out, name, cwd=Path.cwd())
        assert score.register_log() == out.read_bytes(), name


# -- rendering --


def wav_frames(path: Path) -> numpy.ndarray:
    """The frames of a 16-bit WAV file, as Python's wave module reads them."""
    with wave.open(str(path), "rb") as sound:
        assert sound.getsampwidth() == 2
        frames = sound.readframes(sound.getnframes())
        return numpy.frombuffer(frames, dtype="<i2").reshape(-1, sound.getnchannels())


def assert_same_frames(got: numpy.ndarray, expected: numpy.ndarray, what: object) -> None:
    assert got.dtype == numpy.int16
    assert got.shape == expected.shape, (what, got.shape, expected.shape)
    differ = numpy.flatnonzero((got != expected).any(axis=1))
    assert differ.size == 0, f"{what}: {differ.size} frames differ, the first at {differ[0]}"


def rendered(tools: Any, tmp_path: Path, name: str, *options: str) -> numpy.ndarray:
    out = tmp_path / "sound.wav"
    out.unlink(missing_ok=True)
    tools.run("scoreplay", "-q", "-o", out, *options, name, cwd=Path.cwd())
    return wav_frames(out)


def sndfile_samples(frames: numpy.ndarray) -> numpy.ndarray:
    """The 16-bit samples the WAV writer makes of float frames, clipping on.

    libsndfile scales each value to 32 bits (by 2^31, in single precision),
    rounds it to the nearest whole number, clips it, and keeps its upper
    16 bits.
    """
    assert frames.dtype == numpy.float32
    scaled = numpy.rint(frames * numpy.float32(2.0**31)).astype(numpy.int64)
    return (numpy.clip(scaled, -(2**31), 2**31 - 1) >> 16).astype(numpy.int16)


def float_frames(score: scorevue.Score, **options: Any) -> numpy.ndarray:
    with scorevue.Player(**options) as player:
        player.load(score)
        return player.read(numpy.float32)


def test_float_frames_are_scoreplays_wav_samples(
    tools: Any, tmp_path: Path, subjects: list[tuple[scorevue.Archive, scorevue.Score]], files: Path
) -> None:
    bank = files / "BANK.OP2"
    for archive, score in subjects:
        name = argument(archive, score)
        for options in RENDER_OPTIONS:
            expected = rendered(tools, tmp_path, name, f"--bank={bank}", *scoreplay_options(options))
            assert_same_frames(sndfile_samples(float_frames(score, bank=str(bank), **options)), expected, (name, options))


def test_float_frames_of_freedoom(tools: Any, tmp_path: Path, freedoom_scores: list[tuple[scorevue.Archive, scorevue.Score]]) -> None:
    for name, score in freedoom_pair(freedoom_scores, tmp_path):
        assert_same_frames(sndfile_samples(float_frames(score)), rendered(tools, tmp_path, name), name)


def test_render_is_scoreplays_wav(tools: Any, tmp_path: Path, subjects: list[tuple[scorevue.Archive, scorevue.Score]], files: Path) -> None:
    bank = files / "BANK.OP2"
    for archive, score in subjects:
        name = argument(archive, score)
        for options in RENDER_OPTIONS:
            expected = rendered(tools, tmp_path, name, f"--bank={bank}", *scoreplay_options(options))
            assert_same_frames(score.render(bank=str(bank), **options), expected, (name, options))


def test_render_with_the_archives_bank(tools: Any, tmp_path: Path, files: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    # MUSIC.WAD holds its own GENMIDI, which scoreplay takes without --bank.
    monkeypatch.chdir(files)
    with scorevue.open("MUSIC.WAD") as archive:
        for score in archive.scores:
            assert_same_frames(score.render(), rendered(tools, tmp_path, f"MUSIC.WAD:{score.name}"), score.name)


def test_render_with_a_bank_set_on_the_archive(tools: Any, tmp_path: Path, files: Path, monkeypatch: pytest.MonkeyPatch) -> None:
    monkeypatch.chdir(files)
    louder = files / "LOUDER.OP2"
    louder.write_bytes(scores.genmidi(carrier_level=8))
    with scorevue.open("MELODY.MUS") as archive:
        archive.set_bank(louder.read_bytes())
        score = archive.scores[0]
        expected = rendered(tools, tmp_path, "MELODY.MUS", f"--bank={louder}")
        assert_same_frames(score.render(), expected, "set_bank")
        assert_same_frames(score.render(bank=(files / "BANK.OP2").read_bytes()), rendered(tools, tmp_path, "MELODY.MUS", f"--bank={files / 'BANK.OP2'}"), "bank bytes")


def test_render_of_freedoom(tools: Any, tmp_path: Path, freedoom_scores: list[tuple[scorevue.Archive, scorevue.Score]]) -> None:
    for name, score in freedoom_pair(freedoom_scores, tmp_path):
        assert_same_frames(score.render(), rendered(tools, tmp_path, name), name)
        assert_same_frames(
            score.render(synth="opl3", driver="doom-1.9", sample_rate=44100), rendered(tools, tmp_path, name, "--synth=opl3"), name
        )
