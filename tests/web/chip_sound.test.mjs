// The page's chip path in node, with no page: the native player's register
// writes replayed through web/chip-path.js, compared with the native
// player's own sound on the same scores.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { Resampler, loadOpl3, makeAudioPath, toInt16 } from '../../web/chip-path.js';
import { FREEDOOM2, ROOT, freedoomMusicWad, haveTools, readWav, run, tempDir, vgmRecords } from './native.mjs';
import { compareSound, spectralDistanceDb } from './sound_measures.mjs';

const CHIP = path.join(ROOT, 'node_modules/opl3/lib/opl3.js');
const skip = !haveTools()
  ? 'the native tools are not built'
  : !fs.existsSync(CHIP)
    ? 'node_modules is missing (npm ci)'
    : !fs.existsSync(FREEDOOM2)
      ? 'Freedoom 2 is not installed'
      : false;

const SECONDS = 10;
const RATE = 44100;
let dir;
let wad;
let OPL3;

before(() => {
  if (skip) return;
  dir = tempDir();
  wad = freedoomMusicWad(dir).file;
  OPL3 = loadOpl3(fs.readFileSync(CHIP, 'utf8'));
});
after(() => dir && fs.rmSync(dir, { recursive: true, force: true }));

function native(subject, synth, extra = []) {
  const r = run('scoreplay', [`--synth=${synth}`, `--to=${SECONDS}`, '-o', '-', '-t', 'wav', ...extra, subject], { cwd: dir });
  assert.equal(r.status, 0, r.stderr);
  return readWav(r.stdout);
}

function page(subject, synth) {
  const r = run('scoreplay', [`--synth=${synth}`, `--to=${SECONDS}`, '-o', '-', '-t', 'vgm', subject], { cwd: dir });
  assert.equal(r.status, 0, r.stderr);
  const { records } = vgmRecords(r.stdout);
  const audio = makeAudioPath(OPL3, records, { rate: RATE, recordRate: 44100 });
  const out = new Float32Array(2 * SECONDS * RATE);
  return toInt16(out, audio.pull(out, SECONDS * RATE));
}

function sideLevelDb(frames, side) {
  let sum = 0;
  for (let i = side; i < frames.length; i += 2) sum += frames[i] * frames[i];
  return 10 * Math.log10(sum / (frames.length / 2) / 32768 ** 2);
}

// A one-note score on channel 0 panned hard left (pan 0), piano: an
// instrument whose bank entry leaves the sides to the driver.
function leftNoteScore() {
  const events = [0x40, 0x04, 0x00, 0x90, 0xbc, 0x7f, 0x81, 0x0c, 0x80, 0x3c, 0x0a, 0x60];
  const head = Buffer.alloc(18);
  head.write('MUS\x1a', 0, 'latin1');
  head.writeUInt16LE(events.length, 4);
  head.writeUInt16LE(18, 6);
  head.writeUInt16LE(1, 8);
  head.writeUInt16LE(0, 10);
  head.writeUInt16LE(1, 12);
  head.writeUInt16LE(0, 16);
  return Buffer.concat([head, Buffer.from(events)]);
}

describe('the chip path against scoreplay', { skip }, () => {
  const cases = [
    { score: 'D_RUNNIN', synth: 'opl3' },
    { score: 'D_DM2INT', synth: 'opl3' },
    { score: 'D_COUNTD', synth: 'opl3' },
    { score: 'D_SHAWN', synth: 'opl' },
  ];
  for (const { score, synth } of cases) {
    test(`${score} on ${synth}: level, envelope and spectrum`, () => {
      const subject = `${path.basename(wad)}:${score}`;
      const reference = native(subject, synth);
      assert.equal(reference.rate, RATE);
      const m = compareSound(page(subject, synth), reference.frames, RATE);
      console.log(`${score} ${synth}: level ${m.levelDb.toFixed(2)} dB, envelope r ${m.correlation.toFixed(3)}, spectral ${m.spectralDb.toFixed(2)} dB`);
      assert.ok(Math.abs(m.levelDb) <= 1, `level off by ${m.levelDb} dB`);
      assert.ok(m.correlation >= 0.95, `envelope correlation ${m.correlation}`);
      assert.ok(m.spectralDb <= 15, `spectral distance ${m.spectralDb} dB`);
    });
  }

  test('a note panned left comes out on the left, as natively', () => {
    fs.writeFileSync(path.join(dir, 'LEFT.MUS'), leftNoteScore());
    const native2 = native('LEFT.MUS', 'opl3').frames;
    const page2 = page('LEFT.MUS', 'opl3');
    const n = Math.min(native2.length, page2.length);
    const [reference, ours] = [native2.subarray(0, n), page2.subarray(0, n)];
    const nativeSpread = sideLevelDb(reference, 0) - sideLevelDb(reference, 1);
    assert.ok(nativeSpread > 20, `the fixture is not panned: ${nativeSpread} dB`);
    // One instrument's level may differ more than a score's mix does.
    const left = sideLevelDb(ours, 0) - sideLevelDb(reference, 0);
    assert.ok(Math.abs(left) <= 3, `the left side is ${left} dB off`);
    assert.ok(sideLevelDb(ours, 0) - sideLevelDb(ours, 1) > 20, 'the right side sounds');
  });
});

describe('the sound measures tell sounds apart', { skip }, () => {
  test('another emulator on the same writes is near; another score is far', () => {
    const subject = (score) => `${path.basename(wad)}:${score}`;
    const nuked = native(subject('D_RUNNIN'), 'opl3').frames;
    const dosbox = native(subject('D_RUNNIN'), 'opl3', ['--emulator=dosbox']).frames;
    const other = native(subject('D_DM2INT'), 'opl3').frames;
    const near = compareSound(dosbox, nuked, RATE);
    const far = compareSound(other, nuked, RATE);
    console.log(`dosbox vs nuked: spectral ${near.spectralDb.toFixed(2)} dB; another score: ${far.spectralDb.toFixed(2)} dB`);
    assert.ok(near.spectralDb < 15 && near.correlation > 0.95 && Math.abs(near.levelDb) < 1);
    assert.ok(far.spectralDb > 15, `two scores measured ${far.spectralDb} dB apart`);
    assert.ok(far.correlation < 0.9);
  });

  test('a spectrum compared with itself is 0 dB apart', () => {
    const nuked = native(`${path.basename(wad)}:D_RUNNIN`, 'opl3').frames;
    assert.equal(spectralDistanceDb(nuked, nuked), 0);
  });
});

describe('the resampler', () => {
  // A 1 kHz sine at the chip's rate, read back at 44 100 Hz: the same
  // frequency (its zero crossings) and the same level.
  test('keeps a tone\'s pitch and level', () => {
    const inRate = 49700;
    let n = 0;
    const source = (buffer, frames) => {
      const made = Math.min(frames, inRate - n);
      for (let i = 0; i < made; ++i, ++n) buffer[2 * i] = buffer[2 * i + 1] = 0.5 * Math.sin((2 * Math.PI * 1000 * n) / inRate);
      return made;
    };
    const resampler = new Resampler(inRate, RATE, source);
    const out = new Float32Array(2 * RATE + 64);
    const made = resampler.pull(out, RATE + 32);
    assert.ok(Math.abs(made - RATE) <= 2, `made ${made} frames of one second`);
    let crossings = 0;
    let sum = 0;
    for (let i = 1000; i < RATE - 1000; ++i) {
      if (out[2 * i - 2] < 0 && out[2 * i] >= 0) ++crossings;
      sum += out[2 * i] ** 2;
    }
    const seconds = (RATE - 2000) / RATE;
    assert.ok(Math.abs(crossings / seconds - 1000) <= 1.5, `${crossings / seconds} Hz`);
    const level = 20 * Math.log10(Math.sqrt(sum / (RATE - 2000)) / (0.5 / Math.SQRT2));
    assert.ok(Math.abs(level) < 0.05, `level ${level} dB`);
  });

  // A tone above the output's half rate must not fold back into it.
  test('does not fold a tone above the output\'s Nyquist frequency', () => {
    const inRate = 49700;
    let n = 0;
    const source = (buffer, frames) => {
      const made = Math.min(frames, inRate - n);
      for (let i = 0; i < made; ++i, ++n) buffer[2 * i] = buffer[2 * i + 1] = 0.5 * Math.sin((2 * Math.PI * 23500 * n) / inRate);
      return made;
    };
    const out = new Float32Array(2 * RATE + 64);
    const made = new Resampler(inRate, RATE, source).pull(out, RATE);
    let sum = 0;
    for (let i = 1000; i < made - 1000; ++i) sum += out[2 * i] ** 2;
    const level = 10 * Math.log10(sum / (made - 2000) / 0.125);
    assert.ok(level < -40, `the folded tone is at ${level} dB`);
  });
});
