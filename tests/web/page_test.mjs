// tests/web/page_test.mjs: the page in Debian's chromium, both builds (threads where the page
// is cross-origin isolated, a single thread where it is not), compared with the frames
// ombrel-headless draws from the same input. Run by scripts/web-tests.sh after the web and
// linux builds.
import assert from 'node:assert/strict';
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

for (const build of [{ name: 'threads', mode: 'isolated' }, { name: 'single thread', mode: 'plain' }]) {
  describe(`the ${build.name} build`, () => {
    for (const [width, height] of [[640, 480], [1280, 720]]) {
      test(`first frame at ${width}x${height} is the headless one outside the figure's corner`, async () => {
        const page = await lib.OpenPage(browser, server, build.mode, width, height);
        assert.equal(await page.evaluate(() => window.ombrelStats.build), build.mode === 'isolated' ? 'threads' : 'single');
        await SameAsHeadless(page, width, height, 'frame\n');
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

test('without ?start a click starts it, full screen with the pointer locked, at the window size in device pixels', async () => {
  const page = await browser.newPage();
  await page.setViewport({ width: 450, height: 250, deviceScaleFactor: 2 });
  await page.goto(`http://127.0.0.1:${server.address().port}/isolated/`);
  assert.match(await page.$eval('#line', (line) => line.textContent), /Click/);
  await page.mouse.click(100, 100);
  await lib.WaitForFrames(page, 1);
  const shown = await page.evaluate(() => ({
    width: document.getElementById('screen').width, height: document.getElementById('screen').height,
    fullScreen: document.fullscreenElement !== null, locked: document.pointerLockElement !== null,
  }));
  assert.deepEqual(shown, { width: 900, height: 500, fullScreen: true, locked: true });
  await SameAsHeadless(page, 900, 500, 'frame\n');
  await page.close();
});

test('focus loss (a blur, a lost pointer lock) stops the frames and says how to go on; Escape or a click resumes them; Escape then stops', async () => {
  const page = await lib.OpenPage(browser, server, 'plain', 320, 200);
  await Settle(page);
  // Headless chromium keeps every tab focused, so the window's blur is sent by hand.
  await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
  await page.waitForFunction(() => window.ombrelStats.state === 'paused');
  const stoppedAt = await lib.Frames(page);
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal(await lib.Frames(page), stoppedAt);
  assert.match(await page.$eval('#line', (line) => line.textContent), /Escape/);
  await page.keyboard.press('Escape');
  await lib.WaitForFrames(page, stoppedAt + 3);
  assert.equal(await page.$eval('#line', (line) => line.textContent), '');

  // A click locks the pointer; losing the lock is a focus loss too, and a click goes on.
  await page.evaluate(() => window.dispatchEvent(new FocusEvent('focus')));
  await page.mouse.click(100, 100);
  await page.waitForFunction(() => document.pointerLockElement !== null);
  await page.evaluate(() => document.exitPointerLock());
  await page.waitForFunction(() => window.ombrelStats.state === 'paused');
  const pausedAt = await lib.Frames(page);
  await page.mouse.click(100, 100);
  await lib.WaitForFrames(page, pausedAt + 3);

  await page.keyboard.press('Escape');
  await page.waitForFunction(() => window.ombrelStats.state === 'stopped');
  const endedAt = await lib.Frames(page);
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal(await lib.Frames(page), endedAt);
  assert.match(await page.$eval('#line', (line) => line.textContent), /stopped/);
  await page.close();
});

// An odd size, whose pixel count is no multiple of the present's four-pixel steps.
test('without the font files the frame has no figure', async () => {
  const page = await lib.OpenPage(browser, server, 'plain-nofont', 317, 201);
  await SameAsHeadless(page, 317, 201, 'frame\n', true);
  await page.close();
});

test('a size that cannot be used is refused with a line saying why', async () => {
  const cases = [
    { name: 'not WxH', query: '?size=640x&start', line: /not WxH/ },
    { name: 'a zero side', query: '?size=0x480&start', line: /not WxH/ },
    { name: 'more pixels than the frame buffers can hold', query: '?size=40000x40000&start', line: /not enough memory/ },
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
