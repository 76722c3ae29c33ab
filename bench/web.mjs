// The page's figures in Chromium: the audio path's render speed in times
// real time (in the page's worker, through window.scorevue.render), the
// chip path alone on the page's thread, and the time from dropping a 30 MB
// IWAD to its tree shown.
//   node bench/web.mjs        (after make web)
import fs from 'node:fs';
import path from 'node:path';

import { launch, openPage, whyNoBrowser } from '../tests/web/browser.mjs';
import { FREEDOOM2, ROOT, freedoomMusicWad, haveTools, run, tempDir, vgmRecords } from '../tests/web/native.mjs';
import { serve } from '../tests/web/serve.mjs';

const why = whyNoBrowser() ?? (!haveTools() ? 'the native tools are not built' : !fs.existsSync(FREEDOOM2) ? 'Freedoom 2 is missing' : null);
if (why) {
  console.log(`(web) skipped: ${why}`);
  process.exit(0);
}

// Freedoom 2 with filler lumps after its own, to 30 MB: a PWAD.
function bigWad(file) {
  const iwad = fs.readFileSync(FREEDOOM2);
  const count = iwad.readInt32LE(4);
  const dirAt = iwad.readInt32LE(8);
  const lumps = [];
  for (let i = 0; i < count; ++i) {
    const at = dirAt + 16 * i;
    lumps.push({ pos: iwad.readInt32LE(at), size: iwad.readInt32LE(at + 4), name: iwad.subarray(at + 8, at + 16) });
  }
  const filler = 30 * 1000 * 1000 - iwad.length;
  const pieces = Math.max(0, Math.ceil(filler / 65536));
  const dir = Buffer.alloc(16 * (count + pieces));
  lumps.forEach((l, i) => {
    dir.writeInt32LE(l.pos, 16 * i);
    dir.writeInt32LE(l.size, 16 * i + 4);
    l.name.copy(dir, 16 * i + 8);
  });
  const fillAt = dirAt;
  for (let i = 0; i < pieces; ++i) {
    const at = 16 * (count + i);
    dir.writeInt32LE(fillAt + 65536 * i, at);
    dir.writeInt32LE(65536, at + 4);
    dir.write(`FILL${String(i).padStart(4, '0')}`, at + 8, 'latin1');
  }
  const head = Buffer.from(iwad.subarray(0, dirAt));
  head.write('PWAD', 0, 'latin1');
  head.writeInt32LE(count + pieces, 4);
  head.writeInt32LE(fillAt + 65536 * pieces, 8);
  fs.writeFileSync(file, Buffer.concat([head, Buffer.alloc(65536 * pieces, 0x55), dir]));
}

const dir = tempDir('scorevue-bench-web-');
const browser = await launch();
try {
  const { file: wad } = freedoomMusicWad(dir);
  const records = vgmRecords(run('scoreplay', ['--synth=opl3', '-o', '-', '-t', 'vgm', `${path.basename(wad)}:D_RUNNIN`], { cwd: dir }).stdout).records;
  const seconds = 30;

  // The chip path alone, on the page's thread, from the repository's files.
  const repo = await serve(ROOT);
  const { page: plain } = await openPage(browser, `${repo.url}web/index.html`);
  const chipSpeed = await plain.evaluate(
    async ({ records, root, seconds }) => {
      const { loadOpl3, makeAudioPath } = await import(`${root}web/chip-path.js`);
      const OPL3 = loadOpl3(await (await fetch(`${root}node_modules/opl3/lib/opl3.js`)).text());
      const p = makeAudioPath(OPL3, new Uint8Array(records), { rate: 44100, recordRate: 44100 });
      const out = new Float32Array(2 * 44100 * seconds);
      const t0 = performance.now();
      const made = p.pull(out, 44100 * seconds);
      return made / 44100 / ((performance.now() - t0) / 1000);
    },
    { records: Array.from(records), root: repo.url, seconds },
  );
  console.log(`(web) chip path, D_RUNNIN, times real time             ${chipSpeed.toFixed(2)}`);
  await repo.close();

  const web = process.env.SCOREVUE_WEB ?? path.join(ROOT, 'build/web');
  if (!fs.existsSync(path.join(web, 'scorevue.wasm'))) {
    console.log('(web) page figures skipped: build/web holds no page (make web)');
  } else {
    const server = await serve(web);
    const { page } = await openPage(browser, server.url);
    await page.setInputFiles('input[type=file][multiple]', [wad]);
    await page.waitForSelector('[data-score="D_RUNNIN"]');
    const render = await page.evaluate(async (seconds) => {
      const t0 = performance.now();
      try {
        const frames = await window.scorevue.render('D_RUNNIN', { synth: 'opl3', seconds });
        return { speed: frames.length / 2 / 44100 / ((performance.now() - t0) / 1000) };
      } catch (e) {
        return { error: e.message };
      }
    }, seconds);
    if (render.error) console.log(`(web) page audio path (worker) skipped: ${render.error}`);
    else console.log(`(web) page audio path (worker), times real time [>= 1]  ${render.speed.toFixed(2)}`);
    const big = path.join(dir, 'BIG.WAD');
    bigWad(big);
    const t0 = performance.now();
    await page.setInputFiles('input[type=file][multiple]', [big]);
    await page.waitForFunction(() => [...document.querySelectorAll('#tree .file')].some((f) => f.textContent === 'BIG.WAD' && f.parentElement.querySelector('[data-score]')), null, { timeout: 120000 });
    const ms = performance.now() - t0;
    console.log(`(web) 30 MB IWAD dropped to its tree shown, seconds      ${(ms / 1000).toFixed(2)} (${(fs.statSync(big).size / 1e6).toFixed(1)} MB)`);
    await server.close();
  }
} finally {
  await browser.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
