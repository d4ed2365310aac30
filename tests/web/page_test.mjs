// tests/web/page_test.mjs: the page in Debian's chromium, both builds (threads where the page
// is cross-origin isolated, a single thread where it is not), compared with the frames
// ombrel-headless draws from the same input. Run by scripts/web-tests.sh after the web and
// linux builds.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import * as lib from './page_lib.mjs';

let server;
let browser;
before(async () => {
  server = await lib.StartServer();
  browser = await lib.LaunchBrowser();
});
after(async () => {
  await lib.CloseBrowser(browser);
  server.close();
});

// Without the font neither draws a figure, so the whole frame is compared.
async function SameAsHeadless(page, width, height, script, withoutFont = false) {
  const words = lib.HeadlessFrame(width, height, script, !withoutFont);
  assert.equal(lib.Differences(await lib.ReadCanvas(page), words, width, height, withoutFont), 'none');
}

// A pass has taken what was sent once the frames have gone on by two.
async function Settle(page) { await lib.WaitForMoreFrames(page, 2); }

// The status line once it has had time to show a frame time.
async function StatusLine(page) {
  await page.waitForFunction(() => /[0-9] ms$/.test(document.getElementById('status-text').textContent));
  return page.$eval('#status-text', (text) => text.textContent);
}

const threadsBuild = { name: 'threads', mode: 'isolated', status: /^threaded build · [0-9]+ threads? · 4 SIMD lanes · frame [0-9]+\.[0-9]{2} ms$/ };
// Without isolation the page clock is coarser (Firefox counts whole milliseconds), and the
// frame time is given only to the digits the clock has.
const singleBuild = { name: 'single thread', mode: 'plain',
  status: /^single-thread build · 1 thread · 4 SIMD lanes · (clock in 1 ms steps · frame [0-9]+|frame [0-9]+\.[0-9]{1,2}) ms$/ };
for (const build of [threadsBuild, singleBuild]) {
  describe(`the ${build.name} build`, () => {
    for (const [width, height] of [[640, 480], [1280, 720]]) {
      test(`first frame at ${width}x${height} is the headless one outside the figure's corner; the status line says the build`, async () => {
        const page = await lib.OpenPage(browser, server, build.mode, width, height);
        assert.equal(await page.evaluate(() => window.ombrelStats.build), build.mode === 'isolated' ? 'threads' : 'single');
        await SameAsHeadless(page, width, height, 'frame\n');
        assert.match(await StatusLine(page), build.status);
        assert.deepEqual(page.ombrelErrors, []);
        await page.close();
      });
    }

    // Each input reaches a pass of its own, as the script's frames say. The turn of 60
    // pixels is one whose sine and cosine the WebAssembly runtime and glibc agree on; the
    // slide is compared once the glide has come to rest (its speed decays to exactly 0).
    test('a right-button turn, a light key and a slide give the headless frames', async () => {
      const [width, height] = [640, 480];
      const page = await lib.OpenPage(browser, server, build.mode, width, height);
      const [cx, cy] = [width / 2, height / 2];
      await page.mouse.move(cx, cy);
      await Settle(page);
      await page.mouse.down({ button: 'right' });
      await Settle(page);
      await page.mouse.move(cx + 60, cy - 20);
      await Settle(page);
      await page.mouse.up({ button: 'right' });
      await Settle(page);
      await SameAsHeadless(page, width, height, 'frame\nrdown\nframe\nmove 60 -20\nframe\nrup\nframe\n');

      // Key-down and key-up in two passes: the light moves by exactly one step.
      await page.keyboard.down('d');
      await page.keyboard.up('d');
      await Settle(page);
      const lit = 'frame\nrdown\nframe\nmove 60 -20\nframe\nrup\nframe\ndown 68\nframe\nup 68\nframe\n';
      await SameAsHeadless(page, width, height, lit);

      await page.mouse.move(cx + 60 + 25, cy - 20 - 40);
      await lib.WaitForMoreFrames(page, 320);
      await SameAsHeadless(page, width, height, `${lit}move 25 -40\nframe 320\n`);
      assert.deepEqual(page.ombrelErrors, []);
      await page.close();
    });
  });
}

test('the status line counts the threads asked for, and its button hides it without reaching the program', async () => {
  const page = await lib.OpenPage(browser, server, 'isolated', 320, 200, '&threads=2');
  assert.match(await StatusLine(page), /^threaded build · 2 threads · /);
  await page.click('#status-hide');
  assert.equal(await page.$eval('#status', (status) => status.hidden), true);
  assert.equal(await page.evaluate(() => document.pointerLockElement), null);
  await page.close();
});

// Each start screen's text, its notes about this browser and server, and what Start makes.
const startScreens = [
  { name: 'cross-origin isolated, with the font: no notes; device pixels; full screen first', mode: 'isolated',
    notes: [], pixels: 'device', fullScreenFirst: true },
  { name: 'not isolated, without the font: one thread and no figure; the lighter page pixels', mode: 'plain-nofont',
    notes: [/One thread: the page is not served cross-origin isolated/, /No usable font \(text1.txt and text1.bmp\)/],
    pixels: 'css', fullScreenFirst: false },
];
for (const c of startScreens) {
  test(`the start screen, ${c.name}`, async () => {
    const page = await browser.newPage();
    await lib.SetWindow(page, 450, 250, 2);
    await page.goto(`http://127.0.0.1:${server.address().port}/${c.mode}/`);
    await page.waitForFunction(() => window.ombrelStats.state === 'ready');
    const shown = await page.evaluate(() => ({
      title: document.querySelector('#start h1').textContent,
      text: document.getElementById('start').innerText,
      screen: [screen.width, screen.height],
      notes: [...document.querySelectorAll('#notes li')].map((item) => item.textContent),
      buttons: [...document.querySelectorAll('#start button')].filter((b) => !b.hidden).map((b) => b.textContent),
      line: document.getElementById('line').textContent,
      frames: window.ombrelFrames,
    }));
    assert.equal(shown.title, 'Ombrel');
    // Start goes full screen, so what it will draw is the screen, in device or page pixels.
    const [screenWidth, screenHeight] = shown.screen;
    const size = c.pixels === 'device' ? [2 * screenWidth, 2 * screenHeight] : [screenWidth, screenHeight];
    for (const said of [/inside two nested cubes/, /^mouse\tslide the view/m, /right button held \+ mouse\tturn/,
      /W \/ S\t.*at the start: away \/ nearer/, /D \/ A\t.*right \/ left/, /Q \/ E\t.*down \/ up/, /R \/ F/,
      /Escape\twith the pointer locked, the browser takes the first press/, /with the pointer free, Escape stops/,
      /The number top-left is 1000 divided by the smoothed milliseconds/,
      new RegExp(`Start takes the whole screen and hides the pointer and draws ${2 * screenWidth}x${2 * screenHeight} pixels`),
      new RegExp(`sharp as the screen \\(${2 * screenWidth}x${2 * screenHeight}\\)`),
      new RegExp(`fewer to draw \\(${screenWidth}x${screenHeight}\\)`)]) {
      assert.match(shown.text, said);
    }
    assert.doesNotMatch(shown.text, /finger/);
    assert.equal(shown.notes.length, c.notes.length);
    c.notes.forEach((note, i) => assert.match(shown.notes[i], note));
    assert.deepEqual(shown.buttons, ['Start', 'Full screen']);
    assert.deepEqual([shown.line, shown.frames], ['', 0]);

    if (c.fullScreenFirst) {
      await page.click('#fullscreen-button');
      await page.waitForFunction(() => document.fullscreenElement !== null);
      assert.equal(await page.$eval('#start', (start) => start.hidden), false);
    }
    await page.click(`input[name="pixels"][value="${c.pixels}"]`);
    assert.match(await page.$eval('#size-line', (p) => p.textContent), new RegExp(`draws ${size[0]}x${size[1]} pixels`));
    await page.click('#start-button');
    await lib.WaitForFrames(page, 1);
    const started = await page.evaluate(() => ({
      width: document.getElementById('screen').width, height: document.getElementById('screen').height,
      fullScreen: document.fullscreenElement !== null, locked: document.pointerLockElement !== null,
      startShown: !document.getElementById('start').hidden,
    }));
    assert.deepEqual(started, { width: size[0], height: size[1], fullScreen: true, locked: true, startShown: false });
    // Nothing made up while entering full screen or taking the lock moves the view: frames
    // later it is still the start view.
    await lib.WaitForMoreFrames(page, 20);
    await SameAsHeadless(page, size[0], size[1], 'frame\n', c.mode.includes('nofont'));
    await page.close();
  });
}

test('a refused full screen and pointer lock are said, and the first move after the start already slides the view', async () => {
  const page = await browser.newPage();
  await page.setViewport({ width: 400, height: 300 });
  await page.evaluateOnNewDocument(() => {
    HTMLCanvasElement.prototype.requestPointerLock = function () {
      setTimeout(() => document.dispatchEvent(new Event('pointerlockerror')), 0);
      return Promise.reject(new DOMException('refused', 'NotAllowedError'));
    };
    Element.prototype.requestFullscreen = () => Promise.reject(new TypeError('refused'));
  });
  await page.goto(`http://127.0.0.1:${server.address().port}/isolated/`);
  await page.waitForFunction(() => window.ombrelStats.state === 'ready');
  const button = await StartButtonPlace(page);
  await page.mouse.click(button[0], button[1]);
  await lib.WaitForFrames(page, 1);
  assert.match(await lib.Line(page), /^Full screen was refused\. The pointer lock was refused: the view follows the pointer/);
  await page.mouse.move(button[0] + 25, button[1] - 40);
  await lib.WaitForMoreFrames(page, 320);
  await SameAsHeadless(page, 400, 300, 'frame\nmove 25 -40\nframe 320\n');
  await page.close();
});

// A browser without SIMD refuses any module using the SIMD prefix byte, as the page's probe does.
function RefuseSimd() {
  const validate = WebAssembly.validate;
  WebAssembly.validate = (bytes) => !new Uint8Array(bytes.buffer || bytes).includes(0xfd) && validate(bytes);
}

test('a browser without SIMD runs the reference-loop build, says so, and draws the headless frame', async () => {
  const page = await browser.newPage();
  await page.setViewport({ width: 320, height: 200 });
  await page.evaluateOnNewDocument(RefuseSimd);
  await page.goto(`http://127.0.0.1:${server.address().port}/isolated/?size=320x200&start`);
  await lib.WaitForFrames(page, 1);
  assert.equal(await page.evaluate(() => window.ombrelStats.build), 'nosimd');
  assert.match(await lib.Line(page), /no SIMD instructions: Ombrel runs its reference loops instead/);
  assert.match(await StatusLine(page), /^reference-loop build \(no SIMD\) · 1 thread · reference loops · frame /);
  await SameAsHeadless(page, 320, 200, 'frame\n');
  await page.close();
});

// Where a user clicks Start: its middle, scrolled into sight; where the page offers no Start,
// the middle of the start screen.
async function StartButtonPlace(page) {
  return page.evaluate(() => {
    const button = document.getElementById('start-button');
    const shown = !button.hidden && !document.getElementById('start').hidden;
    if (shown) button.scrollIntoView({ block: 'center' });
    const r = shown ? button.getBoundingClientRect() : { x: 0, y: 0, width: innerWidth, height: innerHeight };
    return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)];
  });
}

// What the page cannot have, each made by the server or by a browser simulated before the
// page's own script runs: the start screen says it in one line before anything is asked, and
// a click where Start is (or would be) asks for no full screen or pointer lock and draws
// nothing. A font that is not one is said the same way, and Start then runs without the figure.
const packageIndex = `file://${lib.webDir}/index.html`;
const cannotRun = [
  { name: 'a server forbidding WebAssembly', mode: 'isolated-csp',
    line: /^Ombrel cannot start: the server forbids WebAssembly on this page \(its Content-Security-Policy lacks 'wasm-unsafe-eval'\)/ },
  { name: 'the page opened from disk', url: packageIndex,
    line: /^Ombrel cannot start from a file opened on disk: .* Open it through a web server: in this folder run python3 serve\.py/ },
  { name: 'no worker script for the threads', mode: 'isolated-noworker',
    line: /^Ombrel cannot start: the server has no ombrel-threads\.worker\.js \(it answered 404\)\. Every file of the package must sit beside index\.html\.$/ },
  { name: 'scripts sent as text', mode: 'isolated-textjs',
    line: /^Ombrel cannot start: the server sends ombrel-threads\.js as text\/plain, not as JavaScript/ },
  { name: 'a download that stalls', mode: 'plain-stall', query: '?stall=1500',
    line: /^Ombrel cannot start: the download of ombrel\.wasm stalled \(nothing came for 2 s\)\. Reload the page to try again\.$/ },
  { name: 'no WebAssembly', mode: 'isolated', line: /^Ombrel cannot run here: this browser has no WebAssembly\.$/,
    simulate: () => { delete window.WebAssembly; } },
  { name: 'no SIMD, and no reference-loop build served', mode: 'plain-nosimdbuild',
    line: /^Ombrel cannot run here: this browser's WebAssembly has no SIMD instructions\.$/, simulate: RefuseSimd },
  { name: 'its compile refused', mode: 'plain', line: /^Ombrel cannot start: this browser could not compile ombrel\.wasm \(refused\)\.$/,
    simulate: () => { WebAssembly.compile = () => Promise.reject(new WebAssembly.CompileError('refused')); } },
  { name: 'half a font bitmap', mode: 'plain-shortfont', starts: true,
    line: /^No usable font: text1\.bmp is not a usable font file \(it has [0-9]+ bytes, and text1\.txt's strip needs [0-9]+\), so the frame-rate figure is off\.$/ },
];
for (const c of cannotRun) {
  test(`${c.name}: the start screen says so in one line, and Start asks nothing${c.starts ? ' and runs' : ''}`, async () => {
    const page = await browser.newPage();
    await page.setViewport({ width: 400, height: 300 });
    if (c.simulate) await page.evaluateOnNewDocument(c.simulate);
    await page.goto(c.url || `http://127.0.0.1:${server.address().port}/${c.mode}/${c.query || ''}`);
    await page.waitForFunction(() => ['failed', 'ready'].includes(window.ombrelStats?.state), { timeout: 30000 });
    const said = await page.evaluate(() => ({
      state: window.ombrelStats.state, startShown: !document.getElementById('start').hidden,
      start: !document.getElementById('start-button').hidden,
      lines: [document.getElementById('line').textContent, ...[...document.querySelectorAll('#notes li')].map((li) => li.textContent)],
    }));
    assert.equal(said.lines.filter((text) => c.line.test(text)).length, 1, said.lines.join(' | '));
    assert.deepEqual([said.state, said.startShown, said.start], c.starts ? ['ready', true, true] : ['failed', true, false]);
    const [x, y] = await StartButtonPlace(page);
    await page.mouse.click(x, y);
    if (c.starts) {
      await lib.WaitForFrames(page, 3);
      const size = await page.evaluate(() => [document.getElementById('screen').width, document.getElementById('screen').height]);
      await SameAsHeadless(page, size[0], size[1], 'frame\n', true);
    } else {
      await new Promise((resolve) => setTimeout(resolve, 300));
      const shown = await page.evaluate(() => ({
        fullScreen: document.fullscreenElement !== null, locked: document.pointerLockElement !== null,
        frames: window.ombrelFrames, status: !document.getElementById('status').hidden,
      }));
      assert.deepEqual(shown, { fullScreen: false, locked: false, frames: 0, status: false });
    }
    await page.close();
  });
}

// Touches are sent through the browser's input as a touch screen sends them, each waited for
// by a pass as the mouse test's input is, and the frames are those of the same mouse input.
// Chromium's DevTools input sends them; Firefox's WebDriver BiDi here has no touch screen.
test('two fingers turn, a light button tapped moves the light one step, one finger slides: the headless frames',
  { skip: lib.engine !== 'chromium' && 'touches are sent through chromium\'s DevTools input' }, async () => {
  const [width, height] = [640, 480];
  const page = await lib.OpenPage(browser, server, 'plain', width, height, '', true);
  const [cx, cy] = [width / 2, height / 2];
  await lib.Touch(page, 'touchStart', [[cx - 50, cy], [cx + 50, cy]]);
  await Settle(page);
  await lib.Touch(page, 'touchMove', [[cx - 50 + 60, cy - 20], [cx + 50 + 60, cy - 20]]);
  await Settle(page);
  await lib.Touch(page, 'touchEnd', []);
  await Settle(page);
  await SameAsHeadless(page, width, height, 'frame\nrdown\nframe\nmove 60 -20\nframe\nrup\nframe\n');

  const key = await page.$eval('#key-d', (b) => { const r = b.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; });
  await lib.Touch(page, 'touchStart', [key]);
  await lib.Touch(page, 'touchEnd', []);
  await Settle(page);
  const lit = 'frame\nrdown\nframe\nmove 60 -20\nframe\nrup\nframe\ndown 68\nframe\nup 68\nframe\n';
  await SameAsHeadless(page, width, height, lit);

  await lib.Touch(page, 'touchStart', [[cx, cy]]);
  await Settle(page);
  await lib.Touch(page, 'touchMove', [[cx + 25, cy - 40]]);
  await Settle(page);
  await lib.Touch(page, 'touchEnd', []);
  await lib.WaitForMoreFrames(page, 320);
  await SameAsHeadless(page, width, height, `${lit}move 25 -40\nframe 320\n`);
  assert.deepEqual(page.ombrelErrors, []);
  await page.close();
});

test('focus loss stops the frames and says how to go on; Escape or a click resumes; Escape then stops', async () => {
  const page = await lib.OpenPage(browser, server, 'plain', 320, 200);
  await Settle(page);
  // Headless chromium keeps every tab focused, so the window's blur is sent by hand.
  await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
  await page.waitForFunction(() => window.ombrelStats.state === 'paused');
  const stoppedAt = await lib.Frames(page);
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal(await lib.Frames(page), stoppedAt);
  assert.match(await lib.Line(page), /Click to go on \(coming back to this tab needs a click too\); Escape/);
  await page.keyboard.press('Escape');
  await lib.WaitForFrames(page, stoppedAt + 3);
  assert.equal(await lib.Line(page), '');

  // A click locks the pointer; losing the lock is a focus loss too, and a click goes on.
  await page.evaluate(() => window.dispatchEvent(new FocusEvent('focus')));
  await page.mouse.click(100, 100);
  await page.waitForFunction(() => document.pointerLockElement !== null);
  await page.evaluate(() => document.exitPointerLock());
  await page.waitForFunction(() => window.ombrelStats.state === 'paused');
  const pausedAt = await lib.Frames(page);
  await page.mouse.click(100, 100);
  await lib.WaitForFrames(page, pausedAt + 3);

  // Escape while paused goes on without the lock, and says that the next Escape stops.
  await page.evaluate(() => document.exitPointerLock());
  await page.waitForFunction(() => window.ombrelStats.state === 'paused');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => window.ombrelStats.state === 'running');
  assert.match(await lib.Line(page), /a click locks it\. Escape now stops Ombrel\./);
  assert.notEqual(await page.$eval('#screen', (canvas) => getComputedStyle(canvas).cursor), 'none');

  // Going on unlocked, a hidden tab still pauses, as a locked session's does: coming back,
  // the page is paused.
  const other = await browser.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'hidden', { polling: 50 });
  await other.close();
  await page.bringToFront();
  await page.waitForFunction(() => window.ombrelStats.state === 'paused');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => window.ombrelStats.state === 'running');

  await page.keyboard.press('Escape');
  await page.waitForFunction(() => window.ombrelStats.state === 'stopped');
  const endedAt = await lib.Frames(page);
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal(await lib.Frames(page), endedAt);
  assert.match(await lib.Line(page), /stopped/);
  assert.equal(await page.$eval('#status', (status) => status.hidden), true);
  await page.close();
});

test('a hidden tab draws nothing, and coming back to it finds the page paused, saying a click goes on', async () => {
  const page = await lib.OpenPage(browser, server, 'plain', 320, 200);
  await Settle(page);
  const other = await browser.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.visibilityState === 'hidden');
  const hiddenAt = await lib.Frames(page);
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal(await lib.Frames(page), hiddenAt);
  await other.close();
  await page.bringToFront();
  await page.waitForFunction(() => window.ombrelStats.state === 'paused');
  assert.match(await lib.Line(page), /coming back to this tab needs a click too/);
  await page.close();
});

// The light is moved before the stop, so a start that kept anything of the last session
// would not draw a first frame.
for (const build of [threadsBuild, singleBuild]) {
  test(`after a stop, Start again starts a new session without a reload, in the ${build.name} build`, async () => {
    const page = await lib.OpenPage(browser, server, build.mode, 320, 200);
    await page.keyboard.down('d');
    await page.keyboard.up('d');
    await Settle(page);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.ombrelStats.state === 'stopped');
    assert.equal(await page.$eval('#start-button', (b) => b.textContent), 'Start again');
    const endedAt = await lib.Frames(page);
    await page.click('#start-button');
    await lib.WaitForFrames(page, endedAt + 3);
    assert.equal(await page.evaluate(() => window.ombrelStats.state), 'running');
    await SameAsHeadless(page, 320, 200, 'frame\n');
    assert.deepEqual(page.ombrelErrors, []);
    await page.close();
  });
}

// An odd size, whose pixel count is no multiple of the present's four-pixel steps.
test('without the font files the frame has no figure, and the line says so', async () => {
  const page = await lib.OpenPage(browser, server, 'plain-nofont', 317, 201);
  await SameAsHeadless(page, 317, 201, 'frame\n', true);
  assert.match(await lib.Line(page), /^No usable font \(text1.txt and text1.bmp\) beside the page/);
  await page.close();
});

test('a bitmap longer than text1.txt says the strip takes is not fetched whole, and the font is absent', async () => {
  server.bigFontSent = 0;
  server.bigFontDone = false;
  const page = await lib.OpenPage(browser, server, 'plain-bigfont', 320, 200);
  await SameAsHeadless(page, 320, 200, 'frame\n', true);
  assert.match(await lib.Line(page), /No usable font/);
  assert.equal(server.bigFontDone, true);
  assert.ok(server.bigFontSent < 64 << 20, `${server.bigFontSent} of ${lib.bigFontBytes} bytes were sent`);
  await page.close();
});

test('a size or thread count that cannot be used is refused with a line saying why', async () => {
  const cases = [
    { name: 'not WxH', query: '?size=640x&start', line: /not WxH/ },
    { name: 'a zero side', query: '?size=0x480&start', line: /not WxH/ },
    { name: 'wider than the canvas', query: '?size=65536x1&start', line: /canvas cannot hold 65536x1 pixels/ },
    { name: 'taller than the canvas', query: '?size=1x65536&start', line: /canvas cannot hold 1x65536 pixels/ },
    { name: 'far wider than the canvas', query: '?size=99999x1&start', line: /canvas cannot hold 99999x1 pixels/ },
    { name: 'more pixels than the canvas', query: '?size=40000x40000&start', line: /canvas cannot hold 40000x40000/ },
    { name: 'more pixels than the frame buffers can hold', query: '?size=20000x10000&start', line: /not enough memory/ },
    { name: 'threads not a count', query: '?threads=two&start', line: /^Ombrel cannot start: bad thread count 'two' \(want 1 to 1024\)\.$/ },
    { name: 'no threads', query: '?threads=0&start', line: /bad thread count '0'/ },
    { name: 'too many threads', query: '?threads=1025&start', line: /bad thread count '1025'/ },
  ];
  const page = await browser.newPage();
  for (const c of cases) {
    await page.goto(`http://127.0.0.1:${server.address().port}/plain/${c.query}`);
    await page.waitForFunction((source) => new RegExp(source).test(document.getElementById('line').textContent),
      { timeout: 30000 }, c.line.source);
    assert.equal(await lib.Frames(page), 0, c.name);
  }
  await page.close();
});

// The package as a user unpacks it, served by its own script on a free port.
test('the zip unpacks into one folder whose serve.py serves it cross-origin isolated, and it draws the headless frame', async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'ombrel-zip-'));
  const unzipped = spawnSync('unzip', ['-q', path.join(lib.root, 'dist/ombrel-web.zip'), '-d', work]);
  assert.equal(unzipped.status, 0, 'dist/ombrel-web.zip, made by scripts/package-web.sh');
  assert.deepEqual(fs.readdirSync(work), ['ombrel-web']);
  const folder = path.join(work, 'ombrel-web');
  assert.match(fs.readFileSync(path.join(folder, 'README.txt'), 'utf8'), /python3 serve\.py[^]*Cross-Origin-Opener-Policy: same-origin[^]*Cross-Origin-Embedder-Policy: require-corp/);
  const served = spawn('python3', ['serve.py', '0'], { cwd: folder, stdio: ['ignore', 'pipe', 'inherit'] });
  try {
    const address = await new Promise((resolve, reject) => {
      let said = '';
      served.stdout.on('data', (data) => {
        said += data;
        const match = /http:\/\/127\.0\.0\.1:[0-9]+\//.exec(said);
        if (match) resolve(match[0]);
      });
      served.on('exit', () => reject(new Error(`serve.py ended: ${said}`)));
    });
    const page = await browser.newPage();
    await page.setViewport({ width: 320, height: 200 });
    await page.goto(`${address}?size=320x200&start`);
    await lib.WaitForFrames(page, 3);
    assert.deepEqual(await page.evaluate(async () => [window.crossOriginIsolated, window.ombrelStats.build,
      (await fetch('ombrel.svg')).headers.get('Content-Type')]), [true, 'threads', 'image/svg+xml']);
    await SameAsHeadless(page, 320, 200, 'frame\n');
    await page.close();
  } finally {
    served.kill();
    fs.rmSync(work, { recursive: true, force: true });
  }
});

// A phone held upright, with a note on the line: whatever the line says, each control is
// reached where a finger lands on it, its middle and its bottom edge; the page speaks of
// fingers; the menu button pauses and shows the start screen, from which the session goes on.
test('on a phone with a start note showing, every control is reached at its middle and bottom edge; the menu pauses', async () => {
  const phone = lib.engine === 'chromium' ? browser : await lib.LaunchBrowser(lib.engine, { touch: true });
  try {
    const page = await phone.newPage();
    await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true });
    await page.goto(`http://127.0.0.1:${server.address().port}/plain-nofont/`);
    await page.waitForFunction(() => window.ombrelStats.state === 'ready');
    const text = await page.$eval('#start', (start) => start.innerText);
    assert.match(text, /one finger\tslide the view[^]*two fingers\tturn the view[^]*the ☰ button\tpause/);
    assert.doesNotMatch(text, /right button|Escape|pointer/);
    await page.click('#start-button');
    await lib.WaitForFrames(page, 2);
    const reached = await page.evaluate(() => {
      const controls = [...document.querySelectorAll('#dock-buttons button, #status button, #share button')];
      return { line: document.getElementById('line').textContent, controls: controls.length, missed: controls.filter((control) => {
        const r = control.getBoundingClientRect();
        const hit = (x, y) => control.contains(document.elementFromPoint(x, y));
        return r.width === 0 || !hit(r.x + r.width / 2, r.y + r.height / 2) || !hit(r.x + r.width / 2, r.bottom - 1);
      }).map((control) => control.textContent) };
    });
    assert.match(reached.line, /No usable font/);
    assert.doesNotMatch(reached.line, /pointer/);
    assert.deepEqual([reached.controls, reached.missed], [12, []]);

    await page.click('#menu-button');
    await page.waitForFunction(() => window.ombrelStats.state === 'paused' && !document.getElementById('start').hidden);
    const pausedAt = await lib.Frames(page);
    const offered = await page.$$eval('#start button', (buttons) => buttons.filter((b) => !b.hidden).map((b) => b.textContent));
    assert.deepEqual(offered.filter((label) => !/full screen/i.test(label)), ['Go on', 'Stop']);
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(await lib.Frames(page), pausedAt);
    await page.click('#go-on-button');
    await lib.WaitForFrames(page, pausedAt + 3);
    assert.equal(await page.$eval('#start', (start) => start.hidden), true);
    await page.click('#menu-button');
    await page.waitForFunction(() => !document.getElementById('start').hidden);
    await page.click('#stop-button');
    await page.waitForFunction(() => window.ombrelStats.state === 'stopped');
    assert.equal(await page.$eval('#start-button', (b) => b.textContent), 'Start again');
    await page.close();
  } finally {
    if (phone !== browser) await lib.CloseBrowser(phone);
  }
});

// The page's downloads, caught where it clicks its link: the name and the bytes.
async function CatchDownloads(page) {
  await page.evaluate(() => {
    window.caughtDownloads = [];
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () {
      if (!this.download) return click.call(this);
      window.caughtDownloads.push(fetch(this.href).then((response) => response.arrayBuffer())
        .then((bytes) => ({ name: this.download, bytes: Array.from(new Uint8Array(bytes)) })));
    };
  });
}

async function Downloads(page, count) {
  await page.waitForFunction((n) => window.caughtDownloads.length >= n, {}, count);
  return page.evaluate(() => Promise.all(window.caughtDownloads));
}

// A PNG's pixels as the browser decodes them, R, G, B, A a pixel.
async function PngPixels(page, bytes) {
  const text = await page.evaluate(async (list) => {
    const bitmap = await createImageBitmap(new Blob([new Uint8Array(list)], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const data = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    let binary = '';
    for (let i = 0; i < data.length; i += 0x8000) binary += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return btoa(binary);
  }, bytes);
  return Buffer.from(text, 'base64');
}

test('Save picture and F12 download the frame on screen as ombrel-YYYYMMDD-HHMMSS.png; Record video a WebM; neither reaches the program', async () => {
  const [width, height] = [320, 200];
  const page = await lib.OpenPage(browser, server, 'isolated', width, height);
  await CatchDownloads(page);
  await page.click('#save-picture');
  await page.keyboard.press('F12');
  const pictures = await Downloads(page, 2);
  const words = lib.HeadlessFrame(width, height, 'frame\n');
  for (const picture of pictures) {
    assert.match(picture.name, /^ombrel-[0-9]{8}-[0-9]{6}\.png$/);
    assert.equal(lib.Differences(await PngPixels(page, picture.bytes), words, width, height), 'none');
  }
  await page.click('#record-video');
  assert.equal(await page.$eval('#record-video', (button) => button.textContent), 'Stop recording');
  await lib.WaitForMoreFrames(page, 20);
  await page.click('#record-video');
  const [, , video] = await Downloads(page, 3);
  assert.match(video.name, /^ombrel-[0-9]{8}-[0-9]{6}\.webm$/);
  assert.deepEqual(video.bytes.slice(0, 4), [0x1a, 0x45, 0xdf, 0xa3]);  // EBML, WebM's container
  assert.equal(await page.evaluate(() => document.pointerLockElement), null);
  assert.equal(await page.evaluate(() => window.ombrelStats.state), 'running');
  assert.deepEqual(page.ombrelErrors, []);
  await page.close();
});

// The wait between frames, at the 60 Hz refresh the headless browsers run: never less than
// 30 ms from a frame's end to the next frame's start. How many start-to-start gaps are two
// refreshes is said, not asserted: it depends on the frame's time on this machine.
test('at 60 Hz no frame starts less than 30 ms after the last one ended; the gaps in refreshes are said', async (t) => {
  const page = await lib.OpenPage(browser, server, 'isolated', 640, 360);
  await lib.WaitForMoreFrames(page, 90);
  const { starts, ends } = await page.evaluate(() => ({ starts: window.ombrelStats.frameStarts.slice(-80),
    ends: window.ombrelStats.frameEnds.slice(-80) }));
  const waits = starts.slice(1).map((start, i) => start - ends[i]);
  const cadence = lib.Cadence(starts);
  t.diagnostic(`${lib.engine}: ${cadence.perSecond.toFixed(1)} frames a second; `
    + `gaps of 2 refreshes ${cadence.two}, of 3 ${cadence.three}, other ${cadence.other} of ${cadence.gaps}; `
    + `shortest wait ${Math.min(...waits).toFixed(2)} ms`);
  assert.deepEqual(waits.filter((wait) => wait < 30), []);
  await page.close();
});

// Firefox in a real window takes the toolbar's height it hides entering full screen as a
// pointer move under the new lock. Start is clicked with X's own input, and forty frames later
// the view is still the start frame.
const realWindow = lib.engine === 'firefox' && ['Xvfb', 'xdotool'].every((tool) => spawnSync('which', [tool]).status === 0);
test('Firefox in a real window on Xvfb, Start clicked through X: the view is the headless start frame',
  { skip: !realWindow && 'Firefox with Xvfb and xdotool only' }, async () => {
    const xvfb = await lib.StartXvfb(1280, 800);
    const windowed = await lib.LaunchBrowser('firefox', { display: xvfb.display });
    try {
      for (const mode of ['plain', 'isolated', 'plain']) {
        const page = await windowed.newPage();
        await page.goto(`http://127.0.0.1:${server.address().port}/${mode}/`);
        await page.waitForFunction(() => window.ombrelStats.state === 'ready');
        const [x, y] = await page.evaluate(() => {
          const button = document.getElementById('start-button');
          button.scrollIntoView({ block: 'center' });
          const r = button.getBoundingClientRect();
          return [Math.round(window.mozInnerScreenX + r.x + r.width / 2), Math.round(window.mozInnerScreenY + r.y + r.height / 2)];
        });
        spawnSync('xdotool', ['mousemove', String(x), String(y), 'click', '1'], { env: { ...process.env, DISPLAY: xvfb.display } });
        await lib.WaitForFrames(page, 40);
        const shown = await page.evaluate(() => ({ width: document.getElementById('screen').width,
          height: document.getElementById('screen').height, locked: document.pointerLockElement !== null }));
        assert.deepEqual(shown, { width: 1280, height: 800, locked: true });
        await SameAsHeadless(page, 1280, 800, 'frame\n');
        await page.evaluate(() => document.exitFullscreen().catch(() => {}));
        await page.close();
      }
    } finally {
      await lib.CloseBrowser(windowed);
      xvfb.kill();
    }
  });
