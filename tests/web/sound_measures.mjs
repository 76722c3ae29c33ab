// How close two renderings of the same music sound: the measures the
// node and browser tests share. Inputs are interleaved 16-bit stereo
// frames (Int16Array) at one rate; both are cut to the shorter.

// The mono mix of the two sides, as floats of full scale 1.
export function monoOf(frames) {
  const n = Math.floor(frames.length / 2);
  const mono = new Float64Array(n);
  for (let i = 0; i < n; ++i) mono[i] = (frames[2 * i] + frames[2 * i + 1]) / 65536;
  return mono;
}

function rms(values, from = 0, to = values.length) {
  let sum = 0;
  for (let i = from; i < to; ++i) sum += values[i] * values[i];
  return Math.sqrt(sum / Math.max(1, to - from));
}

// The level of `test` over `reference` in dB, over both sides.
export function levelDifferenceDb(test, reference) {
  const n = Math.min(test.length, reference.length);
  const a = rms(test, 0, n);
  const b = rms(reference, 0, n);
  return 20 * Math.log10(a / b);
}

// The loudness envelope: each step's RMS level of the mono mix.
export function envelope(frames, rate, stepSeconds = 0.01) {
  const mono = monoOf(frames);
  const step = Math.round(rate * stepSeconds);
  const steps = Math.floor(mono.length / step);
  const out = new Float64Array(steps);
  for (let s = 0; s < steps; ++s) out[s] = rms(mono, s * step, (s + 1) * step);
  return out;
}

// Pearson's correlation of the two envelopes in 10 ms steps.
export function envelopeCorrelation(test, reference, rate) {
  const a = envelope(test, rate);
  const b = envelope(reference, rate);
  const n = Math.min(a.length, b.length);
  let ma = 0;
  let mb = 0;
  for (let i = 0; i < n; ++i) {
    ma += a[i];
    mb += b[i];
  }
  ma /= n;
  mb /= n;
  let sab = 0;
  let saa = 0;
  let sbb = 0;
  for (let i = 0; i < n; ++i) {
    sab += (a[i] - ma) * (b[i] - mb);
    saa += (a[i] - ma) ** 2;
    sbb += (b[i] - mb) ** 2;
  }
  return sab / Math.sqrt(saa * sbb);
}

// An in-place radix-2 FFT of re/im (length a power of two).
function fft(re, im) {
  const n = re.length;
  for (let i = 1, j = 0; i < n; ++i) {
    let bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      [re[i], re[j]] = [re[j], re[i]];
      [im[i], im[j]] = [im[j], im[i]];
    }
  }
  for (let len = 2; len <= n; len <<= 1) {
    const angle = (-2 * Math.PI) / len;
    const wr = Math.cos(angle);
    const wi = Math.sin(angle);
    for (let i = 0; i < n; i += len) {
      let cr = 1;
      let ci = 0;
      for (let k = 0; k < len / 2; ++k) {
        const a = i + k;
        const b = a + len / 2;
        const tr = re[b] * cr - im[b] * ci;
        const ti = re[b] * ci + im[b] * cr;
        re[b] = re[a] - tr;
        im[b] = im[a] - ti;
        re[a] += tr;
        im[a] += ti;
        const nr = cr * wr - ci * wi;
        ci = cr * wi + ci * wr;
        cr = nr;
      }
    }
  }
}

const FRAME = 4096;
const HOP = 2048;
// Frames quieter than this in the reference are skipped: nothing to hear.
const QUIET_DB = -60;

// The power spectrum of each frame of the mono mix (Hann window), in dB.
function spectra(mono) {
  const out = [];
  const window = new Float64Array(FRAME);
  for (let i = 0; i < FRAME; ++i) window[i] = 0.5 - 0.5 * Math.cos((2 * Math.PI * i) / FRAME);
  for (let start = 0; start + FRAME <= mono.length; start += HOP) {
    const re = new Float64Array(FRAME);
    const im = new Float64Array(FRAME);
    for (let i = 0; i < FRAME; ++i) re[i] = mono[start + i] * window[i];
    const level = 20 * Math.log10(rms(mono, start, start + FRAME) + 1e-12);
    fft(re, im);
    const db = new Float64Array(FRAME / 2);
    for (let k = 0; k < FRAME / 2; ++k) db[k] = 10 * Math.log10(re[k] * re[k] + im[k] * im[k] + 1e-20);
    out.push({ db, level });
  }
  return out;
}

// The spectral distance: in each frame that the reference sounds in, the
// mean absolute difference in dB over the bins that lie within 40 dB of
// that frame's peak in either rendering; the mean over the frames.
export function spectralDistanceDb(test, reference) {
  const a = spectra(monoOf(test));
  const b = spectra(monoOf(reference));
  const frames = Math.min(a.length, b.length);
  let total = 0;
  let counted = 0;
  for (let f = 0; f < frames; ++f) {
    if (b[f].level < QUIET_DB) continue;
    const x = a[f].db;
    const y = b[f].db;
    let peakX = -Infinity;
    let peakY = -Infinity;
    for (let k = 1; k < x.length; ++k) {
      peakX = Math.max(peakX, x[k]);
      peakY = Math.max(peakY, y[k]);
    }
    let sum = 0;
    let bins = 0;
    for (let k = 1; k < x.length; ++k) {
      if (x[k] < peakX - 40 && y[k] < peakY - 40) continue;
      sum += Math.abs(x[k] - y[k]);
      ++bins;
    }
    if (bins) {
      total += sum / bins;
      ++counted;
    }
  }
  return counted ? total / counted : NaN;
}

// All three at once, for a report line.
export function compareSound(test, reference, rate) {
  return {
    levelDb: levelDifferenceDb(test, reference),
    correlation: envelopeCorrelation(test, reference, rate),
    spectralDb: spectralDistanceDb(test, reference),
  };
}
