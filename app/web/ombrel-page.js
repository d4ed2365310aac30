// ombrel-page.js: starts the program in the page: sizes the canvas to the screen (or to
// ?size=WxH), fetches the font files into the program's working directory, loads the
// threaded build where the page is cross-origin isolated and the single-thread one
// otherwise, and shows what the program hands it. The program itself decides everything
// else; this only carries pixels and messages.
'use strict';
(function () {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('screen');
  const line = document.getElementById('line');
  const keptTimes = 600;

  window.ombrelFrames = 0;
  window.ombrelStats = { build: null, state: 'waiting', frameMs: [], convertMs: [], showMs: [] };

  function ParseSize(text) {
    const match = /^([1-9][0-9]{0,4})x([1-9][0-9]{0,4})$/.exec(text);
    return match ? { width: Number(match[1]), height: Number(match[2]) } : null;
  }

  function Keep(list, value) {
    list.push(value);
    if (list.length > keptTimes) list.shift();
  }

  // Absent or unreadable files are left out: the program then draws no figure, as the
  // desktop program does without them.
  async function FetchFile(name) {
    try {
      const response = await fetch(name, { cache: 'no-store' });
      return { name, bytes: response.ok ? new Uint8Array(await response.arrayBuffer()) : null };
    } catch (error) {
      return { name, bytes: null };
    }
  }

  // Full screen only when the canvas is the whole window; the pointer lock in either case.
  // Both need a click, and the page works without them. The lock is asked for first:
  // entering full screen can use up the click's permission.
  function AskForScreen(fixedSize) {
    if (document.pointerLockElement !== canvas && canvas.requestPointerLock) {
      try {
        const locked = canvas.requestPointerLock();
        if (locked && locked.catch) locked.catch(() => {});
      } catch (error) { /* refused: the pointer's travel is read without the lock */ }
    }
    if (!fixedSize && !document.fullscreenElement && document.documentElement.requestFullscreen)
      return document.documentElement.requestFullscreen().catch(() => {});
    return Promise.resolve();
  }

  async function Start(fixedSize) {
    line.textContent = 'Loading…';
    const size = fixedSize || {
      width: Math.round(window.innerWidth * window.devicePixelRatio),
      height: Math.round(window.innerHeight * window.devicePixelRatio),
    };
    canvas.width = size.width;
    canvas.height = size.height;
    if (fixedSize) {
      // One canvas pixel per CSS pixel at the page's top-left.
      canvas.style.width = size.width + 'px';
      canvas.style.height = size.height + 'px';
    }
    const fonts = await Promise.all([FetchFile('text1.txt'), FetchFile('text1.bmp')]);
    const threads = window.crossOriginIsolated === true;
    window.ombrelStats.build = threads ? 'threads' : 'single';
    const context = canvas.getContext('2d', { alpha: false });
    let image = null;

    // ?threads=N caps the threads a frame uses, for measuring; without it, every core.
    const threadCount = params.get('threads');
    window.Module = {
      canvas,
      arguments: threadCount === null ? [] : ['--threads', threadCount],
      preRun: [() => {
        for (const font of fonts) {
          if (font.bytes) window.Module.FS.writeFile(font.name, font.bytes);
        }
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
        Keep(window.ombrelStats.convertMs, convertMs);
        Keep(window.ombrelStats.showMs, performance.now() - start);
        window.ombrelFrames++;
      },
      ombrelFrameDone(frameMs) { Keep(window.ombrelStats.frameMs, frameMs); },
      ombrelShowCursor(show) {
        canvas.style.cursor = show ? '' : 'none';
        if (show && document.pointerLockElement) document.exitPointerLock();
      },
      ombrelShowState(active, ended) {
        window.ombrelStats.state = ended ? 'stopped' : active ? 'running' : 'paused';
        line.textContent = ended ? 'Ombrel has stopped. Reload the page to start it again.'
          : active ? '' : 'Paused. Click or press Escape to go on.';
      },
      ombrelFail(message) {
        window.ombrelStats.state = 'failed';
        line.textContent = 'Ombrel cannot start: ' + message;
      },
    };
    const program = document.createElement('script');
    program.src = threads ? 'ombrel-threads.js' : 'ombrel.js';
    program.onerror = () => window.Module.ombrelFail('cannot load ' + program.src);
    document.body.appendChild(program);
  }

  document.addEventListener('contextmenu', (event) => event.preventDefault());

  const sizeText = params.get('size');
  const fixedSize = sizeText === null ? null : ParseSize(sizeText);
  if (sizeText !== null && fixedSize === null) {
    line.textContent = 'Ombrel cannot start: size "' + sizeText + '" is not WxH.';
    return;
  }
  let started = false;
  document.addEventListener('click', () => {
    const ended = ['stopped', 'failed'].includes(window.ombrelStats.state);
    if (ended) return;
    const asked = AskForScreen(fixedSize);
    if (!started) {
      started = true;
      asked.then(() => Start(fixedSize));
    }
  });
  if (params.has('start')) {
    started = true;
    Start(fixedSize);
  } else {
    line.textContent = 'Click to start.';
  }
})();
