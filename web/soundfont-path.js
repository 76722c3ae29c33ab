// The page's SoundFont sound: a score's MIDI bytes (a MIDI lump's own, or
// what the module converts a MUS score to, as scoreconv writes it) played
// through a dropped SoundFont by the spessasynth_core package's synth and
// sequencer, at the listener's rate. The same code runs in the page's
// worker and in node's tests; the package's module is passed in.

// The synth computes this many frames between two looks at the sequencer:
// its events start on these steps, as the native player starts them on
// its synthesizer's 64-frame steps.
export const BLOCK = 64;

// The native player's level (libfluidsynth's own gain) over this synth's,
// on the same MIDI and SoundFont: the median of the RMS differences over
// the first 10 s of Freedoom 2's 35 scores through TimGM6mb (29 of them
// lie within 3 dB of it). tests/web/soundfont.test.mjs measures it again.
export const LEVEL_GAIN_DB = -8.2;
const LEVEL_GAIN = Math.pow(10, LEVEL_GAIN_DB / 20);

// After the music the tails play in pieces of 10 ms until one is silent
// (its peak below -90 dBFS), for `tailSeconds` at most.
const SILENCE = 10 ** (-90 / 20);

// The package's module file imports its Ogg Vorbis decoder (for SF3's
// samples) by its package name, which a worker cannot resolve: the page
// gives it the decoder's URL instead. Resolves to the module's exports.
export async function loadSpessa(coreUrl, vorbisUrl) {
  const source = await (await fetch(coreUrl)).text();
  const pointed = source.replace(/(\bfrom\s*)(["'])stb-vorbis\2/, (_, from) => `${from}${JSON.stringify(vorbisUrl)}`);
  if (pointed === source && /["']stb-vorbis["']/.test(source)) throw new Error('the SoundFont synth asks for its decoder in a way the page does not know');
  const url = URL.createObjectURL(new Blob([pointed.replace(/\/\/# sourceMappingURL=.*$/m, '')], { type: 'text/javascript' }));
  try {
    return await import(url);
  } finally {
    URL.revokeObjectURL(url);
  }
}

// A SoundFont's bytes read by the synth's loader, its log kept quiet: it
// would warn on the console of every preset a score asks for and the
// SoundFont lacks. Throws the loader's own message for a file it cannot
// read.
export function readSoundFont(core, bytes) {
  quiet(core);
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  return core.SoundBankLoader.fromArrayBuffer(buffer);
}

function quiet(core) {
  const log = core.SpessaLog;
  if (!log) return;
  if (typeof log.setLogLevel === 'function') log.setLogLevel(false, false, false);
  else {
    log.infoEnabled = false;
    log.warnEnabled = false;
    log.groupEnabled = false;
  }
}

// How long the MIDI bytes play, in seconds, by the synth's own reading.
export function midiSeconds(core, midiBytes) {
  quiet(core);
  return parseMidi(core, midiBytes).duration;
}

function parseMidi(core, bytes) {
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  return core.BasicMIDI.fromArrayBuffer(buffer);
}

// The whole path: MIDI bytes in, interleaved stereo floats (full scale 1)
// out at `rate`, pulled as the chip path's are (`pull(out, frames)` fills
// up to `frames` frames and returns how many, fewer at the end). `from`
// starts that many seconds in, `loop` plays the score again and again
// (and so never ends), `tailSeconds` bounds the tails after the music.
// Resolves when the synth is ready.
export async function makeSoundFontPath(core, soundFont, midiBytes, { rate = 44100, from = 0, loop = false, tailSeconds = 10 } = {}) {
  quiet(core);
  const midi = parseMidi(core, midiBytes);
  const synth = new core.SpessaSynthProcessor(rate, { eventsEnabled: false, maxBufferSize: BLOCK });
  synth.soundBankManager.addSoundBank(soundFont, 'dropped');
  await synth.processorInitialized;
  // Dense scores would lose notes to the voice cap; a player of a file
  // plays them all.
  synth.setSystemParameter('autoAllocateVoices', true);
  const sequencer = new core.SpessaSynthSequencer(synth);
  // From the file's own start, its silence before the first note too, as
  // the native player plays it.
  sequencer.skipToFirstNoteOn = false;
  sequencer.loopCount = loop ? Infinity : 0;
  sequencer.loadNewSongList([midi]);
  sequencer.play();
  if (from > 0) {
    const start = Math.min(from, midi.duration);
    sequencer.currentTime = start;
    // The sequencer moves to the first event at or after `start` and
    // counts from there; counted from `start` itself, that event sounds
    // when it is due, as the native player's --from plays it.
    sequencer.recalculateStartTime(start);
  }
  return new SoundFontStream(synth, sequencer, { rate, musicSeconds: midi.duration - Math.min(from, midi.duration), loop, tailSeconds });
}

class SoundFontStream {
  constructor(synth, sequencer, { rate, musicSeconds, loop, tailSeconds }) {
    this.synth = synth;
    this.sequencer = sequencer;
    this.piece = Math.round(rate / 100);
    this.frame = 0;
    this.musicEnd = loop ? Infinity : Math.round(musicSeconds * rate);
    this.endFrame = this.musicEnd + Math.round(tailSeconds * rate);
    this.left = new Float32Array(BLOCK);
    this.right = new Float32Array(BLOCK);
    this.swing = 0;
  }

  pull(out, frames) {
    const { left, right } = this;
    let made = 0;
    while (made < frames && this.frame < this.endFrame) {
      // A block, cut at the music's end and at each tail piece's end.
      let run = Math.min(BLOCK, frames - made, this.endFrame - this.frame);
      if (this.frame < this.musicEnd) run = Math.min(run, this.musicEnd - this.frame);
      else run = Math.min(run, this.piece - ((this.frame - this.musicEnd) % this.piece));
      this.sequencer.processTick();
      left.fill(0, 0, run);
      right.fill(0, 0, run);
      this.synth.process(left, right, 0, run);
      for (let i = 0; i < run; ++i) {
        out[2 * (made + i)] = left[i] * LEVEL_GAIN;
        out[2 * (made + i) + 1] = right[i] * LEVEL_GAIN;
      }
      if (this.frame >= this.musicEnd) this.watchTail(out, made, run);
      made += run;
      this.frame += run;
    }
    return made;
  }

  // The largest swing of a tail piece; a silent piece ends the tails.
  watchTail(out, from, count) {
    for (let i = 2 * from; i < 2 * (from + count); ++i) this.swing = Math.max(this.swing, Math.abs(out[i]));
    if ((this.frame + count - this.musicEnd) % this.piece !== 0) return;
    if (this.swing < SILENCE) this.endFrame = this.frame + count;
    this.swing = 0;
  }
}
