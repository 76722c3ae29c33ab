// The page's SoundFont synth in Chromium: a dropped SoundFont (Debian's
// TimGM6mb) becomes the player's synth, and scores played through it (a
// MUS score as its converted MIDI, a MIDI lump as its own bytes) sound as
// `scoreplay --synth=soundfont` plays them through the same SoundFont.
// The two are different synths (spessasynth_core against libfluidsynth),
// so the measures are the level and the loudness envelope, with bounds
// that the same score passes and an unrelated score fails.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launch, openPage, whyNoBrowser } from './browser.mjs';
import { FREEDOOM2, ROOT, haveTools, readWav, run, tempDir } from './native.mjs';
import { serve } from './serve.mjs';
import { compareSound } from './sound_measures.mjs';

const WEB = process.env.SCOREVUE_WEB ?? path.join(ROOT, 'build/web');
const SOUNDFONT = process.env.SCOREVUE_SOUNDFONT ?? '/usr/share/sounds/sf2/TimGM6mb.sf2';
const RATE = 44100;
const skip =
  whyNoBrowser() ??
  (!haveTools()
    ? 'the native tools are not built'
    : !fs.existsSync(path.join(WEB, 'scorevue.wasm'))
      ? `${WEB} holds no page (make web)`
      : !fs.existsSync(path.join(WEB, 'vendor/spessasynth_core.js'))
        ? `${WEB} has no SoundFont synth (npm ci, then make web)`
        : !fs.existsSync(SOUNDFONT)
          ? `${SOUNDFONT} is missing (apt-get install timgm6mb-soundfont)`
          : !fs.existsSync(FREEDOOM2)
            ? 'Freedoom 2 is not installed'
            : false);

// Bounds between the page's synth and libfluidsynth on the same MIDI and
// SoundFont. Over the first 10 s of Freedoom 2's 35 scores the page is
// within 3 dB of the native level on 29 (the other six lean on TimGM6mb's
// string ensemble, which libfluidsynth plays 5 to 11 dB louder), its
// envelope correlates at 0.55 to 0.995 (26 of 35 at 0.9 or better) and
// its spectral distance is 1.2 to 6.1 dB; one score against another
// measures -0.28 to 0.16 and 17 to 48 dB.
const LEVEL_DB = 3;
const CORRELATION = 0.9;
const SPECTRAL_DB = 10;

// A short MUS score: a piano phrase on channel 0 over a bass drum on the
// percussion channel (15), 2 s of music. Events: the type in bits 4-6,
// the channel in 0-3, bit 7 when a delay (in 140ths of a second) follows.
function shortScore() {
  const events = [
    0x40, 0x00, 0x00, // channel 0: instrument 0 (piano)
    0x1f, 0x80 | 36, 0x7f, // channel 15: bass drum, volume 127
    0x90, 0x80 | 60, 0x7f, 70, // channel 0: C4, volume 127; 0.5 s
    0x00, 60, 0x10, 64, 0x0f, 36, 0x9f, 36, 70, // C4 off, E4, the drum again; 0.5 s
    0x00, 64, 0x10, 67, 0x0f, 36, 0x9f, 36, 0x81, 0x0c, // E4 off, G4, the drum; 140 ticks: 1 s
    0x00, 67, 0x0f, 36, 0x60, // both off; the end
  ];
  const head = Buffer.alloc(20);
  head.write('MUS\x1a', 0, 'latin1');
  head.writeUInt16LE(events.length, 4);
  head.writeUInt16LE(20, 6);
  head.writeUInt16LE(1, 8);
  head.writeUInt16LE(0, 10);
  head.writeUInt16LE(2, 12);
  head.writeUInt16LE(0, 16);
  head.writeUInt16LE(136, 18);
  return Buffer.concat([head, Buffer.from(events)]);
}

describe('the page through a dropped SoundFont', { skip }, () => {
  let dir;
  let server;
  let browser;
  let page;
  let errors;

  before(async () => {
    dir = tempDir();
    fs.writeFileSync(path.join(dir, 'SHORT.MUS'), shortScore());
    const r = run('scoreconv', ['-q', '-t', 'mus', '-o', path.join(dir, 'ROMERO.MUS'), `${FREEDOOM2}:D_ROMERO`], { cwd: dir });
    assert.ok(r.status <= 1, r.stderr);
    fs.copyFileSync(FREEDOOM2, path.join(dir, 'FREEDOOM2.WAD'));
    server = await serve(WEB);
    browser = await launch();
    ({ page, errors } = await openPage(browser, server.url));
    await page.setInputFiles('input[type=file][multiple]', ['SHORT.MUS', 'ROMERO.MUS', 'FREEDOOM2.WAD'].map((f) => path.join(dir, f)));
    await page.waitForSelector('[data-score="D_RUNNIN"]', { timeout: 30000 });
  });
  after(async () => {
    await browser?.close();
    await server?.close();
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  test('a dropped SoundFont is offered as the synth and chosen', async () => {
    const option = '#synth option[value="soundfont"]';
    assert.equal(await page.$eval(option, (o) => o.disabled), true, 'offered before a SoundFont is dropped');
    await page.setInputFiles('input[type=file][multiple]', [SOUNDFONT]);
    await page.waitForFunction((o) => !document.querySelector(o).disabled, option, { timeout: 30000 });
    assert.equal(await page.$eval('#synth', (s) => s.value), 'soundfont');
    assert.match(await page.textContent('#messages'), /^TimGM6mb\.sf2: SoundFont added and chosen/);
    assert.equal(await page.$eval('#driver', (s) => s.disabled), true, 'the FM driver is still offered');
  });

  // The render hook's frames of NAME through the SoundFont, as an Int16Array.
  async function rendered(name, seconds) {
    const made = await page.evaluate(
      async ({ name, seconds }) => {
        try {
          const frames = await window.scorevue.render(name, { synth: 'soundfont', seconds });
          const bytes = new Uint8Array(frames.buffer, frames.byteOffset, frames.byteLength);
          let text = '';
          for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
          return { base64: btoa(text) };
        } catch (e) {
          return { error: e.message };
        }
      },
      { name, seconds },
    );
    assert.equal(made.error, undefined);
    return new Int16Array(new Uint8Array(Buffer.from(made.base64, 'base64')).buffer);
  }

  function native(subject, extra = []) {
    const r = run('scoreplay', ['--synth=soundfont', `--soundfont=${SOUNDFONT}`, '-t', 'wav', '-o', '-', ...extra, subject], { cwd: dir });
    assert.equal(r.status, 0, r.stderr);
    return readWav(r.stdout);
  }

  function peak(frames) {
    let most = 0;
    for (const v of frames) most = Math.max(most, Math.abs(v));
    return most;
  }

  const cases = [
    { what: 'a MUS score, as its MIDI', name: 'ROMERO.MUS', subject: 'ROMERO.MUS' },
    { what: 'a MIDI lump, as its own bytes', name: 'D_RUNNIN', subject: 'FREEDOOM2.WAD:D_RUNNIN' },
  ];
  for (const c of cases) {
    test(`${c.what} (${c.subject}), 10 s, sounds as scoreplay's SoundFont synth`, async () => {
      const frames = await rendered(c.name, 10);
      assert.equal(frames.length, 2 * 10 * RATE);
      assert.ok(peak(frames) > 1000, 'silent');
      const m = compareSound(frames, native(c.subject, ['--to=10']).frames, RATE);
      console.log(`${c.subject}: level ${m.levelDb.toFixed(2)} dB, envelope r ${m.correlation.toFixed(3)}, spectral ${m.spectralDb.toFixed(2)} dB`);
      assert.ok(Math.abs(m.levelDb) <= LEVEL_DB, `level ${m.levelDb} dB`);
      assert.ok(m.correlation >= CORRELATION, `envelope r ${m.correlation}`);
      assert.ok(m.spectralDb <= SPECTRAL_DB, `spectral ${m.spectralDb} dB`);
    });
  }

  test('the measures tell an unrelated score apart', async () => {
    const frames = await rendered('ROMERO.MUS', 10);
    const m = compareSound(frames, native('FREEDOOM2.WAD:D_RUNNIN', ['--to=10']).frames, RATE);
    console.log(`ROMERO.MUS against D_RUNNIN: level ${m.levelDb.toFixed(2)} dB, envelope r ${m.correlation.toFixed(3)}, spectral ${m.spectralDb.toFixed(2)} dB`);
    assert.ok(m.correlation < CORRELATION, `envelope r ${m.correlation}`);
    assert.ok(m.spectralDb > SPECTRAL_DB, `spectral ${m.spectralDb} dB`);
  });

  test('a whole score renders to its length, tails and all, as scoreplay\'s', async () => {
    const frames = await rendered('SHORT.MUS', 600);
    const wav = native('SHORT.MUS');
    const ours = frames.length / 2;
    const theirs = wav.frames.length / 2;
    const m = compareSound(frames, wav.frames, RATE);
    console.log(`SHORT.MUS: ${ours} frames against ${theirs}; level ${m.levelDb.toFixed(2)} dB, envelope r ${m.correlation.toFixed(3)}`);
    assert.ok(ours > 2 * RATE, `${ours} frames: shorter than the music`);
    assert.ok(Math.abs(ours - theirs) <= 0.5 * RATE, `${ours} frames against ${theirs}`);
    assert.ok(Math.abs(m.levelDb) <= LEVEL_DB, `level ${m.levelDb} dB`);
    assert.ok(m.correlation >= CORRELATION, `envelope r ${m.correlation}`);
  });

  async function choose(name) {
    await page.locator(`[data-score="${name}"]`).first().click();
    await page.waitForFunction(
      (n) => document.querySelector('#score-title').textContent.endsWith(n) && document.querySelector('#score').getAttribute('aria-busy') === 'false',
      name,
      { timeout: 60000 },
    );
  }

  test('the WAV download is through the SoundFont', async () => {
    await choose('SHORT.MUS');
    const [download] = await Promise.all([page.waitForEvent('download', { timeout: 60000 }), page.click('[data-action="download-wav"]')]);
    const wav = readWav(fs.readFileSync(await download.path()));
    assert.deepEqual([wav.rate, wav.channels], [RATE, 2]);
    const m = compareSound(wav.frames, native('SHORT.MUS').frames, RATE);
    assert.ok(Math.abs(m.levelDb) <= LEVEL_DB, `level ${m.levelDb} dB`);
    assert.ok(m.correlation >= CORRELATION, `envelope r ${m.correlation}`);
  });

  function seconds(clock) {
    const m = /^(\d+):(\d\d\.\d)$/.exec(clock.trim());
    assert.ok(m, clock);
    return Number(m[1]) * 60 + Number(m[2]);
  }

  test('play shows the MIDI\'s length and moves the position; seek plays from there; pause holds it', async () => {
    await choose('D_RUNNIN');
    await page.evaluate(() => (document.querySelector('#messages').textContent = ''));
    // Its length is the MIDI lump's, as scorecheck's summary gives it.
    const summary = run('scorecheck', ['FREEDOOM2.WAD:D_RUNNIN'], { cwd: dir }).stdout.toString();
    const [, minutes, secs] = /(\d+):(\d\d\.\d+) at/.exec(summary);
    const length = seconds((await page.textContent('#position')).split('/')[1]);
    assert.ok(Math.abs(length - (Number(minutes) * 60 + Number(secs))) <= 0.1, `length ${length} against ${summary}`);
    await page.click('[data-action="play"]');
    await page.waitForFunction(() => !document.querySelector('#position').textContent.startsWith('0:00.0 '), null, { timeout: 20000 });
    assert.equal(await page.textContent('#messages'), '');
    await page.$eval('#seek', (s) => {
      s.value = '500';
      s.dispatchEvent(new Event('change'));
    });
    await page.waitForFunction((half) => {
      const [at] = document.querySelector('#position').textContent.split('/');
      const [m, s] = at.trim().split(':');
      return Number(m) * 60 + Number(s) >= half;
    }, length / 2, { timeout: 20000 });
    await page.click('[data-action="pause"]');
    const held = await page.textContent('#position');
    await page.waitForTimeout(500);
    assert.equal(await page.textContent('#position'), held, 'pause did not hold the position');
    assert.equal(await page.textContent('#messages'), '');
  });

  test('no console errors', () => {
    assert.deepEqual(errors, []);
  });
});
