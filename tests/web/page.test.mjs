// The page in Chromium, driven through its test contract, against the
// native tools on the same files: Freedoom 2's music converted to MUS in a
// PWAD, the IWAD itself (MIDI lumps), a PK3 holding a score and a nested
// WAD, and a damaged score.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launch, openPage, whyNoBrowser } from './browser.mjs';
import { FREEDOOM2, ROOT, freedoomMusicWad, haveTools, readWav, run, tempDir } from './native.mjs';
import { serve } from './serve.mjs';
import { compareSound } from './sound_measures.mjs';

const WEB = process.env.SCOREVUE_WEB ?? path.join(ROOT, 'build/web');
const skip =
  whyNoBrowser() ??
  (!haveTools()
    ? 'the native tools are not built'
    : !fs.existsSync(path.join(WEB, 'scorevue.wasm'))
      ? `${WEB} holds no page (make web)`
      : !fs.existsSync(FREEDOOM2)
        ? 'Freedoom 2 is not installed'
        : false);

// A PK3 with a score as a member and a WAD of two scores inside it.
function makePk3(dir, musicWad) {
  const nested = path.join(dir, 'e1.wad');
  const r = run('scoreconv', ['-q', '-t', 'mus', '-o', nested, `${musicWad}:D_RUNNIN`, `${musicWad}:D_STALKS`], { cwd: dir });
  assert.ok(r.status <= 1, r.stderr);
  fs.copyFileSync(path.join(dir, 'BAD.MUS'), path.join(dir, 'bad.mus'));
  const pk3 = path.join(dir, 'MOD.PK3');
  const script = [
    'import sys, zipfile',
    'pk3, mus, wad, bad = sys.argv[1:5]',
    'with zipfile.ZipFile(pk3, "w", zipfile.ZIP_DEFLATED) as z:',
    '    z.write(mus, "music/D_COUNTD.mus")',
    '    z.write(wad, "maps/e1.wad")',
    '    z.write(bad, "music/D_BAD.mus", zipfile.ZIP_STORED)',
  ].join('\n');
  const countd = path.join(dir, 'D_COUNTD.mus');
  assert.ok(run('scoreconv', ['-q', '-t', 'mus', '-o', countd, `${musicWad}:D_COUNTD`], { cwd: dir }).status <= 1);
  execFileSync('/usr/bin/python3', ['-c', script, pk3, countd, nested, path.join(dir, 'bad.mus')]);
  return pk3;
}

// What the module says when it was built without the driver: the page then
// cannot make sound, and the checks of its sound are skipped.
const NO_REGISTER_LOGS = /register logs are left out of this build/;

// Two notes that never end, and no end of the score.
const BAD_SCORE = Buffer.from([0x4d, 0x55, 0x53, 0x1a, 5, 0, 18, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x90, 0x3c, 0x7f, 0x10, 0x60]);

describe('the page against the native tools', { skip }, () => {
  let dir;
  let server;
  let browser;
  let page;
  let errors;
  let wad;
  let pk3;
  let iwad;

  before(async () => {
    dir = tempDir();
    wad = freedoomMusicWad(dir).file;
    fs.writeFileSync(path.join(dir, 'BAD.MUS'), BAD_SCORE);
    pk3 = makePk3(dir, wad);
    iwad = path.join(dir, 'FREEDOOM2.WAD');
    fs.copyFileSync(FREEDOOM2, iwad);
    server = await serve(WEB);
    browser = await launch();
    ({ page, errors } = await openPage(browser, server.url));
    await page.setInputFiles('input[type=file][multiple]', [wad, pk3, iwad, path.join(dir, 'BAD.MUS')]);
    await page.waitForSelector('[data-score="BAD.MUS"]', { timeout: 30000 });
  });
  after(async () => {
    await browser?.close();
    await server?.close();
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  async function chooseIn(archive, name) {
    const index = await page.evaluate(
      ({ archive, name }) => {
        const groups = [...document.querySelectorAll('#tree > li')];
        let n = 0;
        for (const g of groups) {
          const here = g.querySelector('.file').textContent === archive;
          for (const b of g.querySelectorAll('[data-score]')) {
            if (b.dataset.score !== name) continue;
            if (here) return n;
            ++n;
          }
        }
        return -1;
      },
      { archive, name },
    );
    assert.ok(index >= 0, `${archive}:${name} is not in the tree`);
    await page.locator(`[data-score="${name}"]`).nth(index).click();
    // The section is busy until every view is this score's.
    await page.waitForFunction(
      (t) => document.querySelector('#score-title').textContent === t && document.querySelector('#score').getAttribute('aria-busy') === 'false',
      `${archive}:${name}`,
      { timeout: 60000 },
    );
  }

  test('the tree names every score as scorecheck does', async () => {
    for (const file of [wad, pk3, iwad]) {
      const base = path.basename(file);
      const r = run('scorecheck', [base], { cwd: dir });
      const names = r.stdout
        .toString()
        .split('\n')
        .filter((l) => l.startsWith(`${base}:`) && /: \d+ errors?, \d+ warnings?, \d+ infos?;/.test(l))
        // A MIDI score's line says so after its name: "D_RUNNIN (MIDI): ...".
        .map((l) => l.slice(base.length + 1).replace(/(?: \(MIDI\))?: \d+ errors?, .*$/, ''));
      assert.ok(names.length > 0, `scorecheck found no scores in ${base}`);
      const shown = await page.evaluate((base) => {
        const group = [...document.querySelectorAll('#tree > li')].find((g) => g.querySelector('.file').textContent === base);
        return group ? [...group.querySelectorAll('[data-score]')].map((b) => b.dataset.score) : null;
      }, base);
      assert.deepEqual(shown, names, base);
    }
  });

  const listings = [
    { archive: 'FDMUSIC.WAD', score: 'D_RUNNIN', switches: [] },
    { archive: 'FDMUSIC.WAD', score: 'D_RUNNIN', switches: ['/T', '/S'] },
    { archive: 'MOD.PK3', score: 'maps/e1.wad:D_STALKS', switches: ['/N'], channels: '0 9' },
    { archive: 'MOD.PK3', score: 'music/D_COUNTD.mus', switches: ['/T'] },
    { archive: 'BAD.MUS', score: 'BAD.MUS', switches: [] },
  ];
  for (const c of listings) {
    test(`the listing of ${c.archive}:${c.score} ${c.switches.join(' ')} ${c.channels ?? ''} is scorevue's`, async () => {
      await chooseIn(c.archive, c.score);
      await page.evaluate(({ switches, channels }) => {
        for (const box of document.querySelectorAll('[data-switch]')) box.checked = switches.includes(box.dataset.switch);
        document.querySelector('#channels').value = channels ?? '';
        document.querySelector('[data-switch="/T"]').dispatchEvent(new Event('change'));
      }, c);
      const args = [c.archive === c.score ? c.score : `${c.archive}:${c.score}`, ...c.switches];
      for (const n of (c.channels ?? '').split(' ').filter(Boolean)) args.push(`/C${n}`);
      const expected = run('scorevue', args, { cwd: dir }).stdout.toString();
      await page.waitForFunction((text) => document.querySelector('[data-view="listing"]').textContent === text, expected, { timeout: 10000 }).catch(() => {});
      assert.equal(await page.textContent('[data-view="listing"]'), expected);
    });
  }

  test('the checks are scorecheck\'s, by name and offset', async () => {
    for (const [archive, score] of [['BAD.MUS', 'BAD.MUS'], ['FDMUSIC.WAD', 'D_RUNNIN'], ['MOD.PK3', 'music/D_BAD.mus']]) {
      await chooseIn(archive, score);
      const subject = archive === score ? score : `${archive}:${score}`;
      const json = JSON.parse(run('scorecheck', ['--format=json', '--severity=info', subject], { cwd: dir }).stdout.toString().trim());
      const expected = json.diagnostics.map((d) => [d.check, d.offset === null ? null : d.offset]);
      await page.waitForFunction((n) => document.querySelectorAll('[data-check]').length === n || n === 0, expected.length, { timeout: 10000 }).catch(() => {});
      const shown = await page.$$eval('[data-check]', (items) =>
        items.map((i) => [i.dataset.check, i.dataset.offset === undefined ? null : Number(i.dataset.offset)]),
      );
      assert.deepEqual(shown, expected, subject);
    }
    // A finding's click marks its event's line in the listing.
    await chooseIn('BAD.MUS', 'BAD.MUS');
    await page.click('[data-tab="checks"]');
    await page.locator('[data-check="hanging-note"] button').first().click();
    assert.match(await page.evaluate(() => String(getSelection())), /^000012: /);
  });

  test('the roll is scoreroll\'s picture', async () => {
    await chooseIn('FDMUSIC.WAD', 'D_COUNTD');
    const svg = run('scoreroll', ['FDMUSIC.WAD:D_COUNTD'], { cwd: dir }).stdout.toString();
    await page.click('[data-tab="roll"]');
    await page.waitForSelector('[data-view="roll"] svg');
    const diff = await page.evaluate((text) => {
      const native = new DOMParser().parseFromString(text, 'image/svg+xml').documentElement;
      const shown = document.querySelector('[data-view="roll"] svg');
      const flat = (root) =>
        [root, ...root.querySelectorAll('*')]
          .filter((e) => !e.classList.contains('playhead'))
          .map((e) => [e.localName, [...e.attributes].filter((a) => a.name !== 'style' && !(e === root && a.name === 'viewBox')).map((a) => `${a.name}=${a.value}`).sort().join(' '), e.children.length ? '' : e.textContent]);
      const a = flat(native);
      const b = flat(shown);
      if (a.length !== b.length) return `${b.length} elements shown, ${a.length} drawn`;
      for (let i = 0; i < a.length; ++i) if (JSON.stringify(a[i]) !== JSON.stringify(b[i])) return `element ${i}: ${JSON.stringify(b[i])} vs ${JSON.stringify(a[i])}`;
      return a.length > 10 ? '' : 'too few elements';
    }, svg);
    assert.equal(diff, '');
  });

  async function downloadOf(action) {
    const [download] = await Promise.all([page.waitForEvent('download', { timeout: 60000 }), page.click(`[data-action="${action}"]`)]);
    return fs.readFileSync(await download.path());
  }

  test('the MIDI and MUS downloads are scoreconv\'s', async () => {
    await chooseIn('FDMUSIC.WAD', 'D_RUNNIN');
    const midi = await downloadOf('download-midi');
    run('scoreconv', ['-q', '-o', 'runnin.mid', 'FDMUSIC.WAD:D_RUNNIN'], { cwd: dir });
    assert.ok(midi.equals(fs.readFileSync(path.join(dir, 'runnin.mid'))), 'MIDI differs');
    await chooseIn('FREEDOOM2.WAD', 'D_RUNNIN');
    const mus = await downloadOf('download-mus');
    run('scoreconv', ['-q', '-t', 'mus', '-o', 'runnin.mus', 'FREEDOOM2.WAD:D_RUNNIN'], { cwd: dir });
    assert.ok(mus.equals(fs.readFileSync(path.join(dir, 'runnin.mus'))), 'MUS differs');
  });

  test('the archive download, its MIDI lump made MUS, reads back in the native tools', async () => {
    await chooseIn('FREEDOOM2.WAD', 'D_RUNNIN');
    await page.selectOption('#replace-with', 'mus');
    const bytes = await downloadOf('download-archive');
    fs.writeFileSync(path.join(dir, 'BACK.WAD'), bytes);
    assert.equal(bytes.toString('latin1', 0, 4), 'PWAD');
    const back = run('scorevue', ['BACK.WAD:D_RUNNIN'], { cwd: dir }).stdout.toString();
    const converted = run('scorevue', ['runnin.mus'], { cwd: dir }).stdout.toString();
    assert.equal(back.replace(/^File.*\n/, ''), converted.replace(/^File.*\n/, ''));
    const check = run('scorecheck', ['BACK.WAD'], { cwd: dir });
    assert.ok(check.status <= 1, check.stderr);
    assert.match(check.stdout.toString(), /^BACK\.WAD:D_RUNNIN: 0 errors/m);
  });

  test('the page\'s audio path sounds as scoreplay does (10 s, OPL3)', async (t) => {
    const made = await page.evaluate(async () => {
      try {
        return { frames: Array.from(await window.scorevue.render('D_SHAWN', { synth: 'opl3', seconds: 10 })) };
      } catch (e) {
        return { error: e.message };
      }
    });
    if (NO_REGISTER_LOGS.test(made.error ?? '')) {
      t.skip(`the module makes no register logs (scorevue_register_log says "${made.error}")`);
      return;
    }
    assert.equal(made.error, undefined);
    const frames = Int16Array.from(made.frames);
    const wav = readWav(run('scoreplay', ['--synth=opl3', '--to=10', '-o', '-', '-t', 'wav', 'FDMUSIC.WAD:D_SHAWN'], { cwd: dir }).stdout);
    assert.equal(frames.length, 2 * 441000);
    const m = compareSound(frames, wav.frames, 44100);
    console.log(`page: level ${m.levelDb.toFixed(2)} dB, envelope r ${m.correlation.toFixed(3)}, spectral ${m.spectralDb.toFixed(2)} dB`);
    assert.ok(Math.abs(m.levelDb) <= 1);
    assert.ok(m.correlation >= 0.95);
    assert.ok(m.spectralDb <= 15);
  });

  // A download, or the page's message when the module cannot make it.
  async function downloadOrMessage(action) {
    await page.evaluate(() => (document.querySelector('#messages').textContent = ''));
    const download = page.waitForEvent('download', { timeout: 60000 }).then((d) => d.path());
    const said = page.waitForFunction(() => document.querySelector('#messages').textContent, null, { timeout: 60000 }).then((h) => h.jsonValue());
    await page.click(`[data-action="${action}"]`);
    const first = await Promise.race([download.then((file) => ({ file })), said.then((message) => ({ message }))]);
    download.catch(() => {});
    said.catch(() => {});
    return first.file ? { bytes: fs.readFileSync(first.file) } : first;
  }

  test('the VGM download is scoreplay\'s register log', async (t) => {
    await chooseIn('FDMUSIC.WAD', 'D_SHAWN');
    const got = await downloadOrMessage('download-vgm');
    if (NO_REGISTER_LOGS.test(got.message ?? '')) {
      t.skip(`the module makes no register logs (the page says "${got.message}")`);
      return;
    }
    assert.equal(got.message, undefined);
    const expected = run('scoreplay', ['--synth=opl3', '--driver=doom-1.9', '-t', 'vgm', '-o', '-', 'FDMUSIC.WAD:D_SHAWN'], { cwd: dir }).stdout;
    assert.ok(got.bytes.equals(expected), `VGM differs: ${got.bytes.length} bytes against ${expected.length}`);
  });

  test('the WAV download sounds as scoreplay\'s WAV does', async (t) => {
    await chooseIn('BAD.MUS', 'BAD.MUS');
    const got = await downloadOrMessage('download-wav');
    if (NO_REGISTER_LOGS.test(got.message ?? '')) {
      t.skip(`the module makes no register logs (the page says "${got.message}")`);
      return;
    }
    assert.equal(got.message, undefined);
    const wav = readWav(got.bytes);
    assert.deepEqual([wav.rate, wav.channels], [44100, 2]);
    const native = readWav(run('scoreplay', ['--synth=opl3', '-t', 'wav', '-o', '-', 'BAD.MUS'], { cwd: dir }).stdout);
    const m = compareSound(wav.frames, native.frames, 44100);
    console.log(`wav: ${wav.frames.length / 2} frames against ${native.frames.length / 2}; level ${m.levelDb.toFixed(2)} dB, envelope r ${m.correlation.toFixed(3)}, spectral ${m.spectralDb.toFixed(2)} dB`);
    // The tails end where each chip falls silent, as scoreplay ends them.
    assert.ok(Math.abs(wav.frames.length - native.frames.length) / 2 <= 0.25 * 44100, 'the tails end elsewhere');
    // One piano note on two chips: about 1.3 dB apart (the 1 dB of the
    // audio path's test holds on real music, where instruments mix).
    assert.ok(Math.abs(m.levelDb) <= 2, `level ${m.levelDb} dB`);
    assert.ok(m.correlation >= 0.95, `envelope r ${m.correlation}`);
  });

  test('play moves the position and the roll\'s playhead; pause holds them', async (t) => {
    await chooseIn('FDMUSIC.WAD', 'D_COUNTD');
    await page.click('[data-tab="roll"]');
    await page.evaluate(() => (document.querySelector('#messages').textContent = ''));
    await page.click('[data-action="play"]');
    const moved = await page
      .waitForFunction(() => document.querySelector('#messages').textContent || !document.querySelector('#position').textContent.startsWith('0:00.0 '), null, { timeout: 20000 })
      .then((h) => h.jsonValue());
    if (typeof moved === 'string' && NO_REGISTER_LOGS.test(moved)) {
      t.skip(`the module makes no register logs (the page says "${moved}")`);
      return;
    }
    assert.equal(await page.textContent('#messages'), '');
    assert.ok(Number(await page.getAttribute('[data-view="roll"] .playhead', 'x1')) > 0, 'the playhead has not moved');
    // Space pauses wherever the focus is but on a control of its own.
    await page.focus('[data-view="roll"]');
    await page.keyboard.press(' ');
    const held = await page.textContent('#position');
    await page.waitForTimeout(500);
    assert.equal(await page.textContent('#position'), held, 'space did not pause');
  });

  test('scores chosen in quick succession leave the last one\'s views alone', async () => {
    const views = () =>
      page.evaluate(() => ({
        listing: document.querySelector('[data-view="listing"]').textContent,
        checks: [...document.querySelectorAll('[data-check]')].map((c) => c.dataset.check),
        roll: document.querySelector('[data-view="roll"] svg')?.querySelectorAll('*').length ?? 0,
        position: document.querySelector('#position').textContent,
      }));
    await chooseIn('FDMUSIC.WAD', 'D_COUNTD');
    const alone = await views();
    await chooseIn('BAD.MUS', 'BAD.MUS');
    // Three clicks in one task: the first two selections' answers come back
    // while the third is being shown.
    await page.evaluate(() => {
      const fdmusic = [...document.querySelectorAll('#tree > li')].find((g) => g.querySelector('.file').textContent === 'FDMUSIC.WAD');
      for (const name of ['D_RUNNIN', 'D_SHAWN', 'D_COUNTD']) fdmusic.querySelector(`[data-score="${name}"]`).click();
    });
    await page.waitForFunction(() => document.querySelector('#score').getAttribute('aria-busy') === 'false', null, { timeout: 60000 });
    assert.equal(await page.textContent('#score-title'), 'FDMUSIC.WAD:D_COUNTD');
    assert.deepEqual(await views(), alone);
    assert.equal(alone.listing, run('scorevue', ['FDMUSIC.WAD:D_COUNTD'], { cwd: dir }).stdout.toString());
  });

  test('a file the tools cannot read is said so in their words', async () => {
    const junk = path.join(dir, 'JUNK.WAD');
    fs.writeFileSync(junk, Buffer.from('PWAD\xff\xff\xff\x7f\x0c\x00\x00\x00', 'latin1'));
    await page.setInputFiles('input[type=file][multiple]', [junk]);
    await page.waitForFunction(() => /^JUNK\.WAD: ./.test(document.querySelector('#messages').textContent), null, { timeout: 10000 });
  });

  test('no console errors', () => {
    assert.deepEqual(errors, []);
  });
});
