// ombrel-page.js: starts the program in the page. Before anything is asked of the user it
// finds what the browser can run (WebAssembly, its SIMD, shared memory) and picks the build:
// the threaded one where the page is cross-origin isolated, the single-thread one otherwise,
// the reference loops' build where SIMD is missing. It then fetches everything that build
// needs and compiles it, within a time limit, so that whatever cannot be had is said on the
// start screen in plain words before Start is offered, never after the page went full
// screen. Start sizes the canvas to the screen (or to ?size=WxH) after checking that the
// browser's canvas holds that size, and runs a new instance of the program from what was
// fetched, which decides everything else; this only carries pixels and messages, and says in
// one line what stops or pauses it. Its "Save picture" button (and F12 or PrintScreen, where
// the browser leaves them to the page) downloads the frame on screen as a PNG; "Record video"
// captures the canvas as WebM through the browser's own MediaRecorder until pressed again.
'use strict';
(function () {
  const params = new URLSearchParams(location.search);
  const Element = (id) => document.getElementById(id);
  const canvas = Element('screen');
  const line = Element('line');
  const startScreen = Element('start');
  const status = Element('status');
  const keptTimes = 600;
  // The programs' thread limit (maxThreadCount in app/session/arguments.h, which the program
  // here checks too): written here as well so that a bad ?threads is refused before anything
  // is fetched. If this is changed, that must be changed too.
  const maxThreads = 1024;
  // The program's own font limits: the strip's header and its largest strip in words.
  const bmpHeaderBytes = 54;
  const maxStripWords = 64 * 1024 * 1024 / 4 - 1;
  const maxFontTextBytes = 4096;
  const fontMissing = 'No usable font (text1.txt and text1.bmp) beside the page: the frame-rate figure is off.';
  const fontUnusable = (name, why) => `No usable font: ${name} is not a usable font file (${why}), so the frame-rate figure is off.`;
  const noSimd = 'This browser\'s WebAssembly has no SIMD instructions: Ombrel runs its reference loops '
    + 'instead, the same pictures more slowly.';
  // The smallest module with a SIMD instruction: one function returning v128.const 0.
  const simdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0,
    10, 22, 1, 20, 0, 253, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11]);
  const builds = {
    threads: { script: 'ombrel-threads.js', wasm: 'ombrel-threads.wasm', worker: 'ombrel-threads.worker.js',
      name: 'threaded build' },
    single: { script: 'ombrel.js', wasm: 'ombrel.wasm', name: 'single-thread build' },
    nosimd: { script: 'ombrel-nosimd.js', wasm: 'ombrel-nosimd.wasm', name: 'reference-loop build (no SIMD)' },
  };

  window.ombrelFrames = 0;
  window.ombrelStats = { build: null, state: 'waiting', threads: 0, lanes: 0, frameMs: [], convertMs: [], showMs: [],
    frameStarts: [], frameEnds: [] };
  const stats = window.ombrelStats;

  const notes = [];  // what the start screen says about this browser and this server
  let startNotes = [];  // what start found missing or refused, said for a while after it
  const startNotesMs = 10000;
  let startedAt = 0;
  let lockWanted = false;  // the user's start asked for the pointer lock
  let lockHad = false;  // and it was granted at some time since
  let lastPointer = null;
  let program = null;
  let recorder = null;  // the canvas's MediaRecorder while Record video runs

  const touchScreen = navigator.maxTouchPoints > 0;
  document.documentElement.classList.add(touchScreen ? 'touch' : 'mouse');

  // What cannot be had is said on the start screen, with no Start to press: full screen and
  // the pointer are given back if a running program failed.
  function Stop(message) {
    stats.state = 'failed';
    if (recorder) recorder.stop();
    if (document.pointerLockElement) document.exitPointerLock();
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    for (const id of ['start-button', 'fullscreen-button', 'go-on-button', 'stop-button', 'pixels', 'size-line'])
      Element(id).hidden = true;
    status.hidden = true;
    Element('share').hidden = true;
    Element('dock-buttons').hidden = true;
    Element('tagline').after(line);
    line.textContent = message;
    startScreen.hidden = false;
  }

  function ParseSize(text) {
    const match = /^([1-9][0-9]{0,4})x([1-9][0-9]{0,4})$/.exec(text);
    return match ? { width: Number(match[1]), height: Number(match[2]) } : null;
  }

  function Keep(list, value) {
    list.push(value);
    if (list.length > keptTimes) list.shift();
  }

  function WasmSupport() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.validate !== 'function') return 'none';
    try {
      return WebAssembly.validate(simdProbe) ? 'simd' : 'nosimd';
    } catch (error) {
      return 'nosimd';
    }
  }

  // A problem the page can name; its message is the whole line the user reads.
  class Unavailable extends Error {}

  // A download that receives nothing for this long has stalled.
  const stallMs = Number(params.get('stall')) > 0 ? Number(params.get('stall')) : 20000;
  const javaScriptType = /^(text|application)\/(javascript|ecmascript|x-javascript)\b/i;

  let bytesFetched = 0;
  function SayLoading(name) {
    line.textContent = `Loading ${name}… (${Math.round(bytesFetched / 1024)} kB so far)`;
  }

  // The whole file, or null when the server has none. At most limit bytes are ever held: a
  // longer file gives tooLong. A connection that fails, an answer other than 200 or 404, or
  // a stall is an Unavailable naming the file. javaScript asks that the server call it
  // JavaScript, since browsers refuse a worker script sent as anything else.
  async function Download(name, { limit = Infinity, javaScript = false, optional = false } = {}) {
    const abort = new AbortController();
    let timer = null;
    const Arm = () => {
      clearTimeout(timer);
      timer = setTimeout(() => abort.abort(), stallMs);
    };
    Arm();
    const stalled = () => new Unavailable(`Ombrel cannot start: the download of ${name} stalled (nothing came for `
      + `${Math.round(stallMs / 1000)} s). Reload the page to try again.`);
    try {
      let response;
      try {
        response = await fetch(name, { signal: abort.signal });
      } catch (error) {
        if (abort.signal.aborted) throw stalled();
        throw new Unavailable(`Ombrel cannot start: the server did not send ${name} (the connection failed). `
          + 'Reload the page to try again.');
      }
      if (response.status === 404 || response.status === 410) {
        response.body?.cancel().catch(() => {});
        if (optional) return null;
        throw new Unavailable(`Ombrel cannot start: the server has no ${name} (it answered ${response.status}). `
          + 'Every file of the package must sit beside index.html.');
      }
      if (!response.ok) {
        response.body?.cancel().catch(() => {});
        throw new Unavailable(`Ombrel cannot start: the server refused ${name} (it answered ${response.status}).`);
      }
      const type = response.headers.get('Content-Type') || 'no type';
      if (javaScript && !javaScriptType.test(type)) {
        response.body?.cancel().catch(() => {});
        throw new Unavailable(`Ombrel cannot start: the server sends ${name} as ${type.split(';')[0]}, not as `
          + 'JavaScript, and the browser will not run it. Serve .js files as text/javascript (python3 serve.py '
          + 'in the package\'s folder does).');
      }
      if (Number(response.headers.get('Content-Length')) > limit) {
        response.body.cancel().catch(() => {});
        return { tooLong: true };
      }
      const reader = response.body.getReader();
      const chunks = [];
      let total = 0;
      for (;;) {
        let piece;
        try {
          piece = await reader.read();
        } catch (error) {
          if (abort.signal.aborted) throw stalled();
          throw new Unavailable(`Ombrel cannot start: the download of ${name} broke off. Reload the page to try again.`);
        }
        Arm();
        if (piece.done) break;
        total += piece.value.length;
        bytesFetched += piece.value.length;
        if (total > limit) {
          reader.cancel().catch(() => {});
          return { tooLong: true };
        }
        chunks.push(piece.value);
        SayLoading(name);
      }
      const bytes = new Uint8Array(total);
      let at = 0;
      for (const chunk of chunks) {
        bytes.set(chunk, at);
        at += chunk.length;
      }
      return { bytes, type };
    } finally {
      clearTimeout(timer);
    }
  }

  // Whether the page may run workers and scripts made from its own bytes; a strict
  // Content-Security-Policy can forbid it, and then the workers fetch the files by name.
  function BlobWorkersAllowed() {
    return new Promise((resolve) => {
      let worker = null;
      const urls = [];
      const Done = (allowed) => {
        if (worker) worker.terminate();
        worker = null;
        for (const url of urls) URL.revokeObjectURL(url);
        resolve(allowed);
      };
      try {
        const Url = (text) => {
          urls.push(URL.createObjectURL(new Blob([text], { type: 'text/javascript' })));
          return urls[urls.length - 1];
        };
        const imported = Url('self.ombrelImported = 1;');
        worker = new Worker(Url('onmessage = (e) => { importScripts(e.data); postMessage(self.ombrelImported); };'));
        worker.onmessage = (event) => Done(event.data === 1);
        worker.onerror = () => Done(false);
        worker.postMessage(imported);
        setTimeout(() => Done(false), 3000);
      } catch (error) {
        Done(false);
      }
    });
  }

  // The page's own Content-Security-Policy, when the server sends one, to tell a refused
  // compile from a broken file.
  async function PagePolicy() {
    try {
      const response = await fetch(location.href, { method: 'HEAD' });
      return response.headers.get('Content-Security-Policy');
    } catch (error) {
      return null;
    }
  }

  async function Compile(name, bytes) {
    try {
      return await WebAssembly.compile(bytes);
    } catch (error) {
      const policy = await PagePolicy();
      if (policy !== null || /Content.Security|CSP|unsafe-eval|wasm-eval/i.test(String(error)))
        throw new Unavailable('Ombrel cannot start: the server forbids WebAssembly on this page (its '
          + 'Content-Security-Policy lacks \'wasm-unsafe-eval\'), and Ombrel is WebAssembly.');
      throw new Unavailable(`Ombrel cannot start: this browser could not compile ${name} (${error.message || error}).`);
    }
  }

  function LoadScript(name) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = name;
      script.onload = resolve;
      script.onerror = () => reject(new Unavailable(`Ombrel cannot start: the browser would not run ${name}.`));
      document.body.appendChild(script);
    });
  }

  // The bitmap's length as the program reads it (its header, then glyphs * height rows of
  // width pixels of three bytes, each row padded to four bytes), from text1.txt's four counts;
  // null for counts the program refuses.
  function StripFileBytes(text) {
    const match = /^\s*\+?([0-9]{1,10})\s+\+?([0-9]{1,10})\s+\+?([0-9]{1,10})\s+\+?[0-9]/.exec(text);
    if (!match) return null;
    const [glyphs, height, width] = match.slice(1, 4).map(Number);
    const rows = glyphs * height;
    if (rows < 1 || width < 1 || rows > maxStripWords || rows * width > maxStripWords) return null;
    return bmpHeaderBytes + rows * (width * 3 + width % 4);
  }

  // Both font files, or neither, with a note when they are not a font of ours: a bitmap
  // shorter or longer than its strip, or one that is no bitmap at all.
  async function FetchFont() {
    const text = await Download('text1.txt', { limit: maxFontTextBytes, optional: true });
    if (text === null) return { files: [], note: fontMissing };
    const stripBytes = text.bytes && StripFileBytes(new TextDecoder().decode(text.bytes));
    if (!stripBytes) return { files: [], note: fontUnusable('text1.txt', 'its four counts are not a strip\'s') };
    const bitmap = await Download('text1.bmp', { limit: stripBytes, optional: true });
    if (bitmap === null) return { files: [], note: fontMissing };
    if (bitmap.tooLong) return { files: [], note: fontUnusable('text1.bmp', 'it is longer than text1.txt says') };
    if (bitmap.bytes.length < stripBytes)
      return { files: [], note: fontUnusable('text1.bmp', `it has ${bitmap.bytes.length} bytes, and text1.txt's strip needs ${stripBytes}`) };
    if (bitmap.bytes[0] !== 0x42 || bitmap.bytes[1] !== 0x4d)
      return { files: [], note: fontUnusable('text1.bmp', 'it does not begin as a bitmap does') };
    return { files: [{ name: 'text1.txt', bytes: text.bytes }, { name: 'text1.bmp', bytes: bitmap.bytes }], note: null };
  }

  // Past its limits a browser's canvas keeps its size but draws nothing, so one of the size
  // is made, its far corner drawn and read back, and it is let go at once.
  function CanvasHolds(width, height) {
    const probe = document.createElement('canvas');
    probe.width = width;
    probe.height = height;
    let holds = false;
    try {
      const context = probe.getContext('2d');
      if (context) {
        context.fillStyle = '#fff';
        context.fillRect(width - 1, height - 1, 1, 1);
        holds = context.getImageData(width - 1, height - 1, 1, 1).data[3] === 255;
      }
    } catch (error) { /* too large to make at all */ }
    probe.width = 0;
    probe.height = 0;
    return holds;
  }

  function CannotHold(size) {
    return `Ombrel cannot start: this browser's canvas cannot hold ${size.width}x${size.height} pixels.`;
  }

  function PixelScale() {
    const css = document.querySelector('input[name="pixels"]:checked').value === 'css';
    return css ? 1 : window.devicePixelRatio;
  }

  // Device pixels, what the screen shows, unless the start screen's lighter choice is taken.
  function ScreenSize() {
    const scale = PixelScale();
    return { width: Math.round(window.innerWidth * scale), height: Math.round(window.innerHeight * scale) };
  }

  const fullScreenPossible = (fixedSize) => !fixedSize && document.fullscreenEnabled !== false
    && typeof document.documentElement.requestFullscreen === 'function';

  // What Start will draw: the whole screen where it can go full screen, else the window.
  function PlannedSize(fixedSize, scale = PixelScale()) {
    if (fixedSize) return fixedSize;
    const [w, h] = fullScreenPossible(fixedSize) ? [screen.width, screen.height] : [window.innerWidth, window.innerHeight];
    return { width: Math.round(w * scale), height: Math.round(h * scale) };
  }

  // Entering full screen and taking the lock can make up pointer movement (Firefox reports
  // the hidden toolbar's height as a move under the new lock); moves until these changes have
  // settled are not the user's.
  const settleMs = 250;
  let settleUntil = 0;
  const Unsettle = () => { settleUntil = performance.now() + settleMs; };
  for (const type of ['fullscreenchange', 'pointerlockchange']) document.addEventListener(type, Unsettle, true);
  window.addEventListener('resize', Unsettle, true);

  // Full screen only when the canvas is the whole window; the pointer lock in either case,
  // but not on a touch screen, which has no pointer to lock. Both need a click, and the page
  // works without them, saying so. The lock is asked for first: entering full screen can use
  // up the click's permission.
  function AskForScreen(fixedSize) {
    let lock = Promise.resolve();
    if (!touchScreen && document.pointerLockElement !== canvas && canvas.requestPointerLock) {
      lock = new Promise((resolve) => {
        const done = () => {
          document.removeEventListener('pointerlockchange', done);
          document.removeEventListener('pointerlockerror', done);
          resolve();
        };
        document.addEventListener('pointerlockchange', done);
        document.addEventListener('pointerlockerror', done);
        setTimeout(done, 1000);
        try {
          const asked = canvas.requestPointerLock();
          if (asked && asked.catch) asked.catch(done);
        } catch (error) { done(); }
      });
    }
    let screenAsked = Promise.resolve();
    if (fullScreenPossible(fixedSize) && !document.fullscreenElement)
      screenAsked = document.documentElement.requestFullscreen().catch(() => {});
    return Promise.all([lock, screenAsked]);
  }

  function RunningLine() {
    const said = performance.now() - startedAt < startNotesMs ? [...startNotes] : [];
    if (lockWanted && !touchScreen && document.pointerLockElement !== canvas) {
      said.push(lockHad ? 'The pointer is not locked: a click locks it. Escape now stops Ombrel.'
        : 'The pointer lock was refused: the view follows the pointer across the page.');
    }
    return said.join(' ');
  }

  function SayRunning() {
    if (stats.state === 'running') line.textContent = RunningLine();
  }

  // The smallest step the page clock takes here: a browser that coarsens it (Firefox to
  // whole milliseconds where the page is not isolated) cannot time a frame more finely.
  function ClockStepMs() {
    let step = Infinity;
    let last = performance.now();
    const end = last + 10;
    for (let now = last; now < end; now = performance.now()) {
      if (now !== last) {
        step = Math.min(step, now - last);
        last = now;
      }
    }
    return step;
  }
  const clockStep = ClockStepMs();
  const frameDigits = clockStep >= 0.5 ? 0 : clockStep >= 0.05 ? 1 : 2;
  const clockWords = frameDigits === 0 ? ` · clock in ${Math.round(clockStep)} ms steps` : '';

  let statusShownAt = 0;
  function ShowStatus() {
    const now = performance.now();
    if (status.hidden || now - statusShownAt < 250) return;
    statusShownAt = now;
    const recent = stats.frameMs.slice(-15).sort((a, b) => a - b);
    const frame = recent.length ? recent[recent.length >> 1].toFixed(frameDigits) + ' ms' : '-';
    const lanes = stats.lanes ? `${stats.lanes} SIMD lanes` : 'reference loops';
    Element('status-text').textContent = `${builds[stats.build].name} · ${stats.threads} `
      + `thread${stats.threads === 1 ? '' : 's'} · ${lanes}${clockWords} · frame ${frame}`;
  }

  function Settings(size, prepared) {
    const threadCount = params.get('threads');
    let image = null;
    const context = canvas.getContext('2d', { alpha: false });
    return {
      canvas,
      arguments: threadCount === null ? [] : ['--threads', threadCount],
      ombrelPointer: lastPointer,
      preRun: [(module) => {
        for (const font of prepared.fonts) module.FS.writeFile(font.name, font.bytes);
      }],
      // The module compiled before Start; the threaded build hands it to its workers too.
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(prepared.module, imports).then((instance) => receive(instance, prepared.module),
          (error) => Stop(`Ombrel cannot start: the browser could not run it (${error}).`));
        return {};
      },
      // The workers take the scripts the page already fetched, where the page may make
      // scripts of its own bytes, and fetch them by name (from the cache) where not.
      locateFile(name, directory) { return prepared.urls[name] || directory + name; },
      mainScriptUrlOrBlob: prepared.scriptBlob || undefined,
      // The pixels are already R, G, B, 255, so no per-pixel work is done here. ImageData
      // wraps the program's memory where it can; shared memory it cannot, and the threaded
      // build's frame is copied out in one piece.
      ombrelShowFrame(heap, pointer, width, height, convertMs) {
        const start = performance.now();
        const bytes = width * height * 4;
        if (typeof SharedArrayBuffer !== 'undefined' && heap.buffer instanceof SharedArrayBuffer) {
          if (image === null) image = context.createImageData(width, height);
          image.data.set(heap.subarray(pointer, pointer + bytes));
          context.putImageData(image, 0, 0);
        } else {
          context.putImageData(new ImageData(new Uint8ClampedArray(heap.buffer, pointer, bytes), width, height), 0, 0);
        }
        Keep(stats.convertMs, convertMs);
        Keep(stats.showMs, performance.now() - start);
        window.ombrelFrames++;
      },
      ombrelFrameDone(frameMs, startMs, endMs) {
        Keep(stats.frameMs, frameMs);
        Keep(stats.frameStarts, startMs);
        Keep(stats.frameEnds, endMs);
        ShowStatus();
      },
      ombrelShowBuild(threads, lanes) {
        stats.threads = threads;
        stats.lanes = lanes;
      },
      ombrelSettling() { return performance.now() < settleUntil; },
      // The program hides the cursor while it runs; unlocked, the pointer still drives the
      // view, so it stays in sight (and under the lock the browser hides it anyway).
      ombrelShowCursor(show) {
        if (show && document.pointerLockElement) document.exitPointerLock();
      },
      ombrelShowState(active, ended) {
        stats.state = ended ? 'stopped' : active ? 'running' : 'paused';
        if (ended) {
          menuWish = null;
          if (document.pointerLockElement) document.exitPointerLock();
          status.hidden = true;
          line.textContent = 'Ombrel has stopped. Start it again below.';
          ShowStartScreen('stopped');
        } else {
          // The menu's wish is carried out as the program takes each Escape: a paused session
          // goes on, and a session going on is stopped by the next.
          if (menuWish && !active) PressEscape();
          if (menuWish === 'stop' && active) PressEscape();
          if (menuWish === 'go on' && active) menuWish = null;
          if (active && menuShown && !menuWish) HideStartScreen();
          line.textContent = active ? RunningLine() : touchScreen
            ? 'Paused. Tap the picture to go on.'
            : 'Paused. Click to go on (coming back to this tab needs a click too); Escape goes on without the '
              + 'pointer lock.';
        }
      },
      ombrelFail(message) { Stop('Ombrel cannot start: ' + message); },
      onAbort(what) { Stop('Ombrel cannot start: the browser could not run it (' + what + ').'); },
    };
  }

  async function Start(fixedSize, prepared) {
    HideStartScreen();
    line.textContent = 'Starting…';
    stats.state = 'loading';
    const size = fixedSize || ScreenSize();
    if (!CanvasHolds(size.width, size.height)) {
      Stop(CannotHold(size));
      return;
    }
    canvas.width = size.width;
    canvas.height = size.height;
    if (fixedSize) {
      // One canvas pixel per CSS pixel at the page's top-left.
      canvas.style.width = size.width + 'px';
      canvas.style.height = size.height + 'px';
    }
    startNotes = [];
    lockHad = document.pointerLockElement === canvas;
    if (fullScreenPossible(fixedSize) && lockWanted && !document.fullscreenElement) startNotes.push('Full screen was refused.');
    if (prepared.fontNote) startNotes.push(prepared.fontNote);
    if (stats.build === 'nosimd') startNotes.push(noSimd);
    startedAt = performance.now();
    setTimeout(SayRunning, startNotesMs);
    status.hidden = !Element('show-status').checked;
    Element('share').hidden = false;
    Element('dock-buttons').hidden = !touchScreen;
    // A stopped program has let go of the page's events; its workers go with it.
    if (program && program.PThread) program.PThread.terminateAllThreads();
    program = null;
    try {
      program = await window.OmbrelProgram(Settings(size, prepared));
    } catch (error) {
      Stop('Ombrel cannot start: the browser could not run it (' + error + ').');
    }
  }

  // The start screen, first as the page opens (Start), after a stop (Start again), or as
  // the menu of a paused session (Go on, Stop).
  let menuShown = false;
  let menuWish = null;  // 'go on' or 'stop', asked for on the menu and not yet done
  function ShowStartScreen(mode) {
    menuShown = mode === 'menu';
    Element('start-button').textContent = mode === 'stopped' ? 'Start again' : 'Start';
    Element('start-button').hidden = menuShown;
    Element('go-on-button').hidden = !menuShown;
    Element('stop-button').hidden = !menuShown;
    Element('pixels-choice').disabled = menuShown;
    Element('tagline').after(line);
    if (recorder) recorder.stop();
    Element('share').hidden = true;
    Element('dock-buttons').hidden = true;
    startScreen.hidden = false;
  }

  function HideStartScreen() {
    menuShown = false;
    startScreen.hidden = true;
    Element('dock').appendChild(line);
    if (['running', 'paused'].includes(stats.state)) Element('dock-buttons').hidden = !touchScreen;
  }

  // The program takes an Escape press as a key of its own, as from the keyboard.
  function PressEscape() {
    for (const type of ['keydown', 'keyup'])
      window.dispatchEvent(new KeyboardEvent(type, { key: 'Escape', code: 'Escape', keyCode: 27, bubbles: true }));
  }

  document.addEventListener('contextmenu', (event) => event.preventDefault());
  // Where the pointer is before the program starts, so its first move after the start counts.
  for (const type of ['mousemove', 'mousedown']) {
    document.addEventListener(type, (event) => { lastPointer = { x: event.clientX, y: event.clientY }; }, true);
  }
  // Presses on the page's own controls are the page's: the program never sees them.
  const pageControls = '#start, #status, #share, #dock';
  window.addEventListener('mousedown', (event) => {
    if (event.target.closest && event.target.closest(pageControls)) event.stopPropagation();
  }, true);
  Element('status-hide').addEventListener('click', () => { status.hidden = true; });

  // Everything the build needs, fetched and compiled; an Unavailable says what is missing.
  async function Fetch(build) {
    const { script, wasm, worker } = builds[build];
    const prepared = { urls: {}, scriptBlob: null };
    const scriptFile = await Download(script, { javaScript: true });
    const workerFile = worker ? await Download(worker, { javaScript: true }) : null;
    const wasmFile = await Download(wasm);
    const font = await FetchFont();
    prepared.fonts = font.files;
    prepared.fontNote = font.note;
    line.textContent = `Compiling ${wasm}…`;
    prepared.module = await Compile(wasm, wasmFile.bytes);
    if (worker && await BlobWorkersAllowed()) {
      prepared.scriptBlob = new Blob([scriptFile.bytes], { type: 'text/javascript' });
      prepared.urls[worker] = URL.createObjectURL(new Blob([workerFile.bytes], { type: 'text/javascript' }));
    }
    await LoadScript(script);
    if (typeof window.OmbrelProgram !== 'function')
      throw new Unavailable(`Ombrel cannot start: ${script} is not the program it should be.`);
    return prepared;
  }

  // ombrel-YYYYMMDD-HHMMSS.EXTENSION at the local time, as the desktop program names its own.
  function MomentName(extension) {
    const now = new Date();
    const two = (n) => String(n).padStart(2, '0');
    return `ombrel-${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}-`
      + `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}.${extension}`;
  }

  function SaveFile(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  // The canvas holds the frame's R, G, B bytes with an opaque alpha, so its PNG is the frame
  // on screen, bit for bit. Taken at once, before the next frame is shown.
  function SavePicture() {
    if (!['running', 'paused'].includes(stats.state)) return;
    const name = MomentName('png');
    canvas.toBlob((blob) => {
      if (blob) SaveFile(blob, name);
      else line.textContent = 'No picture: this browser could not make a PNG of the canvas.';
    }, 'image/png');
  }

  function RecordVideo() {
    const button = Element('record-video');
    if (recorder) {
      recorder.stop();
      return;
    }
    const type = ['video/webm;codecs=vp9', 'video/webm;codecs=vp8', 'video/webm']
      .find((t) => window.MediaRecorder && MediaRecorder.isTypeSupported(t));
    if (!type || !canvas.captureStream) {
      line.textContent = 'No video: this browser cannot record a canvas as WebM.';
      return;
    }
    const chunks = [];
    const name = MomentName('webm');
    recorder = new MediaRecorder(canvas.captureStream(), { mimeType: type });
    recorder.ondataavailable = (event) => { if (event.data.size) chunks.push(event.data); };
    recorder.onstop = () => {
      recorder = null;
      button.textContent = 'Record video';
      if (chunks.length) SaveFile(new Blob(chunks, { type: 'video/webm' }), name);
    };
    recorder.start(1000);
    button.textContent = 'Stop recording';
  }

  Element('save-picture').addEventListener('click', SavePicture);
  Element('record-video').addEventListener('click', RecordVideo);
  // Ahead of the program's own key handlers, which then see the key as any other.
  window.addEventListener('keydown', (event) => {
    if ((event.key === 'F12' || event.key === 'PrintScreen') && !event.repeat) {
      event.preventDefault();
      SavePicture();
    }
  }, true);


  async function Prepare() {
    if (location.protocol === 'file:') {
      return Stop('Ombrel cannot start from a file opened on disk: a browser lets such a page fetch nothing, '
        + 'and Ombrel fetches its program. Open it through a web server: in this folder run python3 serve.py '
        + 'and open the address it prints (README.txt says more).');
    }
    const sizeText = params.get('size');
    const fixedSize = sizeText === null ? null : ParseSize(sizeText);
    if (sizeText !== null && fixedSize === null)
      return Stop(`Ombrel cannot start: size "${sizeText}" is not WxH.`);
    const threadText = params.get('threads');
    if (threadText !== null && !(/^[0-9]+$/.test(threadText) && Number(threadText) >= 1 && Number(threadText) <= maxThreads))
      return Stop(`Ombrel cannot start: bad thread count '${threadText}' (want 1 to ${maxThreads}).`);
    if (fixedSize && !CanvasHolds(fixedSize.width, fixedSize.height)) return Stop(CannotHold(fixedSize));

    const support = WasmSupport();
    if (support === 'none') return Stop('Ombrel cannot run here: this browser has no WebAssembly.');
    const build = support === 'nosimd' ? 'nosimd' : window.crossOriginIsolated === true ? 'threads' : 'single';
    if (build === 'nosimd') {
      notes.push(noSimd);
    } else if (build === 'single') {
      notes.push('One thread: the page is not served cross-origin isolated, so the browser gives it no shared '
        + 'memory. A server that sends the two headers Cross-Origin-Opener-Policy: same-origin and '
        + 'Cross-Origin-Embedder-Policy: require-corp gives it every core (python3 serve.py in the package does).');
    }
    stats.build = build;
    let prepared;
    try {
      prepared = await Fetch(build);
    } catch (error) {
      if (build === 'nosimd' && error instanceof Unavailable && /has no ombrel-nosimd/.test(error.message))
        return Stop('Ombrel cannot run here: this browser\'s WebAssembly has no SIMD instructions.');
      return Stop(error instanceof Unavailable ? error.message : `Ombrel cannot start: ${error.message || error}.`);
    }
    stats.bytesFetched = bytesFetched;
    if (prepared.fontNote) notes.push(prepared.fontNote);

    for (const note of notes) {
      const item = document.createElement('li');
      item.textContent = note;
      Element('notes').appendChild(item);
    }
    const scale = window.devicePixelRatio;
    const SaySize = () => {
      const size = PlannedSize(fixedSize);
      Element('size-line').textContent = fullScreenPossible(fixedSize)
        ? `Start takes the whole screen${touchScreen ? '' : ' and hides the pointer'} and draws ${size.width}x${size.height} pixels; `
          + (touchScreen ? 'the ☰ button pauses and brings back this screen.' : 'Escape gives them back (see below).')
        : `Start draws ${size.width}x${size.height} pixels${touchScreen ? '' : ' and hides the pointer (Escape gives it back)'}.`;
    };
    if (!fixedSize && scale !== 1) {
      const device = PlannedSize(fixedSize, scale);
      const css = PlannedSize(fixedSize, 1);
      Element('pixels-device').textContent = `device pixels, as sharp as the screen (${device.width}x${device.height})`;
      Element('pixels-css').textContent = `page pixels, lighter: ${(scale * scale).toFixed(scale % 1 ? 1 : 0)} times fewer to draw (${css.width}x${css.height})`;
      Element('pixels').hidden = false;
    }
    for (const radio of document.querySelectorAll('input[name="pixels"]')) radio.addEventListener('change', SaySize);
    window.addEventListener('resize', () => { if (!startScreen.hidden) SaySize(); });
    SaySize();
    const fullScreenButton = Element('fullscreen-button');
    fullScreenButton.hidden = !fullScreenPossible(fixedSize);
    fullScreenButton.addEventListener('click', () => {
      if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
      else document.documentElement.requestFullscreen().catch(() => {});
    });
    document.addEventListener('fullscreenchange', () => {
      fullScreenButton.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
    });
    Element('start-button').addEventListener('click', () => {
      lockWanted = true;
      const asked = AskForScreen(fixedSize);
      asked.then(() => Start(fixedSize, prepared));
    });
    // The menu: the session pauses as on a focus loss, and goes on or stops from here.
    Element('menu-button').addEventListener('click', () => {
      if (!['running', 'paused'].includes(stats.state)) return;
      if (stats.state === 'running') window.dispatchEvent(new FocusEvent('blur'));
      ShowStartScreen('menu');
    });
    // The session may not have paused yet (the menu's focus loss waits for the next pass);
    // then the wish waits for it.
    Element('go-on-button').addEventListener('click', () => {
      HideStartScreen();
      menuWish = 'go on';
      AskForScreen(fixedSize).then(() => { if (stats.state === 'paused') PressEscape(); });
    });
    Element('stop-button').addEventListener('click', () => {
      menuWish = 'stop';
      if (stats.state === 'paused') PressEscape();
    });
    // After a pause a click locks the pointer again (and makes the page full screen again).
    document.addEventListener('click', (event) => {
      if (!['running', 'paused'].includes(stats.state) || menuShown) return;
      if (event.target.closest && event.target.closest(pageControls)) return;
      lockWanted = true;
      AskForScreen(fixedSize).then(SayRunning);
    });
    document.addEventListener('pointerlockchange', () => {
      if (document.pointerLockElement === canvas) lockHad = true;
      SayRunning();
    });

    if (params.has('start')) {
      Start(fixedSize, prepared);
    } else {
      line.textContent = '';
      stats.state = 'ready';
      ShowStartScreen('start');
    }
  }

  Prepare();
})();
