// Debian's chromium, headless, through playwright-core.
import fs from 'node:fs';
import path from 'node:path';

import { ROOT } from './native.mjs';

export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    const candidate = path.join(dir, 'chromium');
    if (fs.existsSync(candidate)) return candidate;
  }
  return null;
}

export function whyNoBrowser() {
  if (!chromiumPath()) return 'chromium is not installed (apt-get install chromium, or set CHROMIUM)';
  if (!fs.existsSync(path.join(ROOT, 'node_modules/playwright-core'))) return 'node_modules is missing (npm ci)';
  return null;
}

export async function launch() {
  const { chromium } = await import('playwright-core');
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run', '--autoplay-policy=no-user-gesture-required'],
  });
}

// A page that collects its console errors and uncaught exceptions.
export async function openPage(browser, url) {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(url);
  return { page, errors };
}
