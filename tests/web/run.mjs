// Runs the web tests: the chip path in node, then in Chromium, then the
// page from build/web. Each file skips, saying why, when what it needs
// (the native build, chromium, node_modules, the page) is missing.
import { spawnSync } from 'node:child_process';
import path from 'node:path';

import { ROOT } from './native.mjs';

const files = ['chip_sound.test.mjs', 'soundfont_path.test.mjs', 'browser_chip.test.mjs', 'page.test.mjs', 'soundfont.test.mjs'].map((f) => path.join(ROOT, 'tests/web', f));
const result = spawnSync(process.execPath, ['--test', '--test-concurrency=1', ...files], { stdio: 'inherit' });
process.exit(result.status ?? 1);
