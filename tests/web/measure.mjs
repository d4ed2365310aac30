// tests/web/measure.mjs [FRAMES] [ROUNDS] [PAGE...]: the page's figures beside the benchmark's,
// measured in one run, in each browser engine installed (chromium, and Firefox ESR through
// WebDriver BiDi; OMBREL_BROWSER=NAME for one): for each screen and thread count, the page's
// frame (the median over FRAMES frames, each after the pass's wait, with the conversion to the
// page's bytes, its part, and beside it the copy into the canvas, which follows the frame's
// end), the cadence (frames a second and how
// many start-to-start gaps are two refreshes of the headless browser's 60 Hz, three, or other),
// the same frames back to back in that browser (ombrel-bench in the page) and natively with four SSE2
// lanes (build/linux/ombrel-bench), natively again with the page's 30 ms sleep before each
// frame (what a frame costs a processor and caches that idled, as the page's do between
// frames), and the CPU time the whole browser uses per second while the page runs and while it
// is paused. One thread is the single-thread build; the others are
// the threaded one. Every row is measured once a round, the four kinds one after another, and
// each figure is the median of its rounds, so that a burst of other work on the machine moves
// one round and not the table. Each PAGE (build/web by default) is a build directory of the
// page, optionally followed by ? and words added to the page's query; with several, each is
// measured in turn within every row of every round, the first of them first in one round and
// last in the next, and each has its own line, so that builds are compared under the same
// load, each with the benchmark in chromium from its own directory. Nothing is asserted; the
// figures are for docs/performance.md.
// Run after scripts/web-tests.sh has built everything: node tests/web/measure.mjs
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import * as lib from './page_lib.mjs';

const frames = Number(process.argv[2] || 100);
const rounds = Number(process.argv[3] || 3);
const pages = (process.argv.length > 4 ? process.argv.slice(4) : [lib.webDir]).map((text) => {
  const [directory, query = ''] = text.split('?');
  return { name: text, directory: path.resolve(directory), query: query ? `&${query}` : '' };
});
const rows = [
  { width: 1920, height: 1080, threads: 1 },
  { width: 1920, height: 1080, threads: 8 },
  { width: 1920, height: 1080, threads: 15 },
  { width: 2880, height: 1800, threads: 8 },
];
const cpuSeconds = 3;
const Median = (list) => { const s = [...list].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

// User and system time, in seconds, of each process in a process's tree, from /proc.
function TreeCpuSeconds(root) {
  const processes = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(path.join('/proc', entry, 'stat'), 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      processes.set(Number(entry), { parent: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch (error) { /* ended while being read */ }
  }
  const tree = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, info] of processes) {
      if (!tree.has(pid) && tree.has(info.parent)) {
        tree.add(pid);
        grew = true;
      }
    }
  }
  const ticksPerSecond = Number(spawnSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).stdout) || 100;
  const seconds = new Map();
  for (const pid of tree) if (processes.has(pid)) seconds.set(pid, processes.get(pid).ticks / ticksPerSecond);
  return seconds;
}

// The time of the processes there at the end, less what each had at the start: one that ends
// meanwhile (a closed page's) takes its whole time with it, and is left out rather than
// counted as less than none.
async function CpuPerSecond(browser) {
  const pid = browser.process().pid;
  const before = TreeCpuSeconds(pid);
  const start = performance.now();
  await new Promise((resolve) => setTimeout(resolve, cpuSeconds * 1000));
  let used = 0;
  for (const [child, seconds] of TreeCpuSeconds(pid)) used += seconds - (before.get(child) || 0);
  return used / ((performance.now() - start) / 1000);
}

async function PageFigures(browser, server, query, { width, height, threads }) {
  const mode = threads === 1 ? 'plain' : 'isolated';
  const page = await lib.OpenPage(browser, server, mode, width, height, (threads === 1 ? '' : `&threads=${threads}`) + query);
  await lib.WaitForFrames(page, 20, 600000);
  const running = await CpuPerSecond(browser);
  await lib.WaitForFrames(page, (await lib.Frames(page)) + frames, 600000);
  const stats = await page.evaluate((n) => {
    const s = window.ombrelStats;
    return { build: s.build, frameMs: s.frameMs.slice(-n), convertMs: s.convertMs.slice(-n), showMs: s.showMs.slice(-n),
      starts: s.frameStarts.slice(-n) };
  }, frames);
  const { perSecond, two, three, other } = lib.Cadence(stats.starts);
  // Headless chromium keeps every tab focused, so the window's blur is sent by hand.
  await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
  await page.waitForFunction(() => window.ombrelStats.state === 'paused');
  await new Promise((resolve) => setTimeout(resolve, 500));
  const paused = await CpuPerSecond(browser);
  await page.close();
  return { build: stats.build, frame: Median(stats.frameMs), convert: Median(stats.convertMs), show: Median(stats.showMs),
    running, paused, perSecond, two, three, other };
}

function BenchArguments({ width, height, threads }) {
  return ['--threads', String(threads), '--frames', String(frames), '--size', `${width}x${height}`, '--pose', 'start'];
}

// The frame column of the benchmark's line for the size and the start pose.
function BenchFrame(output, { width, height }) {
  const match = new RegExp(`^${width}x${height}\\s+start\\s+\\S+\\s+(\\S+)`, 'm').exec(output);
  return match ? Number(match[1]) : NaN;
}

async function BrowserBench(browser, server, row) {
  const page = await browser.newPage();
  const port = server.address().port;
  await page.goto(`http://127.0.0.1:${port}/isolated/bench.html?${BenchArguments(row).join('&')}`);
  const pattern = new RegExp(`^${row.width}x${row.height}\\s+start\\s`, 'm');
  await page.waitForFunction((source) => new RegExp(source, 'm').test(document.getElementById('out').textContent),
    { timeout: 600000, polling: 100 }, pattern.source);
  const output = await page.$eval('#out', (out) => out.textContent);
  await page.close();
  return BenchFrame(output, row);
}

function NativeBench(row, extra = []) {
  const bench = path.join(lib.root, 'build/linux/ombrel-bench');
  const result = spawnSync(bench, ['--sse2', ...BenchArguments(row), ...extra], { encoding: 'utf8' });
  return result.status === 0 ? BenchFrame(result.stdout, row) : NaN;
}

// The bytes sent before the first frame of the threaded page, in a browser of its own so that
// its cache starts empty: a first visit, then a second.
async function BytesBeforeFirstFrame(name) {
  const server = await lib.StartServer(pages[0].directory);
  const browser = await lib.LaunchBrowser(name);
  const sent = [];
  for (let visit = 0; visit < 2; visit++) {
    server.bytesSent = 0;
    const page = await lib.OpenPage(browser, server, 'isolated', 1920, 1080);
    sent.push(server.bytesSent);
    await page.close();
  }
  await lib.CloseBrowser(browser);
  server.close();
  return sent;
}

const engineNames = process.env.OMBREL_BROWSER ? [process.env.OMBREL_BROWSER]
  : Object.keys(lib.engines).filter((name) => fs.existsSync(lib.engines[name]));
const servers = await Promise.all(pages.map((page) => lib.StartServer(page.directory)));
const browsers = [];
for (const name of engineNames) browsers.push(await lib.LaunchBrowser(name));
const fixed = (value) => (Number.isFinite(value) ? value.toFixed(2) : '-');
const measured = browsers.map(() => rows.map(() => pages.map(() => [])));
const benches = rows.map(() => []);
for (let round = 0; round < rounds; round++) {
  for (const [index, row] of rows.entries()) {
    const order = pages.map((_, i) => i);
    if (round % 2) order.reverse();
    for (const [b, browser] of browsers.entries()) {
      for (const i of order) {
        const figures = await PageFigures(browser, servers[i], pages[i].query, row);
        measured[b][index][i].push({ ...figures, bench: await BrowserBench(browser, servers[i], row) });
      }
    }
    benches[index].push({ native: NativeBench(row), slept: NativeBench(row, ['--gap', '30']) });
  }
}
for (const browser of browsers) await lib.CloseBrowser(browser);
for (const server of servers) server.close();
console.log(`medians of ${rounds} rounds of medians of ${frames} frames, ms per frame, start pose; `
  + 'cadence: frames a second and the gaps of 2 / 3 / other refreshes (60 Hz) of the last round; '
  + 'CPU: seconds of the whole browser\'s CPU time per second');
for (const [b, name] of engineNames.entries()) {
  console.log(`\n${name}`);
  const pageColumn = pages.length > 1 ? ' page |' : '';
  console.log(`| screen | threads |${pageColumn} page frame (its conversion; the show after it) | cadence | back to back in ${name} | native SSE2 `
    + '| native SSE2, 30 ms sleep first | CPU running | CPU paused |');
  console.log(`|---|---|${pages.length > 1 ? '---|' : ''}---|---|---|---|---|---|---|`);
  for (const [index, row] of rows.entries()) {
    const bench = (key) => fixed(Median(benches[index].map((m) => m[key])));
    const threads = row.threads === 1 ? '1 (single-thread build)' : String(row.threads);
    for (const [i, page] of pages.entries()) {
      const list = measured[b][index][i];
      const figure = (key) => fixed(Median(list.map((m) => m[key])));
      const last = list[list.length - 1];
      console.log(`| ${row.width}x${row.height} | ${threads} |${pages.length > 1 ? ` ${page.name} |` : ''} `
        + `${figure('frame')} (${figure('convert')}; ${figure('show')}) | ${last.perSecond.toFixed(1)} (${last.two} / ${last.three} / ${last.other}) `
        + `| ${figure('bench')} | ${bench('native')} | ${bench('slept')} `
        + `| ${figure('running')} | ${figure('paused')} |`);
    }
  }
  const [first, second] = await BytesBeforeFirstFrame(name);
  console.log(`bytes before the first frame, threaded page at 1920x1080: ${first} on a first visit, ${second} on a second`);
}
