// The page's sound: the driver's register writes replayed into the opl3
// package's chip at their times, the chip's samples resampled to the
// listener's rate, their offset from zero taken away and their level made
// that of the native player. The same code runs in the page's worker and
// in node's tests.

// The driver's writes come timed in samples of the real chip's rate.
export const DRIVER_RATE = 49716;
// The opl3 package computes its pitches and envelopes for this rate: its
// samples are taken as that many a second.
export const EMULATOR_RATE = 49700;
// A register record: sample (uint32), register with the second set in bit
// 8 and the chip's number in bits 9-11 (uint16), value, one byte of 0.
export const RECORD_SIZE = 8;

// The native player's level over the opl3 package's, on the same writes:
// the median of the RMS differences over the first 10 s of each of
// Freedoom 2's 35 scores, OPL3 and OPL2 alike (32 of the 35 lie within
// 0.7 dB of it; three, whose instruments the package plays 3 to 5 dB
// quieter, do not). tests/web/chip_sound.test.mjs measures it again.
export const LEVEL_GAIN_DB = 7.0;
const LEVEL_GAIN = Math.pow(10, LEVEL_GAIN_DB / 20);

// The sound card's high-pass corner, as the native player's.
export const DC_CORNER_HZ = 2;

// The package's chip is a CommonJS file that requires 'util' (for
// inherits) and 'extend' (a shallow copy of properties): both are given
// here, so that its one file is all the page ships of it.
export function loadOpl3(source) {
  const shims = {
    util: {
      inherits(child, parent) {
        child.super_ = parent;
        child.prototype = Object.create(parent.prototype, {
          constructor: { value: child, writable: true, configurable: true },
        });
      },
    },
    extend(target, ...sources) {
      for (const from of sources) if (from) for (const key of Object.keys(from)) target[key] = from[key];
      return target;
    },
  };
  const module = { exports: {} };
  const require = (name) => {
    if (!(name in shims)) throw new Error(`the chip asks for ${name}, which the page does not give`);
    return shims[name];
  };
  new Function('module', 'exports', 'require', source)(module, module.exports, require);
  return module.exports;
}

// A first-order high-pass by the bilinear transform: unity at half the
// rate, -3 dB at the corner. Interleaved stereo, in place.
export class DcBlocker {
  constructor(rate, cornerHz = DC_CORNER_HZ) {
    const warped = Math.tan((Math.PI * cornerHz) / rate);
    this.pole = (1 - warped) / (1 + warped);
    this.gain = (1 + this.pole) / 2;
    this.lastIn = [0, 0];
    this.lastOut = [0, 0];
  }

  filter(stereo, frames) {
    const { pole, gain, lastIn, lastOut } = this;
    for (let side = 0; side < 2; ++side) {
      let li = lastIn[side];
      let lo = lastOut[side];
      for (let i = side; i < 2 * frames; i += 2) {
        const x = stereo[i];
        let y = gain * (x - li) + pole * lo;
        if (Math.abs(y) < 1e-30) y = 0;
        li = x;
        lo = y;
        stereo[i] = y;
      }
      lastIn[side] = li;
      lastOut[side] = lo;
    }
  }
}

// Band-limited resampling of interleaved stereo: a Kaiser-windowed sinc,
// cut off below the lower rate's half, in a table of phases between which
// it interpolates. Pulls its input from `source(buffer, frames)`, which
// fills `frames` frames and returns how many it made (fewer at the end).
const HALF_TAPS = 16;
const PHASES = 512;

function besselI0(x) {
  let sum = 1;
  let term = 1;
  for (let k = 1; k < 40; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

export class Resampler {
  constructor(inRate, outRate, source) {
    this.step = inRate / outRate;
    this.source = source;
    this.same = inRate === outRate;
    const cutoff = Math.min(1, outRate / inRate) * 0.91;
    const beta = 8.6;
    const taps = 2 * HALF_TAPS;
    // kernel[phase][tap]: the weight of input frame floor(t) - HALF_TAPS + 1
    // + tap for an output at t = floor(t) + phase / PHASES.
    this.kernel = new Float32Array((PHASES + 1) * taps);
    for (let p = 0; p <= PHASES; ++p) {
      const frac = p / PHASES;
      let sum = 0;
      for (let k = 0; k < taps; ++k) {
        const x = k - HALF_TAPS + 1 - frac;
        const arg = x / HALF_TAPS;
        const window = Math.abs(arg) >= 1 ? 0 : besselI0(beta * Math.sqrt(1 - arg * arg)) / besselI0(beta);
        const sinc = x === 0 ? 1 : Math.sin(Math.PI * cutoff * x) / (Math.PI * cutoff * x);
        const w = cutoff * sinc * window;
        this.kernel[p * taps + k] = w;
        sum += w;
      }
      for (let k = 0; k < taps; ++k) this.kernel[p * taps + k] /= sum;
    }
    // The input held: frames from `start` (an input frame number) on; the
    // first output is centred on input frame 0, with silence before it.
    this.buffer = new Float32Array(2 * 8192);
    this.held = HALF_TAPS - 1;
    this.start = -(HALF_TAPS - 1);
    this.time = 0;
    this.ended = false;
    this.endFrame = Infinity;
  }

  // Makes sure input frames up to `last` are held (or the input ended).
  need(last) {
    while (this.start + this.held <= last && !this.ended) {
      const drop = Math.max(0, Math.floor(this.time) - HALF_TAPS - this.start);
      if (drop > 0) {
        this.buffer.copyWithin(0, 2 * drop, 2 * this.held);
        this.held -= drop;
        this.start += drop;
      }
      let room = this.buffer.length / 2 - this.held;
      if (room < 1024) {
        const bigger = new Float32Array(this.buffer.length * 2);
        bigger.set(this.buffer.subarray(0, 2 * this.held));
        this.buffer = bigger;
        room = this.buffer.length / 2 - this.held;
      }
      const ask = Math.min(room, 4096);
      const made = this.source(this.buffer.subarray(2 * this.held, 2 * (this.held + ask)), ask);
      this.held += made;
      if (made < ask) {
        this.ended = true;
        this.endFrame = this.start + this.held;
        // The kernel's far half reads silence past the end.
        const pad = 2 * HALF_TAPS;
        if (this.buffer.length / 2 < this.held + pad) {
          const bigger = new Float32Array(2 * (this.held + pad));
          bigger.set(this.buffer.subarray(0, 2 * this.held));
          this.buffer = bigger;
        }
        this.buffer.fill(0, 2 * this.held, 2 * (this.held + pad));
        this.held += pad;
      }
    }
  }

  // Fills up to `frames` output frames; returns how many (fewer at the end).
  pull(out, frames) {
    const taps = 2 * HALF_TAPS;
    const kernel = this.kernel;
    let made = 0;
    while (made < frames) {
      const whole = Math.floor(this.time);
      if (whole >= this.endFrame) break;
      this.need(whole + HALF_TAPS);
      if (whole >= this.endFrame) break;
      const pos = (this.time - whole) * PHASES;
      const p = Math.floor(pos);
      const mix = pos - p;
      const k0 = p * taps;
      const k1 = k0 + taps;
      let base = 2 * (whole - HALF_TAPS + 1 - this.start);
      let left = 0;
      let right = 0;
      const buffer = this.buffer;
      for (let k = 0; k < taps; ++k, base += 2) {
        const w = kernel[k0 + k] + mix * (kernel[k1 + k] - kernel[k0 + k]);
        left += w * buffer[base];
        right += w * buffer[base + 1];
      }
      out[2 * made] = left;
      out[2 * made + 1] = right;
      ++made;
      this.time += this.step;
    }
    return made;
  }
}

// Plays register records into the chip at its own rate: the frames of
// interleaved stereo floats (full scale 1), with the DC blocker applied and
// the native level. The package's chip gives output A first: the left side
// as the native player puts it (in OPL2 mode both carry every voice).
// After the music (its last record, or `musicSeconds` when that is later)
// the release tails play as scoreplay plays them: in pieces of 10 ms until
// one is silent (each side's swing below -90 dBFS), for `tailSeconds` at
// most, the last 50 ms of the longest tail faded out. No tails: 0.
const PIECE = Math.round(EMULATOR_RATE / 100);
const SILENCE = 10 ** (-90 / 20);
const TAIL_FADE = Math.round(0.05 * EMULATOR_RATE);

export class ChipStream {
  constructor(OPL3, records, { tailSeconds = 10, recordRate = DRIVER_RATE, musicSeconds = 0 } = {}) {
    this.chip = new OPL3();
    this.recordRate = recordRate;
    const view = new DataView(records.buffer, records.byteOffset, records.byteLength);
    this.count = Math.floor(records.byteLength / RECORD_SIZE);
    this.view = view;
    this.next = 0;
    this.frame = 0;
    this.blocker = new DcBlocker(EMULATOR_RATE);
    this.scratch = new Float32Array(2 * 256);
    const lastSample = this.count ? view.getUint32((this.count - 1) * RECORD_SIZE, true) : 0;
    this.musicEnd = Math.max(this.frameOf(lastSample), Math.round(musicSeconds * EMULATOR_RATE));
    this.endFrame = this.musicEnd + Math.round(tailSeconds * EMULATOR_RATE);
    this.fadeFrom = this.endFrame - Math.min(TAIL_FADE, this.endFrame - this.musicEnd);
    this.swing = [Infinity, -Infinity, Infinity, -Infinity];
  }

  // In the tails, the frames up to the end of the current piece.
  toPieceEnd() {
    if (this.frame < this.musicEnd) return this.musicEnd - this.frame;
    return PIECE - ((this.frame - this.musicEnd) % PIECE);
  }

  // Keeps each side's lowest and highest value over a piece of the tails;
  // a silent piece ends them.
  watchTail(frames, from, count) {
    const w = this.swing;
    for (let i = from; i < from + count; ++i) {
      const left = frames[2 * i];
      const right = frames[2 * i + 1];
      if (left < w[0]) w[0] = left;
      if (left > w[1]) w[1] = left;
      if (right < w[2]) w[2] = right;
      if (right > w[3]) w[3] = right;
    }
    if ((this.frame + count - this.musicEnd) % PIECE !== 0) return;
    if ((w[1] - w[0]) / 2 < SILENCE && (w[3] - w[2]) / 2 < SILENCE) this.endFrame = this.frame + count;
    this.swing = [Infinity, -Infinity, Infinity, -Infinity];
  }

  frameOf(sample) {
    return Math.round((sample * EMULATOR_RATE) / this.recordRate);
  }

  // Writes every record due at or before the current frame.
  writeDue() {
    const { view, chip } = this;
    while (this.next < this.count) {
      const at = this.next * RECORD_SIZE;
      if (this.frameOf(view.getUint32(at, true)) > this.frame) break;
      const reg = view.getUint16(at + 4, true);
      // One chip is all the page plays; the others' writes are dropped.
      if (reg >> 9 === 0) chip.write((reg >> 8) & 1, reg & 0xff, view.getUint8(at + 6));
      ++this.next;
    }
  }

  // The frames until the next write is due, at most `limit`.
  runLength(limit) {
    if (this.next >= this.count) return limit;
    const due = this.frameOf(this.view.getUint32(this.next * RECORD_SIZE, true));
    return Math.max(1, Math.min(limit, due - this.frame));
  }

  // Fills `frames` frames of `out`; returns how many (fewer at the end).
  fill(out, frames) {
    let made = 0;
    while (made < frames && this.frame < this.endFrame) {
      this.writeDue();
      const run = Math.min(this.runLength(frames - made), this.endFrame - this.frame, this.toPieceEnd(), 256);
      const scratch = run === 256 ? this.scratch : this.scratch.subarray(0, 2 * run);
      this.chip.read(scratch);
      for (let i = 0; i < 2 * run; ++i) out[2 * made + i] = scratch[i] * LEVEL_GAIN;
      if (this.frame >= this.musicEnd) this.watchTail(out, made, run);
      for (let i = 0; i < run; ++i) {
        const f = this.frame + i;
        if (f < this.fadeFrom) continue;
        const gain = (this.endFrame - f) / (this.endFrame - this.fadeFrom);
        out[2 * (made + i)] *= gain;
        out[2 * (made + i) + 1] *= gain;
      }
      made += run;
      this.frame += run;
    }
    this.blocker.filter(out, made);
    return made;
  }
}

// The whole path to a rate: records in, stereo floats out, pulled.
export function makeAudioPath(OPL3, records, { rate = 44100, tailSeconds = 10, recordRate, musicSeconds } = {}) {
  const chip = new ChipStream(OPL3, records, { tailSeconds, recordRate, musicSeconds });
  if (rate === EMULATOR_RATE) return { pull: (out, frames) => chip.fill(out, frames) };
  const resampler = new Resampler(EMULATOR_RATE, rate, (buffer, frames) => chip.fill(buffer, frames));
  return { pull: (out, frames) => resampler.pull(out, frames) };
}

// Interleaved 16-bit frames from floats, rounded and clipped as the native
// player writes them.
export function toInt16(floats, frames = floats.length / 2) {
  const out = new Int16Array(2 * frames);
  for (let i = 0; i < 2 * frames; ++i) {
    const v = Math.round(floats[i] * 32767);
    out[i] = v > 32767 ? 32767 : v < -32768 ? -32768 : v;
  }
  return out;
}
