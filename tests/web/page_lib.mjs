// tests/web/page_lib.mjs: what the browser tests share: a server of build/web on 127.0.0.1
// (with or without the headers of cross-origin isolation, without the font files, with an
// oversized font, without the reference-loop build), Debian's chromium started through
// puppeteer-core, touches sent to it, the canvas read back, and the frames ombrel-headless
// draws from a script, compared pixel for pixel.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
export const webDir = path.join(root, 'build/web');
export const headless = path.join(root, 'build/linux/ombrel-headless');

// The corner the figure can cover: six digits of glyph width plus spacing ("text1.txt").
const font = fs.readFileSync(path.join(root, 'assets/text1.txt'), 'utf8').trim().split(/\s+/).map(Number);
export const corner = { right: 6 * (font[2] + font[3]) - font[3] - 1, bottom: font[1] - 1 };

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.svg': 'image/svg+xml' };

export const bigFontBytes = 1 << 30;

// The shipped bitmap and then zeros up to bigFontBytes, with no length said beforehand, in
// chunks written as the page takes them; the bytes written are counted in server.bigFontSent.
function SendBigFont(server, full, response) {
  const chunk = Buffer.alloc(1 << 20);
  let sent = 0;
  const Send = () => {
    while (sent < bigFontBytes && !response.destroyed) {
      const piece = sent === 0 ? fs.readFileSync(full) : chunk;
      sent += piece.length;
      server.bigFontSent = sent;
      if (!response.write(piece)) return response.once('drain', Send);
    }
    response.end();
  };
  response.on('close', () => { server.bigFontDone = true; });
  Send();
}

// The first path segment says how to serve: "isolated" or "plain", then flags after dashes:
// "nofont" answers 404 for the font files, "bigfont" sends an oversized text1.bmp,
// "shortfont" only the first half of it, "nosimdbuild" answers 404 for the reference-loop
// build, "noworker" for the threads' worker script, "textjs" sends .js files as text/plain and
// "stall" sends half of each .wasm file and then nothing, "csp" sends a Content-Security-Policy that allows scripts from the page's own origin and no
// WebAssembly. Files are revalidated, as the package's server has them: an ETag answered with
// 304. A free port is taken, so tests never collide; server.bytesSent counts the bodies sent.
// The files are build/web's unless another build directory is given.
export function StartServer(directory = webDir) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const [, mode, ...rest] = url.pathname.split('/');
    const [base, ...flags] = mode.split('-');
    const file = rest.join('/') || 'index.html';
    const headers = { 'Cache-Control': 'no-cache' };
    if (base === 'isolated') {
      headers['Cross-Origin-Opener-Policy'] = 'same-origin';
      headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
    }
    if (flags.includes('csp')) headers['Content-Security-Policy'] = "script-src 'self'";
    const full = path.join(directory, path.normalize(file));
    const hidden = (flags.includes('nofont') && file.startsWith('text1.'))
      || (flags.includes('nosimdbuild') && file.startsWith('ombrel-nosimd.'))
      || (flags.includes('noworker') && file.endsWith('.worker.js'));
    if (hidden || !full.startsWith(directory) || !fs.existsSync(full) || !fs.statSync(full).isFile()) {
      response.writeHead(404, headers);
      response.end();
      return;
    }
    headers['Content-Type'] = flags.includes('textjs') && full.endsWith('.js') ? 'text/plain'
      : types[path.extname(full)] || 'application/octet-stream';
    const stat = fs.statSync(full);
    headers.ETag = `"${stat.size}-${stat.mtimeMs}-${mode}"`;
    if (request.headers['if-none-match'] === headers.ETag) {
      response.writeHead(304, headers);
      response.end();
      return;
    }
    response.writeHead(200, headers);
    if (flags.includes('bigfont') && file === 'text1.bmp' && request.method === 'GET') {
      SendBigFont(server, full, response);
      return;
    }
    let body = fs.readFileSync(full);
    if (flags.includes('shortfont') && file === 'text1.bmp') body = body.subarray(0, body.length >> 1);
    if (flags.includes('stall') && file.endsWith('.wasm')) {
      response.write(body.subarray(0, body.length >> 1));
      return;
    }
    if (request.method !== 'HEAD') server.bytesSent = (server.bytesSent || 0) + body.length;
    response.end(body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The engine the tests drive: OMBREL_BROWSER=chromium (the default) or firefox.
export const engine = process.env.OMBREL_BROWSER || 'chromium';
export const engines = { chromium: '/usr/bin/chromium', firefox: '/usr/bin/firefox-esr' };

// touch: a browser whose pages are on a touch screen (chromium's is set per page, by
// setViewport's hasTouch).
// display: an X display to open a real window on, instead of headless.
export async function LaunchBrowser(name = engine, { touch = false, display = null } = {}) {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), `ombrel-${name}-`));
  let browser;
  if (name === 'firefox') {
    // Firefox through WebDriver BiDi; a pointer lock asked for by a page that has had no
    // user gesture is refused, as in chromium, so none is faked here.
    browser = await puppeteer.launch({
      browser: 'firefox', executablePath: engines.firefox, headless: display === null, userDataDir, protocolTimeout: 120000,
      ...(display === null ? {} : { env: { ...process.env, DISPLAY: display }, args: ['--width=1280', '--height=800'] }),
      extraPrefsFirefox: { ...(touch ? { 'dom.maxtouchpoints.testing.value': 5 } : {}), 'full-screen-api.warning.timeout': 0, 'full-screen-api.transition-duration.enter': '0 0',
        'full-screen-api.transition-duration.leave': '0 0' },
    });
  } else {
    const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', `--user-data-dir=${userDataDir}`];
    // Chromium's sandbox refuses to start as root; nowhere else is it given up.
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    browser = await puppeteer.launch({
      executablePath: engines.chromium,
      headless: true, args, userDataDir, protocolTimeout: 120000,
    });
  }
  browser.ombrelProfile = userDataDir;
  browser.ombrelEngine = name;
  return browser;
}

// The page's window at a size and scale, on a screen of the same size: headless chromium
// keeps the window's size in full screen, so its screen is made the window's, as a real
// screen is what full screen fills (headless Firefox fills its screen).
export async function SetWindow(page, width, height, deviceScaleFactor = 1) {
  await page.setViewport({ width, height, deviceScaleFactor });
  if (page.browser().ombrelEngine !== 'chromium') return;
  const session = await page.createCDPSession();
  await session.send('Emulation.setDeviceMetricsOverride',
    { width, height, deviceScaleFactor, mobile: false, screenWidth: width, screenHeight: height });
}

// An Xvfb screen of its own, on the first free display number; stop it with kill().
export function StartXvfb(width, height) {
  const xvfb = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  return new Promise((resolve, reject) => {
    xvfb.stdout.once('data', (data) => resolve({ display: `:${String(data).trim()}`, kill: () => xvfb.kill() }));
    xvfb.once('exit', () => reject(new Error('Xvfb did not start')));
  });
}

export async function CloseBrowser(browser) {
  await browser.close();
  fs.rmSync(browser.ombrelProfile, { recursive: true, force: true });
}

// Opens the page at a fixed size, started without a click, and waits for its first frame.
export async function OpenPage(browser, server, mode, width, height, query = '', hasTouch = false) {
  const page = await browser.newPage();
  await page.setViewport({ width: Math.max(width, 320), height: Math.max(height, 200), hasTouch });
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.ombrelErrors = errors;
  const port = server.address().port;
  await page.goto(`http://127.0.0.1:${port}/${mode}/?size=${width}x${height}&start${query}`);
  await WaitForFrames(page, 1);
  return page;
}

export function Frames(page) { return page.evaluate(() => window.ombrelFrames); }

export async function WaitForFrames(page, count, timeout = 60000) {
  await page.waitForFunction((n) => window.ombrelFrames >= n, { timeout, polling: 20 }, count);
}

// Waits until at least count more passes have presented a frame.
export async function WaitForMoreFrames(page, count) {
  await WaitForFrames(page, (await Frames(page)) + count);
}

// The cadence of frames that started at these times (ms): frames a second, and how many
// start-to-start gaps are two refreshes of the headless browsers' 60 Hz, three, or other.
export function Cadence(starts) {
  const refresh = 1000 / 60;
  const gaps = starts.slice(1).map((start, i) => Math.round((start - starts[i]) / refresh));
  const count = (n) => gaps.filter((gap) => gap === n).length;
  return { perSecond: 1000 * gaps.length / (starts[starts.length - 1] - starts[0]), gaps: gaps.length,
    two: count(2), three: count(3), other: gaps.length - count(2) - count(3) };
}

// One touch event of the fingers at points [[x, y], ...] in page pixels, through the
// browser's own input, as a touch screen sends it.
export async function Touch(page, type, points) {
  if (!page.ombrelInput) page.ombrelInput = await page.createCDPSession();
  await page.ombrelInput.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y], id) => ({ x, y, id })),
  });
}

export function Line(page) { return page.$eval('#line', (line) => line.textContent); }

// The canvas as R, G, B, A bytes.
export async function ReadCanvas(page) {
  const text = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const bytes = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(binary);
  });
  return Buffer.from(text, 'base64');
}

// The colour words ombrel-headless draws at a size from a script, run from the build
// directory, where the font files are, or without them: then a copy of the tool runs from a
// folder of its own, since it also looks for the font beside itself.
export function HeadlessFrame(width, height, script, withFont = true) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'ombrel-headless-'));
  try {
    fs.writeFileSync(path.join(work, 'script.txt'), script);
    let tool = headless;
    if (!withFont) {
      tool = path.join(work, 'ombrel-headless');
      fs.copyFileSync(headless, tool);
      fs.chmodSync(tool, 0o755);
    }
    const result = spawnSync(tool, ['--size', `${width}x${height}`, '--raw', path.join(work, 'frame'),
      path.join(work, 'script.txt')], { cwd: withFont ? path.dirname(headless) : work, encoding: 'utf8' });
    if (result.status !== 0) throw new Error(`ombrel-headless failed: ${result.stderr}`);
    return fs.readFileSync(path.join(work, 'frame.colour'));
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

// Pixels that differ between the canvas bytes and the headless words, outside the figure's
// corner unless whole is set; with the first few, to say where.
export function Differences(rgba, words, width, height, whole = false) {
  let count = 0;
  const first = [];
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (!whole && x <= corner.right && y <= corner.bottom) continue;
      const i = y * width + x;
      const word = words.readUInt32LE(4 * i);
      const same = rgba[4 * i] === ((word >> 16) & 255) && rgba[4 * i + 1] === ((word >> 8) & 255)
        && rgba[4 * i + 2] === (word & 255) && rgba[4 * i + 3] === 255;
      if (!same) {
        count++;
        if (first.length < 3) first.push(`(${x}, ${y})`);
      }
    }
  }
  return count === 0 ? 'none' : `${count} pixels, first at ${first.join(' ')}`;
}
