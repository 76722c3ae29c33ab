// The chip path run by Chromium itself (its own JavaScript engine and
// float arithmetic), on the native player's register writes, against the
// native player's sound. Needs no WebAssembly module.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launch, openPage, whyNoBrowser } from './browser.mjs';
import { FREEDOOM2, ROOT, freedoomMusicWad, haveTools, readWav, run, tempDir, vgmRecords } from './native.mjs';
import { serve } from './serve.mjs';
import { compareSound } from './sound_measures.mjs';

const skip = whyNoBrowser() ?? (!haveTools() ? 'the native tools are not built' : !fs.existsSync(FREEDOOM2) ? 'Freedoom 2 is not installed' : false);

describe('the chip path in the browser', { skip }, () => {
  let dir;
  let server;
  let browser;
  before(async () => {
    dir = tempDir();
    freedoomMusicWad(dir);
    server = await serve(ROOT);
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  test('D_RUNNIN, 10 s of OPL3, sounds as scoreplay does', async () => {
    const subject = 'FDMUSIC.WAD:D_RUNNIN';
    const log = run('scoreplay', ['--synth=opl3', '--to=10', '-o', '-', '-t', 'vgm', subject], { cwd: dir });
    const wav = run('scoreplay', ['--synth=opl3', '--to=10', '-o', '-', '-t', 'wav', subject], { cwd: dir });
    assert.equal(log.status, 0, log.stderr);
    const { records } = vgmRecords(log.stdout);
    const { page, errors } = await openPage(browser, `${server.url}web/index.html`);
    const frames = await page.evaluate(
      async ({ records, root }) => {
        const { loadOpl3, makeAudioPath, toInt16 } = await import(`${root}web/chip-path.js`);
        const OPL3 = loadOpl3(await (await fetch(`${root}node_modules/opl3/lib/opl3.js`)).text());
        const path = makeAudioPath(OPL3, new Uint8Array(records), { rate: 44100, recordRate: 44100 });
        const out = new Float32Array(2 * 441000);
        return Array.from(toInt16(out, path.pull(out, 441000)));
      },
      { records: Array.from(records), root: server.url },
    );
    const m = compareSound(Int16Array.from(frames), readWav(wav.stdout).frames, 44100);
    console.log(`browser: level ${m.levelDb.toFixed(2)} dB, envelope r ${m.correlation.toFixed(3)}, spectral ${m.spectralDb.toFixed(2)} dB`);
    assert.ok(Math.abs(m.levelDb) <= 1);
    assert.ok(m.correlation >= 0.95);
    assert.ok(m.spectralDb <= 15);
    // The page itself cannot start without its module here: only the
    // chip path's own errors count.
    assert.deepEqual(errors.filter((e) => /chip-path|opl3/.test(e)), []);
  });
});
