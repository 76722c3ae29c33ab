// The WebAssembly module against the native build: every call's output on
// the same files compared whole with what the native tools write (the
// register-log records with the native C library's, which no tool writes).
// Run by CTest in a native build: node module_test.mjs, with
//   SCOREVUE_MODULE  the folder of scorevue.js and scorevue.wasm
//   SCOREVUE_NATIVE  the native build folder (the tools, libscorevue.so)
//   SCOREVUE_SOURCE  the source folder
// Exits 77 (skipped) when the module has not been built.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import zlib from 'node:zlib';

const moduleDir = process.env.SCOREVUE_MODULE;
const native = process.env.SCOREVUE_NATIVE;
const source = process.env.SCOREVUE_SOURCE;
if (!moduleDir || !fs.existsSync(path.join(moduleDir, 'scorevue.wasm'))) {
  console.log(`skipped: no WebAssembly module in ${moduleDir} (make web builds it)`);
  process.exit(77);
}
const python = '/usr/bin/python3';
const iwad = '/usr/share/games/doom/freedoom2.wad';
const haveIwad = fs.existsSync(iwad);
const havePlayer = fs.existsSync(path.join(native, 'scoreplay'));
const nativeLibrary = fs.readdirSync(native, { recursive: true }).find((f) => /(^|\/)libscorevue\.so$/.test(f));

// ---- The module, and the C API's calls made usable from JavaScript ----

const require = createRequire(import.meta.url);
const createScorevue = require(path.join(moduleDir, 'scorevue.js'));
// Node's fetch takes no file paths, so the module's bytes are handed over.
const M = await createScorevue({ wasmBinary: fs.readFileSync(path.join(moduleDir, 'scorevue.wasm')) });
M.inflateRaw = (compressed, size) => {
  const inflated = zlib.inflateRawSync(compressed);
  assert.equal(inflated.length, size, 'the size the module passes is the member\'s');
  return inflated;
};

const enc = new TextEncoder();
function cString(text) {
  const bytes = enc.encode(text);
  const at = M._malloc(bytes.length + 1);
  M.HEAPU8.set(bytes, at);
  M.HEAPU8[at + bytes.length] = 0;
  return at;
}
// Calls `call` with out-parameters of pointer size, and frees them.
function withOut(count, call) {
  const out = M._malloc(4 * count);
  try {
    return call(...Array.from({ length: count }, (_, i) => out + 4 * i));
  } finally {
    M._free(out);
  }
}
const word = (at) => M.getValue(at, 'i32') >>> 0;
const bytesAt = (at, size) => Buffer.from(M.HEAPU8.slice(at, at + size));
function takeBytes(at, size) {
  const bytes = bytesAt(at, size);
  M._scorevue_free(at);
  return bytes;
}

class Archive {
  constructor(bytes, name) {
    const data = M._malloc(Math.max(bytes.length, 1));
    M.HEAPU8.set(bytes, data);
    const namePtr = cString(name);
    this.status = withOut(1, (out) => {
      const status = M._scorevue_open_memory(data, bytes.length, namePtr, out);
      this.handle = word(out);
      return status;
    });
    M._free(data);
    M._free(namePtr);
  }
  error() { return M.UTF8ToString(M._scorevue_archive_error(this.handle)); }
  ok(status) {
    assert.equal(status, 0, this.error());
  }
  free() { M._scorevue_archive_free(this.handle); }
  names() {
    const count = M._scorevue_score_count(this.handle);
    return Array.from({ length: count }, (_, i) => M.UTF8ToString(M._scorevue_score_name(this.handle, i)));
  }
  kind(index) { return M._scorevue_score_kind(this.handle, index); }
  scoreBytes(index) {
    return withOut(2, (bytes, size) => {
      this.ok(M._scorevue_score_bytes(this.handle, index, bytes, size));
      return bytesAt(word(bytes), word(size));
    });
  }
  setBank(bank) {
    const at = M._malloc(bank.length);
    M.HEAPU8.set(bank, at);
    this.ok(M._scorevue_archive_set_bank(this.handle, at, bank.length));
    M._free(at);
  }
  // A call of the form f(archive, index, options, ...more, char**|void**,
  // size_t*[, int* exit_status]).
  text(call, index, options, more = [], status = false) {
    const optionsPtr = cString(options);
    try {
      return withOut(3, (data, size, extra) => {
        this.ok(call(this.handle, index, optionsPtr, ...more, data, size, ...(status ? [extra] : [])));
        return { bytes: takeBytes(word(data), word(size)), extra: M.getValue(extra, 'i32') };
      });
    } finally {
      M._free(optionsPtr);
    }
  }
  listing(index, switches) {
    const { bytes, extra } = this.text(M._scorevue_listing, index, switches, [], true);
    return { text: bytes.toString('utf8'), status: extra };
  }
  conversion(call, index, options) {
    return withOut(3, (data, size, notes) => {
      const optionsPtr = cString(options);
      this.ok(call(this.handle, index, optionsPtr, data, size, notes));
      M._free(optionsPtr);
      const noteText = word(notes) ? M.UTF8ToString(word(notes)) : '';
      if (word(notes)) M._scorevue_free(word(notes));
      return { bytes: takeBytes(word(data), word(size)), notes: noteText };
    });
  }
  roll(index, options) { return this.text(M._scorevue_roll_svg, index, options).bytes.toString('utf8'); }
  registerLog(index, options, format) { return this.text(M._scorevue_register_log, index, options, [format]).bytes; }
  replace(index, lump) {
    return withOut(2, (data, size) => {
      const at = M._malloc(lump.length);
      M.HEAPU8.set(lump, at);
      this.ok(M._scorevue_replace_score(this.handle, index, at, lump.length, data, size));
      M._free(at);
      return takeBytes(word(data), word(size));
    });
  }
  check(index, options) {
    return withOut(1, (out) => {
      const optionsPtr = cString(options);
      this.ok(M._scorevue_check(this.handle, index, optionsPtr, out));
      M._free(optionsPtr);
      const findings = word(out);
      const list = [];
      for (let i = 0; i < M._scorevue_findings_count(findings); ++i) {
        // scorevue_finding in wasm32: four pointers, int64 offset at 8, uint64 count at 24.
        const at = M._scorevue_findings_get(findings, i);
        list.push({
          check: M.UTF8ToString(word(at)),
          severity: M.UTF8ToString(word(at + 4)),
          offset: word(at + 8) + 2 ** 32 * M.getValue(at + 12, 'i32'),
          message: M.UTF8ToString(word(at + 20)),
          count: word(at + 24) + 2 ** 32 * word(at + 28),
        });
      }
      return {
        list,
        json: M.UTF8ToString(M._scorevue_findings_json(findings)),
        summary: M.UTF8ToString(M._scorevue_findings_summary(findings)),
      };
    });
  }
}

// ---- The native side ----

let folder;
function run(tool, args, { status = null } = {}) {
  const result = spawnSync(path.join(native, tool), args, { cwd: folder, maxBuffer: 1 << 28 });
  if (status !== null) assert.equal(result.status, status, `${tool} ${args.join(' ')}: ${result.stderr}`);
  return result;
}
// What scorevue prints on standard output, its banner on standard error left out.
const nativeListing = (file, switches) => {
  const result = run('scorevue', [file, ...switches.split(' ').filter(Boolean)]);
  return { text: result.stdout.toString('utf8'), status: result.status };
};

// The files: a loose MUS score and its MIDI conversion, a PWAD, a PK3 and,
// where Debian's freedoom is installed, a real IWAD's music.
const files = [];
before(() => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), 'scorevue-module-'));
  fs.copyFileSync(path.join(source, 'samples/demo.mus'), path.join(folder, 'demo.mus'));
  run('scoreconv', ['-q', 'demo.mus', '-o', 'demo.mid'], { status: 0 });
  execFileSync(python, [path.join(source, 'tests/web/make_fixtures.py'), folder, path.join(folder, 'demo.mus'),
    path.join(folder, 'demo.mid'), ...(haveIwad ? [iwad] : [])]);
  files.push('demo.mus', 'demo.mid', 'six.wad', 'pack.pk3');
  if (haveIwad) {
    fs.symlinkSync(iwad, path.join(folder, 'freedoom2.wad'));
    files.push('freedoom2.wad');
  }
});
after(() => fs.rmSync(folder, { recursive: true, force: true }));

const opened = new Map();
function open(file) {
  if (!opened.has(file)) {
    const archive = new Archive(fs.readFileSync(path.join(folder, file)), file);
    assert.equal(archive.status, 0, `${file}: ${archive.error()}`);
    opened.set(file, archive);
  }
  return opened.get(file);
}
// The name the tools give a score: the loose file's own, else ARCHIVE:NAME.
const loose = (file) => file.endsWith('.mus') || file.endsWith('.mid');
const toolName = (file, name) => (loose(file) ? file : `${file}:${name}`);
// Scores of a file to run every call on: a real IWAD's first few of each kind.
function scoresOf(file) {
  const archive = open(file);
  const all = archive.names().map((name, index) => ({ name, index, kind: archive.kind(index) }));
  if (file !== 'freedoom2.wad') return all;
  return [...all.filter((s) => s.kind === 0).slice(0, 2), ...all.filter((s) => s.kind === 1).slice(0, 2)];
}

describe('archives and their scores', () => {
  test('each file has the scores scorecheck finds, in its order and by its names', () => {
    for (const file of files) {
      const lines = run('scorecheck', ['--format=json', file]).stdout.toString('utf8').trim().split('\n');
      const expected = lines.map((line) => JSON.parse(line).file);
      assert.deepEqual(open(file).names().map((name) => toolName(file, name)), expected, file);
    }
  });
  test('the PK3 lists its stored, deflated and nested-WAD scores', () => {
    assert.deepEqual(open('pack.pk3').names(),
      ['music/D_RUNNIN.mus', 'music/D_DM2TTL.mid', 'maps/e1.wad:D_E1M1', 'maps/e2.wad:D_E2M1']);
  });
  test('a score\'s bytes are the lump\'s, whether stored or deflated', () => {
    const mus = fs.readFileSync(path.join(folder, 'demo.mus'));
    const mid = fs.readFileSync(path.join(folder, 'demo.mid'));
    const pack = open('pack.pk3');
    assert.deepEqual(pack.scoreBytes(0), mus);
    assert.deepEqual(pack.scoreBytes(1), mid);
    assert.deepEqual(pack.scoreBytes(2), mus);
    assert.deepEqual(open('six.wad').scoreBytes(1), mid);
  });
  test('a damaged PK3 is refused with the reader\'s reason', () => {
    const pack = fs.readFileSync(path.join(folder, 'pack.pk3'));
    const cases = [
      [pack.subarray(0, pack.length - 30), /central directory/],
      [Buffer.concat([pack.subarray(0, 4), Buffer.alloc(200)]), /no central directory found/],
    ];
    for (const [bytes, reason] of cases) {
      const archive = new Archive(bytes, 'bad.pk3');
      assert.notEqual(archive.status, 0);
      assert.match(archive.error(), reason);
      archive.free();
    }
  });
});

describe('listing', () => {
  const switchSets = ['', '/S', '/T', '/T70 /C0', '/E1 /N', '/S /T /N'];
  test('each score\'s listing is the lister\'s, byte for byte, with its exit status', () => {
    for (const file of files)
      for (const { name, index, kind } of scoresOf(file)) {
        if (kind !== 0) continue;
        for (const switches of switchSets) {
          const expected = nativeListing(toolName(file, name), switches);
          assert.deepEqual(open(file).listing(index, switches), expected, `${toolName(file, name)} ${switches}`);
        }
      }
  });
});

describe('checks', () => {
  for (const options of ['', '--severity=info']) {
    test(`the findings are scorecheck's ${options || 'by default'}: JSON, summary and each finding`, () => {
      for (const file of files) {
        const args = [...(options ? [options] : [])];
        const json = run('scorecheck', ['--format=json', ...args, file]).stdout.toString('utf8').trim().split('\n');
        const text = run('scorecheck', [...args, file]).stdout.toString('utf8').split('\n');
        scoresOf(file).forEach(({ name, index, kind }) => {
          const got = open(file).check(index, options);
          const line = json[index];
          assert.equal(got.json, `${line}\n`, toolName(file, name));
          const prefix = `${toolName(file, name)}${kind === 1 ? ' (MIDI)' : ''}: `;
          assert.ok(text.includes(prefix + got.summary), `${prefix}${got.summary}`);
          const diagnostics = JSON.parse(line).diagnostics;
          assert.deepEqual(got.list.map(({ check, severity, offset, message, count }) => ({ check, severity, offset, message, count })),
            diagnostics.map((d) => ({ check: d.check, severity: d.severity, offset: d.offset ?? -1, message: d.message, count: d.count })));
        });
      }
    });
  }
});

describe('conversion and drawing', () => {
  test('MIDI, MUS and mended bytes are scoreconv\'s', () => {
    for (const file of files)
      for (const { name, index, kind } of scoresOf(file)) {
        const subject = toolName(file, name);
        const archive = open(file);
        const midi = archive.conversion(M._scorevue_to_midi, index, '');
        const mus = archive.conversion(M._scorevue_to_mus, index, '');
        if (kind === 0) {
          assert.deepEqual(midi.bytes, run('scoreconv', ['-q', subject, '-o', '-']).stdout, `${subject} to MIDI`);
          assert.deepEqual(mus.bytes, archive.scoreBytes(index), `${subject} as MUS is itself`);
          const mended = archive.conversion(M._scorevue_mend, index, '');
          assert.deepEqual(mended.bytes, run('scoreconv', ['-q', '-t', 'mus', subject, '-o', '-']).stdout, `${subject} mended`);
        } else {
          assert.deepEqual(midi.bytes, archive.scoreBytes(index), `${subject} as MIDI is itself`);
          assert.deepEqual(mus.bytes, run('scoreconv', ['-q', '-t', 'mus', subject, '-o', '-']).stdout, `${subject} to MUS`);
        }
      }
  });
  test('the notes of a conversion are what scoreconv says', () => {
    for (const file of files)
      for (const { name, index, kind } of scoresOf(file)) {
        if (kind !== 1) continue;
        const subject = toolName(file, name);
        const said = run('scoreconv', ['-t', 'mus', subject, '-o', path.join(folder, 'out.mus'), '-f']).stderr.toString('utf8');
        const notes = open(file).conversion(M._scorevue_to_mus, index, '').notes;
        for (const note of notes.split('\n').filter(Boolean)) assert.ok(said.includes(note), `${subject}: ${note}`);
        assert.equal(notes === '', said === '', `${subject}: ${said}`);
      }
  });
  test('the piano roll is scoreroll\'s SVG', () => {
    for (const file of files)
      for (const { name, index } of scoresOf(file)) {
        const subject = toolName(file, name);
        for (const options of ['', '--scale=40']) {
          const expected = run('scoreroll', [...(options ? [options] : []), subject]).stdout.toString('utf8');
          assert.equal(open(file).roll(index, options), expected, `${subject} ${options}`);
        }
      }
  });
  test('an archive with a score replaced reads back in the native tools', () => {
    const mended = fs.readFileSync(path.join(folder, 'demo.mus'));
    for (const [file, index] of [['six.wad', 1], ['pack.pk3', 1]]) {
      const archive = open(file);
      const rewritten = archive.replace(index, mended);
      const copy = path.join(folder, `replaced-${file}`);
      fs.writeFileSync(copy, rewritten);
      const names = archive.names();
      const lines = run('scorecheck', ['--format=json', path.basename(copy)]).stdout.toString('utf8').trim().split('\n');
      assert.deepEqual(lines.map((line) => JSON.parse(line).file.replace(/^[^:]*:/, '')), names, file);
      const subject = `${path.basename(copy)}:${names[index]}`;
      const listed = nativeListing(subject, '');
      assert.equal(listed.text, nativeListing('demo.mus', '').text.replace('DEMO.MUS', subject.toUpperCase()), subject);
      // Every other lump or member is kept: the PK3 as Python's zipfile reads it.
      if (file.endsWith('.pk3')) {
        const check = `import sys, zipfile
old, new = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2])
assert new.testzip() is None
assert [i.filename for i in new.infolist()] == [i.filename for i in old.infolist()]
for info in old.infolist():
    want = open(sys.argv[3], 'rb').read() if info.filename == sys.argv[4] else old.read(info)
    assert new.read(info.filename) == want, info.filename`;
        execFileSync(python, ['-c', check, path.join(folder, file), copy, path.join(folder, 'demo.mus'), names[index]]);
      }
    }
  });
});

describe('register logs', { skip: !havePlayer && 'the native build has no scoreplay' }, () => {
  const bankFile = () => path.join(folder, 'GENMIDI.lmp');
  for (const [format, code] of [['vgm', 0], ['dro', 1]]) {
    test(`${format} bytes are scoreplay's`, { skip: !haveIwad && 'no GENMIDI to play with' }, () => {
      const bank = fs.readFileSync(bankFile());
      for (const file of files)
        for (const { name, index } of scoresOf(file)) {
          const subject = toolName(file, name);
          for (const options of ['--synth=opl3', '--synth=opl --driver=doom-1.9']) {
            const archive = open(file);
            archive.setBank(bank);
            const expected = run('scoreplay', ['-q', ...options.split(' '), '--bank=GENMIDI.lmp', '-t', format, subject, '-o', '-'],
              { status: 0 }).stdout;
            assert.deepEqual(archive.registerLog(index, options, code), expected, `${subject} ${options}`);
          }
        }
    });
  }
  test('the records are the native library\'s', { skip: (!nativeLibrary || !haveIwad) && 'no native libscorevue.so or bank' }, () => {
    for (const file of files)
      scoresOf(file).forEach(({ index }) => {
        const archive = open(file);
        archive.setBank(fs.readFileSync(bankFile()));
        const expected = execFileSync(python, [path.join(source, 'tests/web/native_records.py'), path.join(native, nativeLibrary),
          path.join(folder, file), String(index), '--synth=opl3', bankFile()], { maxBuffer: 1 << 28 });
        const got = archive.registerLog(index, '--synth=opl3', 2);
        assert.ok(got.length > 0 && got.length % 8 === 0);
        assert.deepEqual(got, expected, `${file} ${index}`);
      });
  });
});

describe('the player', () => {
  test('is left out of the module, and says so', () => {
    withOut(1, (out) => {
      const status = M._scorevue_player_new(0, out);
      assert.equal(status, 4);  // SCOREVUE_ERROR_UNSUPPORTED
      assert.notEqual(M.UTF8ToString(M._scorevue_player_error(word(out))), '');
      M._scorevue_player_free(word(out));
    });
  });
});
