// Takes the README's picture of the page, docs/page.png: Freedoom 2's music
// (converted to MUS by the native scoreconv) opened, D_RUNNIN chosen and
// its listing shown. Run after make web and the release build:
//   node tools/page_screenshot.mjs [OUT.png]
import fs from 'node:fs';
import path from 'node:path';

import { launch, openPage, whyNoBrowser } from '../tests/web/browser.mjs';
import { FREEDOOM2, ROOT, freedoomMusicWad, haveTools, tempDir } from '../tests/web/native.mjs';
import { serve } from '../tests/web/serve.mjs';

const out = path.resolve(process.argv[2] ?? path.join(ROOT, 'docs/page.png'));
const web = path.join(ROOT, 'build/web');
const why =
  whyNoBrowser() ??
  (!haveTools() ? 'the native tools are not built' : !fs.existsSync(FREEDOOM2) ? 'Freedoom 2 is not installed' : null) ??
  (!fs.existsSync(path.join(web, 'scorevue.wasm')) ? 'build/web holds no page (make web)' : null);
if (why) {
  console.error(`page_screenshot: ${why}`);
  process.exit(1);
}

const dir = tempDir('scorevue-shot-');
const server = await serve(web);
const browser = await launch();
try {
  const { file } = freedoomMusicWad(dir);
  const { page, errors } = await openPage(browser, server.url);
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.setInputFiles('input[type=file][multiple]', [file]);
  await page.click('[data-score="D_RUNNIN"]');
  await page.waitForFunction(() => document.querySelector('#score-title').textContent === 'FDMUSIC.WAD:D_RUNNIN');
  await page.waitForFunction(() => document.querySelector('[data-view="listing"]').textContent.startsWith('File'));
  await page.screenshot({ path: out });
  if (errors.length) throw new Error(`the page said: ${errors.join('; ')}`);
  console.log(`page_screenshot: ${path.relative(process.cwd(), out)}`);
} finally {
  await browser.close();
  await server.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
