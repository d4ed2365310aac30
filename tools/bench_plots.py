#!/usr/bin/env python3
"""Draws ombrel-bench's output as SVG pictures, with nothing but Python's standard library.

    tools/bench_plots.py scaling BENCH-OUTPUT OUT.svg [NOTE]
        from `ombrel-bench --scaling`: for each size, the frame's speed-up over one thread on
        1 to N threads, beside what N one-thread copies run side by side gave together (the
        most the machine gives that many separate renders) and the ideal N times.
    tools/bench_plots.py timeline BENCH-OUTPUT OUT.svg [NOTE]
        from `ombrel-bench --timeline` at one size and pose: one bar a thread, where its time
        in the frame went, from the hand-off of the row bands until the call returned.

NOTE, when given, is a line under the title naming the machine, date and load. The benchmark's
output goes into the picture's description, so the figures stay with it.
"""
import re
import sys
from xml.sax.saxutils import escape

FONT = 'font-family="DejaVu Sans, Verdana, sans-serif"'
INK = '#222'
GRID = '#ddd'
# One colour a size in the scaling plot; the timeline's steps have their own.
SIZE_COLOURS = ['#1f5fa8', '#c8501e', '#2a8a3e', '#7a3fa0']


class Svg:
    def __init__(self, width, height, description=''):
        self.width, self.height = width, height
        self.description = description
        self.parts = []

    def add(self, text):
        self.parts.append(text)

    def text(self, x, y, words, size=13, anchor='start', weight='normal', fill=INK, rotate=None):
        turn = f' transform="rotate({rotate} {x:.1f} {y:.1f})"' if rotate is not None else ''
        self.add(f'<text x="{x:.1f}" y="{y:.1f}" font-size="{size}" text-anchor="{anchor}" '
                 f'font-weight="{weight}" fill="{fill}"{turn}>{escape(words)}</text>')

    def line(self, x1, y1, x2, y2, stroke=INK, width=1, dash=None):
        dashes = f' stroke-dasharray="{dash}"' if dash else ''
        self.add(f'<line x1="{x1:.1f}" y1="{y1:.1f}" x2="{x2:.1f}" y2="{y2:.1f}" stroke="{stroke}" '
                 f'stroke-width="{width}"{dashes}/>')

    def polyline(self, points, stroke, width=2, dash=None):
        dashes = f' stroke-dasharray="{dash}"' if dash else ''
        path = ' '.join(f'{x:.1f},{y:.1f}' for x, y in points)
        self.add(f'<polyline points="{path}" fill="none" stroke="{stroke}" stroke-width="{width}"{dashes}/>')

    def rect(self, x, y, w, h, fill, title=None, stroke=None):
        edge = f' stroke="{stroke}" stroke-width="0.5"' if stroke else ''
        tip = f'<title>{escape(title)}</title>' if title else ''
        self.add(f'<rect x="{x:.2f}" y="{y:.2f}" width="{max(w, 0):.2f}" height="{h:.2f}" fill="{fill}"{edge}>'
                 f'{tip}</rect>')

    def circle(self, x, y, r, fill, title=None):
        tip = f'<title>{escape(title)}</title>' if title else ''
        self.add(f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{r}" fill="{fill}">{tip}</circle>')

    def write(self, path):
        with open(path, 'w', encoding='utf-8') as f:
            f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{self.width}" height="{self.height}" '
                    f'viewBox="0 0 {self.width} {self.height}" {FONT}>\n')
            if self.description:
                f.write(f'<desc>{escape(self.description)}</desc>\n')
            f.write(f'<rect width="{self.width}" height="{self.height}" fill="white"/>\n')
            for part in self.parts:
                f.write(part + '\n')
            f.write('</svg>\n')


def nice_step(span, ticks):
    """A round step (1, 2 or 5 times a power of ten) giving about that many ticks."""
    raw = span / ticks
    power = 10 ** len(str(int(raw))) / 10 if raw >= 1 else 1
    while power > raw:
        power /= 10
    for factor in (1, 2, 5, 10):
        if power * factor >= raw:
            return power * factor
    return power * 10


def fail(message):
    sys.exit(f'bench_plots.py: {message}')


def read_scaling(path):
    """{size: [(threads, speed-up, copies' rate)]} in the order the sizes came, and the header."""
    series = {}
    header = ''
    with open(path, encoding='utf-8') as f:
        for line in f:
            if line.startswith('ombrel-bench:'):
                header = line.split(':', 1)[1].strip()
            fields = line.split()
            if len(fields) == 9 and fields[0] == 'scaling' and fields[3].isdigit():
                size, pose = fields[1], fields[2]
                series.setdefault(f'{size} {pose}', []).append((int(fields[3]), float(fields[5]), float(fields[7])))
    if not series:
        fail(f'{path} holds no "scaling" lines of ombrel-bench --scaling')
    return series, header


def described(source, note):
    with open(source, encoding='utf-8') as f:
        output = f.read()
    return (note + '\n' if note else '') + output


def plot_scaling(source, out, note):
    series, header = read_scaling(source)
    most = max(t for points in series.values() for t, _, _ in points)
    top = max([most] + [max(s, r) for points in series.values() for _, s, r in points])
    svg = Svg(840, 520, described(source, note))
    left, right, top_edge, bottom = 70, 560, 78, 460
    def x_at(t):
        return left + (t - 1) / max(most - 1, 1) * (right - left)
    def y_at(v):
        return bottom - v / top * (bottom - top_edge)

    svg.text(20, 28, 'Frame speed-up with threads, beside separate one-thread renders', 17, weight='bold')
    svg.text(20, 48, header, 12, fill='#555')
    if note:
        svg.text(20, 64, note, 12, fill='#555')
    step = nice_step(top, 8)
    v = 0.0
    while v <= top + 1e-9:
        svg.line(left, y_at(v), right, y_at(v), GRID)
        svg.text(left - 8, y_at(v) + 4, f'{v:g}', 12, 'end')
        v += step
    tick = 1 if most <= 16 else int(nice_step(most, 12))
    for t in range(1, most + 1):
        if t == 1 or t % tick == 0:
            svg.line(x_at(t), bottom, x_at(t), bottom + 5)
            svg.text(x_at(t), bottom + 20, str(t), 12, 'middle')
    svg.line(left, bottom, right, bottom)
    svg.line(left, top_edge, left, bottom)
    svg.text((left + right) / 2, bottom + 42, 'threads drawing one frame (and copies run side by side)', 13, 'middle')
    svg.text(22, (top_edge + bottom) / 2, 'times one thread\'s speed', 13, 'middle', rotate=-90)
    # The ideal: N threads, N times the speed.
    svg.polyline([(x_at(1), y_at(1)), (x_at(most), y_at(most))], '#999', 1, '2 4')

    legend_y = top_edge + 4
    svg.line(right + 20, legend_y, right + 44, legend_y, '#999', 1, '2 4')
    svg.text(right + 50, legend_y + 4, 'N times', 12)
    for i, (name, points) in enumerate(series.items()):
        colour = SIZE_COLOURS[i % len(SIZE_COLOURS)]
        svg.polyline([(x_at(t), y_at(r)) for t, _, r in points], colour, 1.5, '6 4')
        svg.polyline([(x_at(t), y_at(s)) for t, s, _ in points], colour, 2.5)
        for t, s, r in points:
            svg.circle(x_at(t), y_at(s), 3.5, colour, f'{name}, {t} threads: {s:.2f} times one thread; '
                                                       f'{t} copies together {r:.2f} times one copy')
        y = legend_y + 26 + i * 46
        svg.line(right + 20, y, right + 44, y, colour, 2.5)
        svg.circle(right + 32, y, 3.5, colour)
        svg.text(right + 50, y + 4, f'{name}: N threads', 12)
        svg.line(right + 20, y + 18, right + 44, y + 18, colour, 1.5, '6 4')
        svg.text(right + 50, y + 22, f'{name}: N copies', 12)
    svg.write(out)


TIMELINE_STEPS = [  # name in the output, label, colour
    ('starts', 'waiting to start', '#c9c9c9'),
    ('clear', 'clear', '#7fb3e0'),
    ('faces', 'faces', '#1f5fa8'),
    ('out', 'out (unpack, glows, write)', '#e0a030'),
    ('idle', 'idle at the end', '#f1d9d0'),
]
THREAD_LINE = re.compile(r'thread\s+(\d+): in\s+(\d+) frames, starts\s+([\d.]+), groups\s+([\d.]+): clear\s+([\d.]+) '
                         r'faces\s+([\d.]+) out\s+([\d.]+), idle at the end\s+([\d.]+)')
BANDS_LINE = re.compile(r'bands on (\d+) thread\(s\), (\d+) taking part: setup ([\d.]+) us, then ([\d.]+) us on the threads')


def read_timeline(path):
    """The first size and pose of the output: its name, the call's length, the thread rows, the header."""
    rows = []
    name = header = ''
    call = setup = None
    with open(path, encoding='utf-8') as f:
        lines = f.read().split('\n')
    for line in lines:
        if line.startswith('ombrel-bench:'):
            header = line.split(':', 1)[1].strip()
        fields = line.split()
        m = BANDS_LINE.search(line)
        if m:
            if call is not None:
                break  # the next size or pose
            setup, call = float(m.group(3)), float(m.group(4))
            continue
        if call is None and len(fields) == 8 and re.match(r'^\d+x\d+$', fields[0]):
            name = f'{fields[0]} {fields[1]}'
        m = THREAD_LINE.search(line)
        if m and call is not None:
            values = [float(g) for g in m.groups()]
            rows.append({'thread': int(values[0]), 'frames': int(values[1]), 'starts': values[2],
                         'groups': values[3], 'clear': values[4], 'faces': values[5], 'out': values[6],
                         'idle': values[7]})
    if call is None or not rows:
        fail(f'{path} holds no thread lines of ombrel-bench --timeline')
    return name, setup, call, rows, header


def plot_timeline(source, out, note):
    name, setup, call, rows, header = read_timeline(source)
    row_height, gap = 20, 6
    left, right, top_edge = 90, 740, 112
    bottom = top_edge + len(rows) * (row_height + gap)
    svg = Svg(800, bottom + 90, described(source, note))
    longest = max([call] + [sum(r[s] for s, _, _ in TIMELINE_STEPS) for r in rows])
    def x_at(us):
        return left + us / longest * (right - left)

    svg.text(20, 28, f'Where each thread\'s time went in one frame ({name})', 17, weight='bold')
    svg.text(20, 48, header, 12, fill='#555')
    svg.text(20, 64, f'each step the median over the frames, in microseconds from the hand-off of the row '
                     f'bands to the threads', 12, fill='#555')
    svg.text(20, 80, f'(after {setup:g} us of setup on the calling thread) until the call returned', 12, fill='#555')
    if note:
        svg.text(20, 96, note, 12, fill='#555')
    step = nice_step(longest, 8)
    v = 0.0
    while v <= longest + 1e-9:
        svg.line(x_at(v), top_edge - 4, x_at(v), bottom, GRID)
        svg.text(x_at(v), bottom + 18, f'{v:g}', 12, 'middle')
        v += step
    svg.text((left + right) / 2, bottom + 38, 'microseconds after the hand-off', 13, 'middle')
    total = re.search(r'(\d+) frames after', header)
    for i, r in enumerate(rows):
        y = top_edge + i * (row_height + gap)
        svg.text(left - 8, y + row_height - 5, f'thread {r["thread"]}', 12, 'end')
        at = 0.0
        for step_name, label, colour in TIMELINE_STEPS:
            svg.rect(x_at(at), y, x_at(at + r[step_name]) - x_at(at), row_height, colour,
                     f'thread {r["thread"]}: {label} {r[step_name]:g} us ({r["groups"]:g} row groups, '
                     f'in {r["frames"]} frames)')
            at += r[step_name]
        # A thread that started after the work was all taken had no part in that frame.
        if total and r['frames'] < int(total.group(1)):
            svg.text(x_at(at) + 6, y + row_height - 5, f'in {r["frames"]} of {total.group(1)} frames', 11, fill='#666')
    # The call's own median end; a bar's steps are medians each, so their sum may miss it a little.
    svg.line(x_at(call), top_edge - 8, x_at(call), bottom + 2, INK, 1.5, '4 3')
    svg.text(x_at(call), top_edge - 12, f'the call returns: {call:g} us', 12, 'end')
    x = 20
    for _, label, colour in TIMELINE_STEPS:
        svg.rect(x, bottom + 58, 14, 14, colour, stroke='#888')
        svg.text(x + 20, bottom + 70, label, 12)
        x += 30 + 7.2 * len(label)
    svg.write(out)


def main(argv):
    if len(argv) not in (4, 5) or argv[1] not in ('scaling', 'timeline'):
        sys.exit(__doc__)
    note = argv[4] if len(argv) == 5 else ''
    (plot_scaling if argv[1] == 'scaling' else plot_timeline)(argv[2], argv[3], note)


if __name__ == '__main__':
    main(sys.argv)
