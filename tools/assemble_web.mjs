// Assembles the page's static folder, build/web/: the page's own files
// (web/), the WebAssembly module, the npm files the page names in
// web/vendor-files.txt (copied to vendor/ under their base names, or under
// the name that follows the file's path on its line), and
// Freedoom's instrument bank, the GENMIDI lump of Debian's freedoom2.wad.
// Run from the source folder by `make web`, after the module is built.
import fs from 'node:fs';
import path from 'node:path';

const source = process.cwd();
const moduleDir = path.join(source, 'build/web-build/module');
const out = path.join(source, 'build/web');
const freedoom = process.env.FREEDOOM_WAD || '/usr/share/games/doom/freedoom2.wad';

function fail(message) {
  console.error(`assemble_web: ${message}`);
  process.exit(1);
}

// The lump named `name` of a WAD file: the directory's last entry of that
// name (a WAD's later lumps override earlier ones). Offsets and sizes are
// little-endian; names are eight bytes, NUL-padded.
function wadLump(bytes, name) {
  const magic = bytes.toString('latin1', 0, 4);
  if (bytes.length < 12 || (magic !== 'IWAD' && magic !== 'PWAD')) return null;
  const count = bytes.readUInt32LE(4);
  const table = bytes.readUInt32LE(8);
  let found = null;
  for (let i = 0; i < count && table + 16 * (i + 1) <= bytes.length; ++i) {
    const entry = table + 16 * i;
    const entryName = bytes.toString('latin1', entry + 8, entry + 16).replace(/\0.*$/s, '');
    if (entryName.toUpperCase() === name) found = { at: bytes.readUInt32LE(entry), size: bytes.readUInt32LE(entry + 4) };
  }
  if (found === null || found.at + found.size > bytes.length) return null;
  return bytes.subarray(found.at, found.at + found.size);
}

for (const file of ['scorevue.js', 'scorevue.wasm'])
  if (!fs.existsSync(path.join(moduleDir, file))) fail(`${path.join(moduleDir, file)} is missing: build the web preset first`);

fs.rmSync(out, { recursive: true, force: true });
fs.mkdirSync(out, { recursive: true });
const page = path.join(source, 'web');
// web/package.json only tells node that the page's scripts are ES modules,
// for the tests that import them: it is not served.
if (fs.existsSync(page))
  fs.cpSync(page, out, { recursive: true, filter: (from) => path.relative(page, from) !== 'package.json' });
else console.log('assemble_web: no web/ folder: the folder holds the module alone');
for (const file of ['scorevue.js', 'scorevue.wasm']) fs.copyFileSync(path.join(moduleDir, file), path.join(out, file));

const vendorList = path.join(page, 'vendor-files.txt');
if (fs.existsSync(vendorList)) {
  const vendor = path.join(out, 'vendor');
  fs.mkdirSync(vendor, { recursive: true });
  for (const line of fs.readFileSync(vendorList, 'utf8').split('\n')) {
    const [file, name] = line.trim().split(/\s+/);
    if (!file || file.startsWith('#')) continue;
    const from = path.join(source, 'node_modules', file);
    if (!fs.existsSync(from)) fail(`node_modules/${file} is missing: run npm ci`);
    fs.copyFileSync(from, path.join(vendor, name ?? path.basename(file)));
  }
}

if (fs.existsSync(freedoom)) {
  const lump = wadLump(fs.readFileSync(freedoom), 'GENMIDI');
  if (lump === null) fail(`${freedoom} has no GENMIDI lump`);
  fs.writeFileSync(path.join(out, 'GENMIDI.lmp'), lump);
} else {
  console.log(`assemble_web: ${freedoom} is not installed (Debian's freedoom package): the page ships no bank`);
}
console.log(`assemble_web: ${path.relative(source, out)}/ holds ${fs.readdirSync(out).length} entries`);
