// The page's worker: it owns the WebAssembly module and the chip, so that
// nothing the page asks for freezes it. Requests come as {id, call, args}
// and are answered {id, result} or {id, error}; a rendering sends
// {id, progress} on the way.
import { inflateSync } from './vendor/browser.js';
import { RECORD_SIZE, loadOpl3, makeAudioPath, toInt16 } from './chip-path.js';
import { loadSpessa, makeSoundFontPath, midiSeconds, readSoundFont } from './soundfont-path.js';

const LOG_RECORDS = 2;
const FRAMES_S16 = 0;

let module = null;
let OPL3 = null;
let freedoomBank = null;
const archives = new Map();
let nextArchive = 1;

// The module's script is an emscripten MODULARIZE build: an ES module, or
// a classic script defining createScorevue.
async function loadModule() {
  const text = await (await fetch('scorevue.js')).text();
  let create;
  if (/\bexport\s+default\b/.test(text)) create = (await import('./scorevue.js')).default;
  else create = new Function(`${text}\nreturn createScorevue;`)();
  const base = new URL('.', self.location.href).href;
  return create({ locateFile: (file) => base + file });
}

async function ready() {
  if (module) return;
  const [m, chip, bank] = await Promise.all([
    loadModule(),
    fetch('vendor/opl3.js').then((r) => r.text()),
    fetch('GENMIDI.lmp').then((r) => (r.ok ? r.arrayBuffer() : null)),
  ]);
  module = m;
  // Deflated PK3 members are inflated here, raw DEFLATE to `size` bytes.
  module.inflateRaw = (compressed, size) => inflateSync(compressed, { out: new Uint8Array(size) });
  OPL3 = loadOpl3(chip);
  freedoomBank = bank ? new Uint8Array(bank) : null;
}

// ---- Small helpers over the module's heap ----

function text(pointer) {
  return pointer ? module.UTF8ToString(pointer) : '';
}

function cstring(value) {
  const size = module.lengthBytesUTF8 ? module.lengthBytesUTF8(value) + 1 : 4 * value.length + 1;
  const pointer = module._malloc(size);
  module.stringToUTF8(value, pointer, size);
  return pointer;
}

function copyIn(bytes) {
  const pointer = module._malloc(Math.max(1, bytes.length));
  module.HEAPU8.set(bytes, pointer);
  return pointer;
}

// Runs `body(out)` with `count` pointer-sized out slots; frees them after.
function withSlots(count, body) {
  const slots = module._malloc(8 * count);
  module.HEAPU8.fill(0, slots, slots + 8 * count);
  try {
    return body((i) => slots + 8 * i);
  } finally {
    module._free(slots);
  }
}

const ptr = (at) => module.getValue(at, 'i32') >>> 0;
const size = (at) => module.getValue(at, 'i32') >>> 0;

function statusError(status, message) {
  const error = new Error(message || text(module._scorevue_status_text(status)));
  error.status = status;
  return error;
}

function archiveOf(id) {
  const entry = archives.get(id);
  if (!entry) throw new Error('that file is closed');
  return entry;
}

function check(entry, status) {
  if (status !== 0) throw statusError(status, text(module._scorevue_archive_error(entry.handle)));
}

// Bytes handed out by the module (free with scorevue_free), copied out.
function takeBytes(pointer, length) {
  const bytes = module.HEAPU8.slice(pointer, pointer + length);
  module._scorevue_free(pointer);
  return bytes;
}

function takeText(pointer, length) {
  const bytes = takeBytes(pointer, length);
  return new TextDecoder().decode(bytes);
}

// ---- The calls ----

function openArchive(name, bytes) {
  const data = copyIn(bytes);
  const nameC = cstring(name);
  try {
    return withSlots(1, (slot) => {
      const status = module._scorevue_open_memory(data, bytes.length, nameC, slot(0));
      const handle = ptr(slot(0));
      if (status !== 0) {
        const message = handle ? text(module._scorevue_archive_error(handle)) : '';
        if (handle) module._scorevue_archive_free(handle);
        return { error: message || text(module._scorevue_status_text(status)) };
      }
      const id = nextArchive++;
      const entry = { handle, name, bytes, bank: 'auto' };
      archives.set(id, entry);
      return { id, ...describe(entry) };
    });
  } finally {
    module._free(data);
    module._free(nameC);
  }
}

function describe(entry) {
  const count = module._scorevue_score_count(entry.handle);
  const scores = [];
  for (let i = 0; i < count; ++i) {
    const name = text(module._scorevue_score_name(entry.handle, i));
    const kind = module._scorevue_score_kind(entry.handle, i) === 1 ? 'midi' : 'mus';
    let summary = '';
    let error = '';
    try {
      summary = findings(entry, i).summary;
    } catch (e) {
      error = e.message;
    }
    scores.push({ index: i, name, kind, summary, error });
  }
  return { name: text(module._scorevue_archive_name(entry.handle)), notes: text(module._scorevue_archive_notes(entry.handle)), scores };
}

function findings(entry, index, options = '') {
  const opts = cstring(options);
  try {
    return withSlots(1, (slot) => {
      check(entry, module._scorevue_check(entry.handle, index, opts, slot(0)));
      const set = ptr(slot(0));
      const count = module._scorevue_findings_count(set);
      const list = [];
      for (let i = 0; i < count; ++i) {
        const f = module._scorevue_findings_get(set, i);
        // The struct: check, severity (pointers), offset (int64, 8-aligned),
        // time, message (pointers), count (uint64).
        const lo = module.getValue(f + 8, 'i32') >>> 0;
        const hi = module.getValue(f + 12, 'i32');
        list.push({
          check: text(ptr(f)),
          severity: text(ptr(f + 4)),
          offset: hi * 4294967296 + lo,
          time: ptr(f + 16) ? text(ptr(f + 16)) : null,
          message: text(ptr(f + 20)),
          count: (module.getValue(f + 28, 'i32') >>> 0) * 4294967296 + (module.getValue(f + 24, 'i32') >>> 0),
        });
      }
      return { findings: list, summary: text(module._scorevue_findings_summary(set)), json: text(module._scorevue_findings_json(set)) };
    });
  } finally {
    module._free(opts);
  }
}

function listing(entry, index, switches) {
  const opts = cstring(switches);
  try {
    return withSlots(3, (slot) => {
      check(entry, module._scorevue_listing(entry.handle, index, opts, slot(0), slot(1), slot(2)));
      return { text: takeText(ptr(slot(0)), size(slot(1))), status: module.getValue(slot(2), 'i32') };
    });
  } finally {
    module._free(opts);
  }
}

function roll(entry, index, options) {
  const opts = cstring(options);
  try {
    return withSlots(2, (slot) => {
      check(entry, module._scorevue_roll_svg(entry.handle, index, opts, slot(0), slot(1)));
      return takeText(ptr(slot(0)), size(slot(1)));
    });
  } finally {
    module._free(opts);
  }
}

// to_midi, to_mus, mend: bytes and notes.
function convert(entry, index, call, options = '') {
  const opts = cstring(options);
  try {
    return withSlots(3, (slot) => {
      check(entry, module[`_scorevue_${call}`](entry.handle, index, opts, slot(0), slot(1), slot(2)));
      const bytes = takeBytes(ptr(slot(0)), size(slot(1)));
      const notesPointer = ptr(slot(2));
      const notes = notesPointer ? text(notesPointer) : '';
      if (notesPointer) module._scorevue_free(notesPointer);
      return { bytes, notes };
    });
  } finally {
    module._free(opts);
  }
}

function replaceScore(entry, index, lump) {
  const data = copyIn(lump);
  try {
    return withSlots(2, (slot) => {
      check(entry, module._scorevue_replace_score(entry.handle, index, data, lump.length, slot(0), slot(1)));
      return takeBytes(ptr(slot(0)), size(slot(1)));
    });
  } finally {
    module._free(data);
  }
}

// The bank choice: 'auto' (the archive's own, else Freedoom's), 'freedoom',
// or the bytes of a dropped bank. A handle keeps the last bank set, so
// going back to 'auto' opens the file again.
function useBank(id, entry, choice) {
  const key = choice instanceof Uint8Array ? choice : choice;
  if (entry.bank === key) return entry;
  if (choice === 'auto' && entry.bank !== 'auto') {
    module._scorevue_archive_free(entry.handle);
    const again = openArchive(entry.name, entry.bytes);
    const fresh = archives.get(again.id);
    archives.delete(again.id);
    entry.handle = fresh.handle;
  } else if (choice !== 'auto') {
    const bank = choice === 'freedoom' ? freedoomBank : choice;
    if (!bank) throw new Error("Freedoom's bank GENMIDI.lmp is missing from the page");
    const data = copyIn(bank);
    try {
      check(entry, module._scorevue_archive_set_bank(entry.handle, data, bank.length));
    } finally {
      module._free(data);
    }
  }
  entry.bank = key;
  return entry;
}

function registerLog(id, index, options, format, bank = 'auto') {
  const entry = useBank(id, archiveOf(id), bank);
  const run = () => {
    const opts = cstring(options);
    try {
      return withSlots(2, (slot) => {
        check(entry, module._scorevue_register_log(entry.handle, index, opts, format, slot(0), slot(1)));
        return takeBytes(ptr(slot(0)), size(slot(1)));
      });
    } finally {
      module._free(opts);
    }
  };
  try {
    return run();
  } catch (e) {
    // With no bank of its own, the archive plays with Freedoom's.
    if (bank !== 'auto' || !freedoomBank) throw e;
    useBank(id, entry, 'freedoom');
    entry.bank = 'auto-freedoom';
    return run();
  }
}

function playOptions({ synth = 'opl3', driver = 'doom-1.9', from = 0, loop = false } = {}) {
  const parts = [`--synth=${synth}`, `--driver=${driver}`];
  if (from > 0) parts.push(`--from=${from.toFixed(3)}`);
  if (loop) parts.push('--loops=100');
  return parts.join(' ');
}

// How long the score's music lasts, in seconds, as its checks' summary
// says ("..., 1:23.478 at 140 Hz"): the tails start there at the latest.
function musicSeconds(entry, index) {
  const m = /(\d+):(\d\d\.\d+) at \d+ Hz/.exec(findings(entry, index).summary);
  return m ? Number(m[1]) * 60 + Number(m[2]) : 0;
}

// The page's audio path, offline: interleaved 16-bit stereo at `rate`.
async function render(id, index, { synth = 'opl3', seconds = Infinity, rate = 44100, driver, bank } = {}, progress) {
  if (synth === 'soundfont') return pullAll(await soundFontPath(id, index, { rate }), seconds, rate, midiSeconds(spessa, midiOf(id, index)) + 1, progress);
  const records = registerLog(id, index, playOptions({ synth, driver }), LOG_RECORDS, bank);
  const music = musicSeconds(archiveOf(id), index);
  const path = makeAudioPath(OPL3, records, { rate, musicSeconds: music });
  const lastSample = records.length >= RECORD_SIZE ? new DataView(records.buffer, records.byteOffset).getUint32(records.length - RECORD_SIZE, true) : 0;
  return pullAll(path, seconds, rate, Math.max(lastSample / 49716, music) + 1, progress);
}

// Pulls a path's frames to its end or `seconds`, saying how far it is
// against `expectedSeconds`: interleaved 16-bit stereo.
function pullAll(path, seconds, rate, expectedSeconds, progress) {
  const chunk = 8192;
  const limit = Number.isFinite(seconds) ? Math.round(seconds * rate) : Infinity;
  const parts = [];
  let total = 0;
  const buffer = new Float32Array(2 * chunk);
  const expected = Math.min(limit, Math.round(expectedSeconds * rate));
  while (total < limit) {
    const made = path.pull(buffer, Math.min(chunk, limit - total));
    if (!made) break;
    parts.push(toInt16(buffer, made));
    total += made;
    if (progress && parts.length % 16 === 0) progress(total / expected);
  }
  const out = new Int16Array(2 * total);
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
}

function wavFile(frames, rate) {
  const data = frames.length * 2;
  const out = new Uint8Array(44 + data);
  const v = new DataView(out.buffer);
  const put = (at, s) => [...s].forEach((c, i) => v.setUint8(at + i, c.charCodeAt(0)));
  put(0, 'RIFF');
  v.setUint32(4, 36 + data, true);
  put(8, 'WAVE');
  put(12, 'fmt ');
  v.setUint32(16, 16, true);
  v.setUint16(20, 1, true);
  v.setUint16(22, 2, true);
  v.setUint32(24, rate, true);
  v.setUint32(28, rate * 4, true);
  v.setUint16(32, 4, true);
  v.setUint16(34, 16, true);
  put(36, 'data');
  v.setUint32(40, data, true);
  new Int16Array(out.buffer, 44).set(frames);
  return out;
}

// ---- The SoundFont synth: a score as MIDI through the dropped SoundFont ----

let spessa = null;
let soundFont = null;

async function useSoundFont(bytes) {
  if (!spessa) spessa = await loadSpessa(new URL('vendor/spessasynth_core.js', self.location.href).href, new URL('vendor/stb-vorbis.js', self.location.href).href);
  soundFont = readSoundFont(spessa, bytes);
}

// What the SoundFont synth plays: a MIDI lump's own bytes, a MUS score's
// as scoreconv converts it.
function midiOf(id, index) {
  const entry = archiveOf(id);
  if (module._scorevue_score_kind(entry.handle, index) !== 1) return convert(entry, index, 'to_midi').bytes;
  return withSlots(2, (slot) => {
    check(entry, module._scorevue_score_bytes(entry.handle, index, slot(0), slot(1)));
    return module.HEAPU8.slice(ptr(slot(0)), ptr(slot(0)) + size(slot(1)));
  });
}

function soundFontPath(id, index, options) {
  if (!soundFont) throw new Error('no SoundFont: drop an .sf2 or .sf3 file first');
  return makeSoundFontPath(spessa, soundFont, midiOf(id, index), options);
}

// ---- Playback: frames made ahead into the audio worklet's port ----

const players = new Map();

async function startPlayer({ port, id, index, options, rate, bank }) {
  let path;
  if (options.synth === 'soundfont') {
    path = await soundFontPath(id, index, { rate, from: options.from, loop: options.loop });
  } else {
    const records = registerLog(id, index, playOptions(options), LOG_RECORDS, bank);
    path = makeAudioPath(OPL3, records, { rate, tailSeconds: options.loop ? 0 : 10, musicSeconds: options.loop ? 0 : musicSeconds(archiveOf(id), index) });
  }
  const player = { port, path, ended: false };
  const chunk = 2048;
  port.onmessage = (event) => {
    // The worklet asks for `frames` more whenever its queue runs low.
    if (event.data.want && !player.ended) {
      let left = event.data.want;
      while (left > 0) {
        const buffer = new Float32Array(2 * Math.min(chunk, left));
        const made = path.pull(buffer, buffer.length / 2);
        if (made) port.postMessage({ frames: buffer.subarray(0, 2 * made) }, [buffer.buffer]);
        left -= chunk;
        if (made < buffer.length / 2) {
          player.ended = true;
          port.postMessage({ end: true });
          break;
        }
      }
    }
  };
  return player;
}

const calls = {
  async open({ name, bytes }) {
    return openArchive(name, new Uint8Array(bytes));
  },
  close({ id }) {
    const entry = archives.get(id);
    if (entry) module._scorevue_archive_free(entry.handle);
    archives.delete(id);
  },
  listing({ id, index, switches }) {
    return listing(archiveOf(id), index, switches);
  },
  checks({ id, index }) {
    return findings(archiveOf(id), index, '--severity=info');
  },
  roll({ id, index, options = '' }) {
    return roll(archiveOf(id), index, options);
  },
  download({ id, index, what, bank, synth, driver }, progress) {
    const entry = archiveOf(id);
    if (what === 'midi') return convert(entry, index, 'to_midi');
    if (what === 'mus') return convert(entry, index, 'to_mus');
    if (what === 'mended') return convert(entry, index, 'mend');
    if (what === 'vgm' && synth === 'soundfont')
      return { bytes: registerLog(id, index, playOptions({ synth: 'opl3', driver }), 0, bank), notes: 'The VGM log is the OPL3 chip\'s: a SoundFont writes no registers.' };
    if (what === 'vgm') return { bytes: registerLog(id, index, playOptions({ synth, driver }), 0, bank) };
    if (what === 'wav') return render(id, index, { synth, driver, bank }, progress).then((frames) => ({ bytes: wavFile(frames, 44100) }));
    throw new Error(`no download ${what}`);
  },
  replace({ id, index, with: kind }) {
    const entry = archiveOf(id);
    const lump = convert(entry, index, kind === 'mended' ? 'mend' : kind === 'midi' ? 'to_midi' : 'to_mus').bytes;
    return { bytes: replaceScore(entry, index, lump) };
  },
  render({ id, index, options }) {
    return render(id, index, options);
  },
  length({ id, index, options }) {
    if (options.synth === 'soundfont') return soundFont ? midiSeconds(spessa, midiOf(id, index)) * 1000 : 0;
    // One pass, without tails, in milliseconds: from the records' last write.
    const records = registerLog(id, index, playOptions(options), LOG_RECORDS, options.bank);
    if (records.length < RECORD_SIZE) return 0;
    return (new DataView(records.buffer, records.byteOffset).getUint32(records.length - RECORD_SIZE, true) / 49716) * 1000;
  },
  async play({ port, id, index, options, rate, bank }) {
    const token = players.size + 1 + Math.random();
    players.set(token, await startPlayer({ port, id, index, options, rate, bank }));
    return token;
  },
  async soundfont({ bytes }) {
    await useSoundFont(new Uint8Array(bytes));
  },
  stop({ token }) {
    const player = players.get(token);
    if (player) {
      player.ended = true;
      player.port.close();
    }
    players.delete(token);
  },
  version() {
    return text(module._scorevue_version());
  },
};

self.onmessage = async (event) => {
  const { id, call, args } = event.data;
  try {
    await ready();
    const result = await calls[call](args, (fraction) => self.postMessage({ id, progress: fraction }));
    const transfer = [];
    if (result && result.bytes) transfer.push(result.bytes.buffer);
    if (result instanceof Int16Array) transfer.push(result.buffer);
    self.postMessage({ id, result }, transfer);
  } catch (error) {
    self.postMessage({ id, error: error.message || String(error) });
  }
};
