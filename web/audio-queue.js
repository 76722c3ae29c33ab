// The audio worklet: plays the frames the worker makes, from a queue it
// keeps about a second ahead by asking for more whenever it runs low, so
// that a busy page never makes the music stutter.
const AHEAD = 1.0;
const ASK = 0.25;

class QueuePlayer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.offset = 0;
    this.queued = 0;
    this.asked = 0;
    this.played = 0;
    this.ended = false;
    this.paused = false;
    this.source = null;
    this.port.onmessage = (event) => {
      const data = event.data;
      if (data.source) {
        // A new stream (a start or a seek): what is queued is dropped.
        this.source = data.source;
        this.queue = [];
        this.offset = 0;
        this.queued = 0;
        this.asked = 0;
        this.ended = false;
        this.played = data.startFrame || 0;
        this.source.onmessage = (e) => this.take(e.data);
        this.askMore();
      }
      if ('paused' in data) this.paused = data.paused;
    };
  }

  take(data) {
    if (data.frames) {
      this.queue.push(data.frames);
      this.queued += data.frames.length / 2;
      this.asked -= data.frames.length / 2;
    }
    if (data.end) {
      this.ended = true;
      this.asked = 0;
    }
  }

  askMore() {
    if (!this.source || this.ended) return;
    const want = Math.round(AHEAD * sampleRate) - this.queued - this.asked;
    if (want >= ASK * sampleRate) {
      this.asked += want;
      this.source.postMessage({ want });
    }
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    if (this.paused || !this.source) return true;
    let i = 0;
    while (i < left.length && this.queue.length) {
      const head = this.queue[0];
      while (i < left.length && this.offset < head.length) {
        left[i] = head[this.offset];
        right[i] = head[this.offset + 1];
        this.offset += 2;
        ++i;
      }
      if (this.offset >= head.length) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    this.queued -= i;
    this.played += i;
    if (this.played % 4096 < left.length) this.port.postMessage({ played: this.played });
    if (this.ended && !this.queue.length) {
      this.port.postMessage({ played: this.played, ended: true });
      this.source = null;
    } else {
      this.askMore();
    }
    return true;
  }
}

registerProcessor('scorevue-queue', QueuePlayer);
