"""The streaming player: pieces against one render, seeking, looping, and players side by side."""

from __future__ import annotations

import itertools
import threading
from pathlib import Path

import numpy
import pytest

import scorevue


@pytest.fixture
def bank(files: Path) -> bytes:
    return (files / "BANK.OP2").read_bytes()


@pytest.fixture
def melody(files: Path) -> scorevue.Score:
    return scorevue.open(files / "MELODY.MUS").scores[0]


def pieces(player: scorevue.Player, sizes: list[int], dtype: type = numpy.int16) -> numpy.ndarray:
    got = []
    for size in itertools.cycle(sizes):
        piece = player.fill(size, dtype)
        assert piece.shape[1] == player.channels and len(piece) <= size
        if size == 0:
            # Asking for nothing gives nothing, and is not the end.
            assert piece.shape == (0, player.channels)
            continue
        if len(piece) == 0:
            break
        got.append(piece)
    return numpy.concatenate(got)


@pytest.mark.parametrize("options", [{}, {"synth": "opl3", "driver": "doom1-1.666"}, {"sample_rate": 11025}])
def test_pieces_are_one_render(melody: scorevue.Score, bank: bytes, options: dict[str, object]) -> None:
    whole = melody.render(bank=bank, **options)
    assert len(whole) > 0 and numpy.abs(whole).max() > 0
    with scorevue.Player(bank=bank, **options) as player:
        player.load(melody)
        assert player.sample_rate == options.get("sample_rate", 44100)
        got = pieces(player, [1, 7, 4096, 333, 0, 65537])
        assert numpy.array_equal(got, whole)
        assert len(player.fill(100)) == 0  # the end stays the end


def test_float_frames_are_the_same_sound(melody: scorevue.Score, bank: bytes) -> None:
    whole = melody.render(bank=bank)
    with scorevue.Player(bank=bank) as player:
        player.load(melody)
        floats = pieces(player, [5000], numpy.float32)
    assert floats.dtype == numpy.float32 and floats.shape == whole.shape
    assert numpy.abs(floats - whole / 32767.0).max() <= 1.5 / 32767


def test_loading_again_starts_again(melody: scorevue.Score, bank: bytes) -> None:
    with scorevue.Player(bank=bank) as player:
        player.load(melody)
        first = pieces(player, [10000])
        player.load(melody)
        assert player.position == 0
        assert numpy.array_equal(pieces(player, [3000]), first)


def test_the_loaded_score_outlives_its_archive(files: Path, bank: bytes) -> None:
    archive = scorevue.open(files / "MELODY.MUS")
    expected = archive.scores[0].render(bank=bank)
    player = scorevue.Player(bank=bank)
    player.load(archive.scores[0])
    archive.close()
    assert numpy.array_equal(pieces(player, [4096]), expected)


def test_position_length_and_seeking(melody: scorevue.Score, bank: bytes) -> None:
    # The score lasts 195 ticks at 140 a second: 1392.857 ms.
    with scorevue.Player(bank=bank) as player:
        player.load(melody)
        assert player.length in (1392, 1393)
        assert player.position == 0
        player.fill(22050)
        assert player.position == 500
        player.seek(700)
        assert player.position == 700
        after_seek = player.fill(4410)
        with scorevue.Player(bank=bank) as fresh:
            fresh.load(melody)
            fresh.seek(700)
            assert numpy.array_equal(fresh.fill(4410), after_seek)
        player.seek(10**9)  # past the end: at the end
        assert player.position == player.length


def test_looping_never_ends(melody: scorevue.Score, bank: bytes) -> None:
    with scorevue.Player(bank=bank) as player:
        player.load(melody)
        assert not player.loop
        player.loop = True
        assert player.loop
        once = melody.render(bank=bank)
        frames = pieces_until(player, 4 * len(once))
        assert len(frames) == 4 * len(once)
        # The first pass sounds as the render does up to the end of the music.
        music = int(player.length * 44100 / 1000) - 1
        assert numpy.array_equal(frames[:music], once[:music])
        with pytest.raises(scorevue.StateError):
            player.read()
        player.loop = False
        assert len(player.read()) < len(once)


def pieces_until(player: scorevue.Player, total: int) -> numpy.ndarray:
    got = []
    made = 0
    while made < total:
        piece = player.fill(min(4096, total - made))
        assert len(piece) > 0
        got.append(piece)
        made += len(piece)
    return numpy.concatenate(got)


def test_players_in_threads_at_once(files: Path, bank: bytes) -> None:
    archive = scorevue.open(files / "MUSIC.WAD")
    expected = {score.name: score.render(synth="opl3") for score in archive.scores}
    results: dict[str, numpy.ndarray] = {}

    def play(score: scorevue.Score) -> None:
        with scorevue.Player(synth="opl3") as player:
            player.load(score)
            results[score.name] = pieces(player, [777])

    threads = [threading.Thread(target=play, args=(score,)) for score in archive.scores]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results.keys() == expected.keys()
    for name, frames in expected.items():
        assert numpy.array_equal(results[name], frames), name


def test_a_player_without_a_score(bank: bytes) -> None:
    with scorevue.Player(bank=bank) as player:
        with pytest.raises(scorevue.StateError) as raised:
            player.fill(10)
        assert str(raised.value)
    with pytest.raises(scorevue.StateError, match="closed"):
        player.fill(10)
