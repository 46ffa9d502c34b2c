// The sound card's output in the browser: plays the mix the page sends (mono blocks at the
// context's rate) from a queue, and reports how loud what it played was, block by block.
const kMaxQueued_s = 0.25;  // more than this behind and the oldest samples go
const kLevelBlock_s = 0.1;

class VeloxOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];       // Float32Arrays
    this.offset = 0;       // into queue[0]
    this.queued = 0;
    this.sumSquares = 0;
    this.peak = 0;
    this.levelFrames = 0;
    this.underruns = 0;
    this.port.onmessage = (event) => {
      this.queue.push(event.data);
      this.queued += event.data.length;
      const max = Math.round(kMaxQueued_s * sampleRate);
      while (this.queued - this.offset > max && this.queue.length > 1) {
        this.queued -= this.queue[0].length;
        this.queue.shift();
        this.offset = 0;
      }
    };
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const first = out[0];
    let i = 0;
    while (i < first.length && this.queue.length) {
      const block = this.queue[0];
      const n = Math.min(first.length - i, block.length - this.offset);
      first.set(block.subarray(this.offset, this.offset + n), i);
      i += n;
      this.offset += n;
      if (this.offset === block.length) {
        this.queue.shift();
        this.queued -= block.length;
        this.offset = 0;
      }
    }
    if (i < first.length) {
      first.fill(0, i);
      if (this.queued === 0 && i > 0) this.underruns++;
    }
    for (let c = 1; c < out.length; c++) out[c].set(first);
    for (let k = 0; k < first.length; k++) {
      const v = first[k];
      this.sumSquares += v * v;
      if (Math.abs(v) > this.peak) this.peak = Math.abs(v);
    }
    this.levelFrames += first.length;
    if (this.levelFrames >= kLevelBlock_s * sampleRate) {
      this.port.postMessage({
        rms: Math.sqrt(this.sumSquares / this.levelFrames),
        peak: this.peak,
        underruns: this.underruns,
      });
      this.sumSquares = 0;
      this.peak = 0;
      this.levelFrames = 0;
    }
    return true;
  }
}

registerProcessor('velox-output', VeloxOutput);
