// The page: files in, the tree of their scores, the selected score's views,
// the player and the downloads. All work is the worker's.
const worker = new Worker('worker.js', { type: 'module' });
const pending = new Map();
let nextCall = 1;

function call(name, args = {}, { transfer = [], progress } = {}) {
  const id = nextCall++;
  return new Promise((resolve, reject) => {
    pending.set(id, { resolve, reject, progress });
    worker.postMessage({ id, call: name, args }, transfer);
  });
}

worker.onmessage = (event) => {
  const { id, result, error, progress } = event.data;
  const waiting = pending.get(id);
  if (!waiting) return;
  if (progress !== undefined) {
    if (waiting.progress) waiting.progress(progress);
    return;
  }
  pending.delete(id);
  if (error !== undefined) waiting.reject(new Error(error));
  else waiting.resolve(result);
};

const $ = (selector) => document.querySelector(selector);
const state = { files: [], selected: null, zoom: 1, player: null, banks: [], listingAsked: 0 };

function say(message) {
  $('#messages').textContent = message;
}

// ---- Opening files ----

const BANK_NAME = /^(genmidi(\.lmp)?|.*\.op2)$/i;

async function openFiles(list) {
  for (const file of list) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (/\.(sf2|sf3)$/i.test(file.name)) {
      await addSoundFont(file.name, bytes);
      continue;
    }
    if (BANK_NAME.test(file.name) || isOp2(bytes)) {
      addBank(file.name, bytes);
      continue;
    }
    const opened = await call('open', { name: file.name, bytes: bytes.buffer }, { transfer: [bytes.buffer] });
    if (opened.error) {
      say(`${file.name}: ${opened.error}`);
      continue;
    }
    state.files.push(opened);
    drawTree();
    if (!state.selected && opened.scores.length) select(opened, opened.scores[0]);
  }
}

function isOp2(bytes) {
  return new TextDecoder('latin1').decode(bytes.subarray(0, 8)) === '#OPL_II#';
}

function addBank(name, bytes) {
  state.banks.push({ name, bytes });
  const option = document.createElement('option');
  option.value = `bank:${state.banks.length - 1}`;
  option.textContent = `${name} (dropped)`;
  $('#bank').append(option);
  $('#bank').value = option.value;
  say(`${name}: instrument bank added and chosen.`);
}

// A dropped SoundFont becomes the page's (the last one dropped) and is
// offered as the player's synth, chosen at once.
async function addSoundFont(name, bytes) {
  try {
    await call('soundfont', { bytes: bytes.buffer }, { transfer: [bytes.buffer] });
  } catch (e) {
    say(`${name}: ${e.message}`);
    return;
  }
  const option = $('#synth option[value="soundfont"]');
  option.disabled = false;
  option.textContent = `SoundFont: ${name}`;
  $('#synth').value = 'soundfont';
  $('#synth').dispatchEvent(new Event('change'));
  say(`${name}: SoundFont added and chosen; scores play through it as MIDI.`);
}

function bankChoice() {
  const value = $('#bank').value;
  if (value.startsWith('bank:')) return state.banks[Number(value.slice(5))].bytes;
  return value;
}

// ---- The tree ----

function counts(summary) {
  const m = /^(\d+) errors?, (\d+) warnings?/.exec(summary);
  return m ? { errors: Number(m[1]), warnings: Number(m[2]) } : null;
}

function lengthOf(summary) {
  const m = /(\d+:\d\d\.\d+) at \d+ Hz/.exec(summary);
  return m ? m[1] : '';
}

function drawTree() {
  const tree = $('#tree');
  tree.replaceChildren();
  for (const file of state.files) {
    const item = document.createElement('li');
    item.setAttribute('role', 'treeitem');
    item.setAttribute('aria-expanded', 'true');
    const title = document.createElement('span');
    title.className = 'file';
    title.textContent = file.name;
    item.append(title);
    if (file.notes) {
      const notes = document.createElement('small');
      notes.textContent = file.notes;
      item.append(notes);
    }
    const group = document.createElement('ul');
    group.setAttribute('role', 'group');
    for (const score of file.scores) {
      const li = document.createElement('li');
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.score = score.name;
      button.setAttribute('role', 'treeitem');
      const c = counts(score.summary);
      button.className = c && c.errors ? 'bad' : c && c.warnings ? 'warn' : 'good';
      const name = document.createElement('span');
      name.textContent = score.name;
      const about = document.createElement('small');
      about.textContent = score.error
        ? score.error
        : `${lengthOf(score.summary)} · ${c ? `${c.errors} errors, ${c.warnings} warnings` : score.summary}`;
      button.append(name, about);
      button.title = score.summary;
      button.addEventListener('click', () => select(file, score));
      if (state.selected && state.selected.score === score) button.setAttribute('aria-current', 'true');
      li.append(button);
      group.append(li);
    }
    item.append(group);
    tree.append(item);
  }
}

// ---- The views ----

function switches() {
  const parts = [];
  for (const box of document.querySelectorAll('[data-switch]')) if (box.checked) parts.push(box.dataset.switch);
  for (const [field, letter] of [['#channels', 'C'], ['#types', 'E']]) {
    for (const n of $(field).value.split(/[\s,]+/).filter(Boolean)) if (/^\d+$/.test(n)) parts.push(`/${letter}${n}`);
  }
  return parts.join(' ');
}

// Shows a score's views. Until all of them are this score's, the score's
// section is marked busy and shows nothing of the score chosen before.
async function select(file, score) {
  stop();
  const chosen = { file, score };
  state.selected = chosen;
  $('#score-title').textContent = `${file.name}:${score.name}`;
  const section = $('#score');
  section.setAttribute('aria-busy', 'true');
  $('[data-view="listing"]').replaceChildren();
  $('[data-view="checks"]').replaceChildren();
  $('[data-view="roll"]').replaceChildren();
  lengthMs = 0;
  showPosition(0);
  drawTree();
  await Promise.all([showListing(), showChecks(), showRoll(), showLength()]);
  if (state.selected === chosen) section.setAttribute('aria-busy', 'false');
}

async function showListing() {
  const { file, score } = state.selected;
  const pre = $('[data-view="listing"]');
  const asked = ++state.listingAsked;
  try {
    const { text } = await call('listing', { id: file.id, index: score.index, switches: switches() });
    // A later choice of score or switches has its own listing coming.
    if (asked !== state.listingAsked) return;
    pre.replaceChildren(document.createTextNode(text));
  } catch (e) {
    if (asked !== state.listingAsked) return;
    pre.replaceChildren(document.createTextNode(''));
    say(`${score.name}: ${e.message}`);
  }
}

async function showChecks() {
  const chosen = state.selected;
  const { file, score } = chosen;
  const list = $('[data-view="checks"]');
  list.replaceChildren();
  let result;
  try {
    result = await call('checks', { id: file.id, index: score.index });
  } catch (e) {
    if (state.selected === chosen) say(`${score.name}: ${e.message}`);
    return;
  }
  if (state.selected !== chosen) return;
  for (const f of result.findings) {
    const li = document.createElement('li');
    li.dataset.check = f.check;
    li.className = f.severity;
    if (f.offset >= 0) li.dataset.offset = String(f.offset);
    const button = document.createElement('button');
    button.type = 'button';
    const where = f.offset >= 0 ? `at ${f.offset.toString(16).toUpperCase().padStart(6, '0')}` : f.time ? `at ${f.time}` : '';
    button.textContent = `${f.severity}: ${f.check} ${where} — ${f.message}${f.count > 1 ? ` (${f.count} times)` : ''}`;
    button.addEventListener('click', () => showEvent(f.offset));
    li.append(button);
    list.append(li);
  }
  if (!result.findings.length) {
    const li = document.createElement('li');
    li.textContent = 'Nothing found.';
    list.append(li);
  }
}

// Shows the listing with the event at `offset` marked and in view.
function showEvent(offset) {
  if (offset < 0) return;
  openTab('listing');
  const pre = $('[data-view="listing"]');
  const text = pre.textContent;
  const key = offset.toString(16).toUpperCase().padStart(6, '0') + ':';
  const at = text.indexOf(`\n${key}`);
  if (at < 0) return;
  const end = text.indexOf('\n', at + 1);
  const range = document.createRange();
  const node = pre.firstChild;
  range.setStart(node, at + 1);
  range.setEnd(node, end < 0 ? text.length : end);
  const selection = getSelection();
  selection.removeAllRanges();
  selection.addRange(range);
  const lines = text.slice(0, at).split('\n').length;
  pre.scrollTop = Math.max(0, (lines - 5) * parseFloat(getComputedStyle(pre).lineHeight || '16'));
  pre.focus();
}

async function showRoll() {
  const chosen = state.selected;
  const { file, score } = chosen;
  const view = $('[data-view="roll"]');
  try {
    const svg = await call('roll', { id: file.id, index: score.index });
    if (state.selected !== chosen) return;
    const parsed = new DOMParser().parseFromString(svg, 'image/svg+xml').documentElement;
    view.replaceChildren(document.importNode(parsed, true));
    const line = document.createElementNS('http://www.w3.org/2000/svg', 'line');
    line.setAttribute('class', 'playhead');
    line.setAttribute('y1', '0');
    line.setAttribute('y2', parsed.getAttribute('height') || '100%');
    view.firstChild.append(line);
    zoom(1);
  } catch (e) {
    if (state.selected !== chosen) return;
    view.replaceChildren();
    say(`${score.name}: ${e.message}`);
  }
}

function zoom(factor) {
  state.zoom = Math.min(8, Math.max(0.125, state.zoom * factor));
  const svg = $('[data-view="roll"] svg');
  if (!svg) return;
  const width = Number(svg.getAttribute('width')) || svg.viewBox.baseVal.width;
  const height = Number(svg.getAttribute('height')) || svg.viewBox.baseVal.height;
  if (!svg.getAttribute('viewBox')) svg.setAttribute('viewBox', `0 0 ${width} ${height}`);
  svg.style.width = `${width * state.zoom}px`;
  svg.style.height = `${height * state.zoom}px`;
}

function openTab(name) {
  for (const tab of document.querySelectorAll('[data-tab]')) tab.setAttribute('aria-selected', String(tab.dataset.tab === name));
  for (const panel of document.querySelectorAll('[data-panel]')) panel.hidden = panel.dataset.panel !== name;
}

// ---- The player ----

let audio = null;
let node = null;
let lengthMs = 0;

function playOptions() {
  return { synth: $('#synth').value, driver: $('#driver').value, loop: $('#loop').checked };
}

function clock(ms) {
  const s = ms / 1000;
  return `${Math.floor(s / 60)}:${(s % 60).toFixed(1).padStart(4, '0')}`;
}

async function showLength() {
  const chosen = state.selected;
  const { file, score } = chosen;
  let ms;
  try {
    ms = await call('length', { id: file.id, index: score.index, options: { ...playOptions(), loop: false, bank: bankChoice() } });
  } catch {
    // Without the driver's writes, the checks' length of the score.
    const m = /^(\d+):(\d\d\.\d+)$/.exec(lengthOf(score.summary));
    ms = m ? (Number(m[1]) * 60 + Number(m[2])) * 1000 : 0;
  }
  if (state.selected !== chosen) return;
  lengthMs = ms;
  showPosition(0);
}

function showPosition(ms) {
  $('#position').textContent = `${clock(ms)} / ${clock(lengthMs)}`;
  if (lengthMs) $('#seek').value = String(Math.round((1000 * (ms % (lengthMs || 1))) / lengthMs));
  const head = $('[data-view="roll"] .playhead');
  const svg = $('[data-view="roll"] svg');
  if (head && svg && lengthMs) {
    const width = Number(svg.getAttribute('width')) || 0;
    const x = (width * (ms % lengthMs)) / lengthMs;
    head.setAttribute('x1', String(x));
    head.setAttribute('x2', String(x));
  }
}

async function ensureAudio() {
  if (audio) return;
  audio = new AudioContext();
  await audio.audioWorklet.addModule('audio-queue.js');
  node = new AudioWorkletNode(audio, 'scorevue-queue', { outputChannelCount: [2] });
  node.connect(audio.destination);
  node.port.onmessage = (event) => {
    // A report sent before a pause reached the worklet would move the
    // position of a paused player: the position holds from the pause on.
    if (!state.player || (state.player.paused && !event.data.ended)) return;
    const ms = ((event.data.played - state.player.startFrame) / audio.sampleRate) * 1000 + state.player.fromMs;
    showPosition(ms);
    state.player.at = ms;
    if (event.data.ended) stop();
  };
}

async function play(fromMs = state.player ? state.player.at : 0) {
  if (!state.selected) return;
  try {
    await startPlaying(fromMs);
  } catch (e) {
    state.player = null;
    say(`${state.selected.score.name}: ${e.message}`);
  }
}

async function startPlaying(fromMs) {
  await ensureAudio();
  await audio.resume();
  if (state.player && !state.player.paused && fromMs === undefined) return;
  await stopStream();
  const { file, score } = state.selected;
  const channel = new MessageChannel();
  const token = await call(
    'play',
    {
      port: channel.port1,
      id: file.id,
      index: score.index,
      options: { ...playOptions(), from: fromMs / 1000 },
      rate: audio.sampleRate,
      bank: bankChoice(),
    },
    { transfer: [channel.port1] },
  );
  state.player = { token, startFrame: 0, fromMs, at: fromMs, paused: false };
  node.port.postMessage({ source: channel.port2, startFrame: 0, paused: false }, [channel.port2]);
}

function pause() {
  if (!state.player || !node) return;
  state.player.paused = !state.player.paused;
  node.port.postMessage({ paused: state.player.paused });
}

async function stopStream() {
  if (state.player) await call('stop', { token: state.player.token });
}

function stop() {
  if (!state.player) return;
  const token = state.player.token;
  state.player = null;
  if (node) node.port.postMessage({ paused: true });
  call('stop', { token });
}

// ---- Downloads ----

function save(bytes, name, type = 'application/octet-stream') {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

function baseName(score) {
  return score.name.replace(/^.*[/:]/, '').replace(/\.[^.]*$/, '');
}

async function download(what) {
  if (!state.selected) return;
  const { file, score } = state.selected;
  const progress = $('#progress');
  try {
    if (what === 'archive') {
      const { bytes } = await call('replace', { id: file.id, index: score.index, with: $('#replace-with').value });
      save(bytes, file.name);
      return;
    }
    progress.hidden = what !== 'wav';
    progress.value = 0;
    const { bytes, notes } = await call(
      'download',
      { id: file.id, index: score.index, what, bank: bankChoice(), synth: $('#synth').value, driver: $('#driver').value },
      { progress: (f) => (progress.value = f) },
    );
    const ext = { midi: 'mid', mus: 'mus', mended: 'mus', wav: 'wav', vgm: 'vgm' }[what];
    save(bytes, `${baseName(score)}.${ext}`);
    if (notes) say(notes);
  } catch (e) {
    say(`${score.name}: ${e.message}`);
  } finally {
    progress.hidden = true;
  }
}

// ---- Wiring ----

$('#files').addEventListener('change', (event) => openFiles([...event.target.files]));
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  event.preventDefault();
  openFiles([...event.dataTransfer.files]);
});
for (const tab of document.querySelectorAll('[data-tab]')) tab.addEventListener('click', () => openTab(tab.dataset.tab));
for (const input of document.querySelectorAll('.switches input')) input.addEventListener('change', () => state.selected && showListing());
for (const action of ['midi', 'mus', 'mended', 'wav', 'vgm', 'archive'])
  $(`[data-action="download-${action}"]`).addEventListener('click', () => download(action));
$('[data-action="play"]').addEventListener('click', () => play(state.player ? state.player.at : 0));
$('[data-action="pause"]').addEventListener('click', pause);
$('[data-action="zoom-in"]').addEventListener('click', () => zoom(2));
$('[data-action="zoom-out"]').addEventListener('click', () => zoom(0.5));
$('#seek').addEventListener('change', (event) => lengthMs && play((Number(event.target.value) / 1000) * lengthMs));
for (const id of ['#synth', '#driver', '#bank', '#loop'])
  $(id).addEventListener('change', () => state.player && play(state.player.at));
// The driver and the FM bank are the chip's; the SoundFont synth has neither.
$('#synth').addEventListener('change', () => {
  const soundFont = $('#synth').value === 'soundfont';
  $('#driver').disabled = soundFont;
  $('#bank').disabled = soundFont;
  if (state.selected && !state.player) showLength();
});
$('#about-open').addEventListener('click', () => $('#about').showModal());
document.addEventListener('keydown', (event) => {
  if (event.key !== ' ' || event.target.closest('input[type=text], textarea, select, button')) return;
  event.preventDefault();
  if (state.player) pause();
  else play(0);
});
call('version').then((v) => ($('#version').textContent = v), (e) => say(`The page could not start: ${e.message}`));

// The test hook: the page's own audio path, offline.
window.scorevue = {
  async render(name, { synth = 'opl3', seconds = 10 } = {}) {
    for (const file of state.files) {
      const score = file.scores.find((s) => s.name === name);
      if (score) return call('render', { id: file.id, index: score.index, options: { synth, seconds, rate: 44100, bank: bankChoice() } });
    }
    throw new Error(`no score ${name}`);
  },
};
