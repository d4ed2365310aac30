// tests/web/measure.mjs [WxH] [FRAMES] [THREADS...]: the page's frame and present times in
// chromium, for the single-thread build and the threaded one (every core, or each THREADS
// count), as medians over FRAMES frames, each after the pass's 30 ms wait; then the frame
// benchmark in chromium on 1 and each THREADS count, frames back to back (nothing is asserted; the figures are for the
// README). Run after scripts/web-tests.sh has built everything: node tests/web/measure.mjs
import * as lib from './page_lib.mjs';

const [width, height] = (process.argv[2] || '1920x1080').split('x').map(Number);
const frames = Number(process.argv[3] || 100);
const Median = (list) => { const s = [...list].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

const server = await lib.StartServer();
const browser = await lib.LaunchBrowser();
const counts = process.argv.slice(4).map(Number);
const runs = [{ mode: 'plain', query: '' }, ...(counts.length ? counts : [0]).map((n) => ({
  mode: 'isolated', query: n ? `&threads=${n}` : '', threads: n })),
];
for (const { mode, query, threads } of runs) {
  const page = await lib.OpenPage(browser, server, mode, width, height, query);
  await lib.WaitForFrames(page, frames + 10, 600000);
  const stats = await page.evaluate((n) => {
    const s = window.ombrelStats;
    return { build: s.build, threads: navigator.hardwareConcurrency, frameMs: s.frameMs.slice(-n),
      convertMs: s.convertMs.slice(-n), showMs: s.showMs.slice(-n) };
  }, frames);
  const used = stats.build === 'threads' ? threads || stats.threads : 1;
  console.log(`${stats.build} build, ${used} thread(s), ${width}x${height}: `
    + `frame ${Median(stats.frameMs).toFixed(2)} ms, of which present ${(Median(stats.convertMs) + Median(stats.showMs)).toFixed(2)} ms `
    + `(conversion ${Median(stats.convertMs).toFixed(2)}, copy and putImageData ${Median(stats.showMs).toFixed(2)})`);
  await page.close();
}
for (const threads of [1, ...counts]) {
  const page = await browser.newPage();
  const args = ['--threads', threads, '--frames', frames, '--size', `${width}x${height}`, '--pose', 'start'];
  await page.goto(`http://127.0.0.1:${server.address().port}/isolated/bench.html?${args.join('&')}`);
  const pattern = new RegExp(`^${width}x${height}\\s+start\\s+(\\S+)\\s+(\\S+)`, 'm');
  await page.waitForFunction((source) => new RegExp(source, 'm').test(document.getElementById('out').textContent),
    { timeout: 600000, polling: 100 }, pattern.source);
  const [, work, frame] = pattern.exec(await page.$eval('#out', (out) => out.textContent));
  console.log(`ombrel-bench in chromium, ${threads} thread(s), ${width}x${height}: work ${work} ms, frame ${frame} ms`);
  await page.close();
}
await lib.CloseBrowser(browser);
server.close();
