// The native tools, as the web tests run them, and readers of what they
// write (WAV frames, VGM register writes).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const BUILD = process.env.SCOREVUE_BUILD ?? path.join(ROOT, 'build/release');
export const FREEDOOM2 = '/usr/share/games/doom/freedoom2.wad';

export function tool(name) {
  return path.join(BUILD, name);
}

export function haveTools() {
  return ['scorevue', 'scorecheck', 'scoreconv', 'scoreroll', 'scoreplay'].every((t) => fs.existsSync(tool(t)));
}

// Runs a tool in `cwd`; its standard output as bytes, and its status.
export function run(name, args, { cwd = ROOT, input } = {}) {
  const result = spawnSync(tool(name), args, { cwd, input, maxBuffer: 1 << 30 });
  if (result.error) throw result.error;
  return { stdout: result.stdout, stderr: result.stderr.toString(), status: result.status };
}

export function tempDir(prefix = 'scorevue-web-') {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// A PWAD of Freedoom 2's music lumps converted to MUS, made by scoreconv;
// its lump names in the IWAD's order.
// (Status 1 is scoreconv's "converted, with notes".)
export function freedoomMusicWad(dir) {
  const out = path.join(dir, 'FDMUSIC.WAD');
  const r = run('scoreconv', ['-q', '-t', 'mus', '-o', out, FREEDOOM2], { cwd: dir });
  if (r.status > 1) throw new Error(`scoreconv: ${r.stderr}`);
  return { file: out, names: lumpNames(out) };
}

// A WAD's lump names, in directory order.
export function lumpNames(file) {
  const fd = fs.openSync(file, 'r');
  try {
    const head = Buffer.alloc(12);
    fs.readSync(fd, head, 0, 12, 0);
    const count = head.readInt32LE(4);
    const at = head.readInt32LE(8);
    const dir = Buffer.alloc(16 * count);
    fs.readSync(fd, dir, 0, dir.length, at);
    const names = [];
    for (let i = 0; i < count; ++i) names.push(dir.toString('latin1', 16 * i + 8, 16 * i + 16).replace(/\0.*$/s, ''));
    return names;
  } finally {
    fs.closeSync(fd);
  }
}

// The 16-bit frames of a WAV file as an Int16Array, with its rate and sides.
export function readWav(bytes) {
  const b = Buffer.from(bytes);
  if (b.toString('latin1', 0, 4) !== 'RIFF' || b.toString('latin1', 8, 12) !== 'WAVE') throw new Error('no WAV file');
  let at = 12;
  let format = null;
  while (at + 8 <= b.length) {
    const id = b.toString('latin1', at, at + 4);
    const size = b.readUInt32LE(at + 4);
    if (id === 'fmt ') format = { channels: b.readUInt16LE(at + 10), rate: b.readUInt32LE(at + 12), bits: b.readUInt16LE(at + 22) };
    if (id === 'data') {
      if (!format || format.bits !== 16) throw new Error('no 16-bit WAV');
      const data = b.subarray(at + 8, at + 8 + size);
      const frames = new Int16Array(data.length / 2);
      for (let i = 0; i < frames.length; ++i) frames[i] = data.readInt16LE(2 * i);
      return { ...format, frames };
    }
    at += 8 + size + (size & 1);
  }
  throw new Error('WAV file without data');
}

// The chip writes of a VGM file as 8-byte register records timed in its
// samples (44100 a second): the layout the page's chip path replays.
export function vgmRecords(bytes) {
  const b = Buffer.from(bytes);
  if (b.toString('latin1', 0, 4) !== 'Vgm ') throw new Error('no VGM file');
  const dataOffset = b.readUInt32LE(0x34);
  let at = dataOffset ? 0x34 + dataOffset : 0x40;
  let sample = 0;
  const records = [];
  for (;;) {
    const op = b[at];
    if (op === undefined || op === 0x66) break;
    if (op === 0x5a || op === 0x5e || op === 0x5f) {
      records.push([sample, (op === 0x5f ? 0x100 : 0) | b[at + 1], b[at + 2]]);
      at += 3;
    } else if (op === 0xaa || op === 0xae || op === 0xaf) {
      // A second chip's writes.
      records.push([sample, 0x200 | (op === 0xaf ? 0x100 : 0) | b[at + 1], b[at + 2]]);
      at += 3;
    } else if (op === 0x61) {
      sample += b.readUInt16LE(at + 1);
      at += 3;
    } else if (op === 0x62) {
      sample += 735;
      at += 1;
    } else if (op === 0x63) {
      sample += 882;
      at += 1;
    } else if (op >= 0x70 && op <= 0x7f) {
      sample += (op & 15) + 1;
      at += 1;
    } else {
      throw new Error(`VGM command ${op.toString(16)} at ${at} is not one the native log writes`);
    }
  }
  const out = new Uint8Array(8 * records.length);
  const view = new DataView(out.buffer);
  records.forEach(([s, reg, value], i) => {
    view.setUint32(8 * i, s, true);
    view.setUint16(8 * i + 4, reg, true);
    view.setUint8(8 * i + 6, value);
  });
  return { records: out, samples: sample };
}
