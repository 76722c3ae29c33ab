// The page's SoundFont path in node, with no page: a MIDI file played
// through web/soundfont-path.js from a point and looped, against
// `scoreplay --synth=soundfont` with --from and --loops on the same file
// and SoundFont (bounds as in soundfont.test.mjs).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { makeSoundFontPath, readSoundFont } from '../../web/soundfont-path.js';
import { FREEDOOM2, ROOT, haveTools, readWav, run, tempDir } from './native.mjs';
import { compareSound } from './sound_measures.mjs';

const CORE = path.join(ROOT, 'node_modules/spessasynth_core/dist/index.js');
const SOUNDFONT = process.env.SCOREVUE_SOUNDFONT ?? '/usr/share/sounds/sf2/TimGM6mb.sf2';
const RATE = 44100;
const skip = !haveTools()
  ? 'the native tools are not built'
  : !fs.existsSync(CORE)
    ? 'node_modules is missing (npm ci)'
    : !fs.existsSync(SOUNDFONT)
      ? `${SOUNDFONT} is missing (apt-get install timgm6mb-soundfont)`
      : !fs.existsSync(FREEDOOM2)
        ? 'Freedoom 2 is not installed'
        : false;

describe('the SoundFont path against scoreplay', { skip }, () => {
  let dir;
  let core;
  let soundFont;
  let midi;
  before(async () => {
    dir = tempDir();
    const r = run('scoreconv', ['-q', '-o', 'RUNNIN.MID', `${FREEDOOM2}:D_RUNNIN`], { cwd: dir });
    assert.ok(r.status <= 1, r.stderr);
    midi = new Uint8Array(fs.readFileSync(path.join(dir, 'RUNNIN.MID')));
    core = await import(CORE);
    soundFont = readSoundFont(core, new Uint8Array(fs.readFileSync(SOUNDFONT)));
  });
  after(() => dir && fs.rmSync(dir, { recursive: true, force: true }));

  // D_RUNNIN lasts 83.5 s: from 78 s the loop starts it again 5.5 s in.
  const cases = [
    { what: 'from 5 s', options: { from: 5 }, native: ['--from=5', '--to=15'] },
    { what: 'from 78 s, looped', options: { from: 78, loop: true }, native: ['--from=78', '--loops=2', '--to=93'] },
  ];
  for (const c of cases) {
    test(`${c.what}: 10 s as scoreplay plays them`, async () => {
      const audio = await makeSoundFontPath(core, soundFont, midi, { rate: RATE, ...c.options });
      const out = new Float32Array(2 * 10 * RATE);
      const made = audio.pull(out, 10 * RATE);
      const frames = Int16Array.from(out.subarray(0, 2 * made), (v) => Math.max(-32768, Math.min(32767, Math.round(v * 32767))));
      const r = run('scoreplay', ['--synth=soundfont', `--soundfont=${SOUNDFONT}`, '-t', 'wav', '-o', '-', ...c.native, 'RUNNIN.MID'], { cwd: dir });
      assert.equal(r.status, 0, r.stderr);
      const m = compareSound(frames, readWav(r.stdout).frames, RATE);
      console.log(`${c.what}: ${made} frames; level ${m.levelDb.toFixed(2)} dB, envelope r ${m.correlation.toFixed(3)}, spectral ${m.spectralDb.toFixed(2)} dB`);
      assert.equal(made, 10 * RATE, 'the music ended early');
      assert.ok(Math.abs(m.levelDb) <= 3, `level ${m.levelDb} dB`);
      assert.ok(m.correlation >= 0.9, `envelope r ${m.correlation}`);
      assert.ok(m.spectralDb <= 10, `spectral ${m.spectralDb} dB`);
    });
  }
});
