// ombrel-page.js: starts the program in the page. Before anything is asked of the user it
// finds what the browser can run (WebAssembly, its SIMD, shared memory) and picks the build:
// the threaded one where the page is cross-origin isolated, the single-thread one otherwise,
// the reference loops' build where SIMD is missing; it fetches the font files, bounded by
// what text1.txt says the strip takes, and shows a start screen saying what it found. Start
// sizes the canvas to the screen (or to ?size=WxH) after checking that the browser's canvas
// holds that size, and runs a new instance of the program, which decides everything else;
// this only carries pixels and messages, and says in one line what stops or pauses it. Its
// "Save picture" button (and F12 or PrintScreen, where the browser leaves them to the page)
// downloads the frame on screen as a PNG; "Record video" captures the canvas as WebM through
// the browser's own MediaRecorder until pressed again.
'use strict';
(function () {
  const params = new URLSearchParams(location.search);
  const Element = (id) => document.getElementById(id);
  const canvas = Element('screen');
  const line = Element('line');
  const startScreen = Element('start');
  const status = Element('status');
  const keptTimes = 600;
  const maxThreads = 1024;  // as the desktop program's --threads
  // The program's own font limits: the strip's header and its largest strip in words.
  const bmpHeaderBytes = 54;
  const maxStripWords = 64 * 1024 * 1024 / 4 - 1;
  const maxFontTextBytes = 4096;
  const fontMissing = 'No usable font (text1.txt and text1.bmp) beside the page: the frame-rate figure is off.';
  const noSimd = 'This browser\'s WebAssembly has no SIMD instructions: Ombrel runs its reference loops '
    + 'instead, the same pictures more slowly.';
  // The smallest module with a SIMD instruction: one function returning v128.const 0.
  const simdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0,
    10, 22, 1, 20, 0, 253, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11]);
  const builds = {
    threads: { script: 'ombrel-threads.js', name: 'threaded build' },
    single: { script: 'ombrel.js', name: 'single-thread build' },
    nosimd: { script: 'ombrel-nosimd.js', name: 'reference-loop build (no SIMD)' },
  };

  window.ombrelFrames = 0;
  window.ombrelStats = { build: null, state: 'waiting', threads: 0, lanes: 0, frameMs: [], convertMs: [], showMs: [] };
  const stats = window.ombrelStats;

  const notes = [];  // what the start screen says about this browser and this server
  let startNotes = [];  // what start found missing or refused, said for a while after it
  const startNotesMs = 10000;
  let startedAt = 0;
  let lockWanted = false;  // the user's start asked for the pointer lock
  let lockHad = false;  // and it was granted at some time since
  let lastPointer = null;
  let program = null;

  function Stop(message) {
    stats.state = 'failed';
    startScreen.hidden = true;
    document.body.appendChild(line);
    line.textContent = message;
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

  async function Exists(name) {
    try {
      return (await fetch(name, { method: 'HEAD', cache: 'no-store' })).ok;
    } catch (error) {
      return false;
    }
  }

  // The whole file when it has at most limit bytes; null when it is absent, unreadable or
  // longer, and then no more than limit bytes and one chunk were ever held.
  async function FetchAtMost(name, limit) {
    try {
      const response = await fetch(name, { cache: 'no-store' });
      if (!response.ok || Number(response.headers.get('Content-Length')) > limit) {
        if (response.body) response.body.cancel().catch(() => {});
        return null;
      }
      const reader = response.body.getReader();
      const chunks = [];
      let total = 0;
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        total += value.length;
        if (total > limit) {
          reader.cancel().catch(() => {});
          return null;
        }
        chunks.push(value);
      }
      const bytes = new Uint8Array(total);
      let at = 0;
      for (const chunk of chunks) {
        bytes.set(chunk, at);
        at += chunk.length;
      }
      return bytes;
    } catch (error) {
      return null;
    }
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

  // Both font files, or neither: a bitmap longer than its strip is no font of ours.
  async function FetchFont() {
    const text = await FetchAtMost('text1.txt', maxFontTextBytes);
    const stripBytes = text && StripFileBytes(new TextDecoder().decode(text));
    const bitmap = stripBytes && await FetchAtMost('text1.bmp', stripBytes);
    return bitmap ? [{ name: 'text1.txt', bytes: text }, { name: 'text1.bmp', bytes: bitmap }] : [];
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

  // Device pixels, what the screen shows, unless the start screen's lighter choice is taken.
  function ScreenSize() {
    const css = document.querySelector('input[name="pixels"]:checked').value === 'css';
    const scale = css ? 1 : window.devicePixelRatio;
    return { width: Math.round(window.innerWidth * scale), height: Math.round(window.innerHeight * scale) };
  }

  // Full screen only when the canvas is the whole window; the pointer lock in either case.
  // Both need a click, and the page works without them, saying so. The lock is asked for
  // first: entering full screen can use up the click's permission.
  function AskForScreen(fixedSize) {
    let lock = Promise.resolve();
    if (document.pointerLockElement !== canvas && canvas.requestPointerLock) {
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
    let screen = Promise.resolve();
    if (!fixedSize && !document.fullscreenElement && document.documentElement.requestFullscreen)
      screen = document.documentElement.requestFullscreen().catch(() => {});
    return Promise.all([lock, screen]);
  }

  function RunningLine() {
    const said = performance.now() - startedAt < startNotesMs ? [...startNotes] : [];
    if (lockWanted && document.pointerLockElement !== canvas) {
      said.push(lockHad ? 'The pointer is not locked: a click locks it. Escape now stops Ombrel.'
        : 'The pointer lock was refused: the view follows the pointer across the page.');
    }
    return said.join(' ');
  }

  function SayRunning() {
    if (stats.state === 'running') line.textContent = RunningLine();
  }

  let statusShownAt = 0;
  function ShowStatus() {
    const now = performance.now();
    if (status.hidden || now - statusShownAt < 250) return;
    statusShownAt = now;
    const recent = stats.frameMs.slice(-15).sort((a, b) => a - b);
    const frame = recent.length ? recent[recent.length >> 1].toFixed(2) + ' ms' : '-';
    const lanes = stats.lanes ? `${stats.lanes} SIMD lanes` : 'reference loops';
    Element('status-text').textContent = `${builds[stats.build].name} · ${stats.threads} `
      + `thread${stats.threads === 1 ? '' : 's'} · ${lanes} · frame ${frame}`;
  }

  function Settings(size, fonts) {
    const threadCount = params.get('threads');
    let image = null;
    const context = canvas.getContext('2d', { alpha: false });
    return {
      canvas,
      arguments: threadCount === null ? [] : ['--threads', threadCount],
      ombrelPointer: lastPointer,
      preRun: [(module) => {
        for (const font of fonts) module.FS.writeFile(font.name, font.bytes);
      }],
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
      ombrelFrameDone(frameMs) {
        Keep(stats.frameMs, frameMs);
        ShowStatus();
      },
      ombrelShowBuild(threads, lanes) {
        stats.threads = threads;
        stats.lanes = lanes;
      },
      // The program hides the cursor while it runs; unlocked, the pointer still drives the
      // view, so it stays in sight (and under the lock the browser hides it anyway).
      ombrelShowCursor(show) {
        if (show && document.pointerLockElement) document.exitPointerLock();
      },
      ombrelShowState(active, ended) {
        stats.state = ended ? 'stopped' : active ? 'running' : 'paused';
        if (ended) {
          if (document.pointerLockElement) document.exitPointerLock();
          line.textContent = 'Ombrel has stopped. Start it again below.';
          ShowStartScreen('Start again');
        } else {
          line.textContent = active ? RunningLine() : 'Paused. Click to go on (coming back to this tab '
            + 'needs a click too); Escape goes on without the pointer lock.';
        }
      },
      ombrelFail(message) { Stop('Ombrel cannot start: ' + message); },
      onAbort(what) { Stop('Ombrel cannot start: the browser could not run it (' + what + ').'); },
    };
  }

  async function Start(fixedSize, fonts) {
    startScreen.hidden = true;
    document.body.appendChild(line);
    line.textContent = 'Loading…';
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
    if (!fixedSize && lockWanted && !document.fullscreenElement) startNotes.push('Full screen was refused.');
    if (!fonts.length) startNotes.push(fontMissing);
    if (stats.build === 'nosimd') startNotes.push(noSimd);
    startedAt = performance.now();
    setTimeout(SayRunning, startNotesMs);
    status.hidden = !Element('show-status').checked;
    Element('share').hidden = false;
    Element('pad').hidden = !(navigator.maxTouchPoints > 0);
    // A stopped program has let go of the page's events; its workers go with it.
    if (program && program.PThread) program.PThread.terminateAllThreads();
    program = null;
    try {
      program = await window.OmbrelProgram(Settings(size, fonts));
    } catch (error) {
      Stop('Ombrel cannot start: the browser could not run it (' + error + ').');
    }
  }

  function ShowStartScreen(label) {
    Element('start-button').textContent = label;
    startScreen.querySelector('h1').after(line);
    if (recorder) recorder.stop();
    Element('share').hidden = true;
    Element('pad').hidden = true;
    startScreen.hidden = false;
  }

  document.addEventListener('contextmenu', (event) => event.preventDefault());
  // Where the pointer is before the program starts, so its first move after the start counts.
  for (const type of ['mousemove', 'mousedown']) {
    document.addEventListener(type, (event) => { lastPointer = { x: event.clientX, y: event.clientY }; }, true);
  }
  // Presses on the page's own controls are the page's: the program never sees them.
  window.addEventListener('mousedown', (event) => {
    if (event.target.closest && event.target.closest('#start, #status, #share')) event.stopPropagation();
  }, true);
  Element('status-hide').addEventListener('click', () => { status.hidden = true; });

  // ombrel-YYYYMMDD-HHMMSS.EXTENSION at the local time, as the desktop program names its own.
  function MomentName(extension) {
    const now = new Date();
    const two = (n) => String(n).padStart(2, '0');
    return `ombrel-${now.getFullYear()}${two(now.getMonth() + 1)}${two(now.getDate())}-`
      + `${two(now.getHours())}${two(now.getMinutes())}${two(now.getSeconds())}.${extension}`;
  }

  function Download(blob, name) {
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
      if (blob) Download(blob, name);
      else line.textContent = 'No picture: this browser could not make a PNG of the canvas.';
    }, 'image/png');
  }

  let recorder = null;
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
      if (chunks.length) Download(new Blob(chunks, { type: 'video/webm' }), name);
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
      if (!await Exists('ombrel-nosimd.wasm'))
        return Stop('Ombrel cannot run here: this browser\'s WebAssembly has no SIMD instructions.');
      notes.push(noSimd);
    } else if (build === 'single') {
      notes.push('One thread: the page is not served cross-origin isolated, so the browser gives it no shared memory.');
    }
    stats.build = build;
    const loaded = new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = builds[build].script;
      script.onload = resolve;
      script.onerror = () => reject(new Error('cannot load ' + script.src));
      document.body.appendChild(script);
    });
    const fonts = await FetchFont();
    if (!fonts.length) notes.push(fontMissing);
    try {
      await loaded;
    } catch (error) {
      return Stop('Ombrel cannot start: ' + error.message + '.');
    }

    for (const note of notes) {
      const item = document.createElement('li');
      item.textContent = note;
      Element('notes').appendChild(item);
    }
    const scale = window.devicePixelRatio;
    if (!fixedSize && scale !== 1) {
      const [w, h] = [window.innerWidth, window.innerHeight];
      Element('pixels-device').textContent = `device pixels, as sharp as the screen (${Math.round(w * scale)}x${Math.round(h * scale)})`;
      Element('pixels-css').textContent = `page pixels, lighter: ${(scale * scale).toFixed(scale % 1 ? 1 : 0)} times fewer to draw (${w}x${h})`;
      Element('pixels').hidden = false;
    }
    const fullScreenButton = Element('fullscreen-button');
    fullScreenButton.hidden = fixedSize !== null || !document.documentElement.requestFullscreen;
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
      asked.then(() => Start(fixedSize, fonts));
    });
    // After a pause a click locks the pointer again (and makes the page full screen again).
    document.addEventListener('click', (event) => {
      if (!['running', 'paused'].includes(stats.state)) return;
      if (event.target.closest && event.target.closest('#start, #status, #share, #pad')) return;
      lockWanted = true;
      AskForScreen(fixedSize).then(SayRunning);
    });
    document.addEventListener('pointerlockchange', () => {
      if (document.pointerLockElement === canvas) lockHad = true;
      SayRunning();
    });

    if (params.has('start')) {
      Start(fixedSize, fonts);
    } else {
      line.textContent = '';
      stats.state = 'ready';
      ShowStartScreen('Start');
    }
  }

  Prepare();
})();
