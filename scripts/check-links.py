#!/usr/bin/env python3
"""Every relative link and image in README.md and docs/*.md points at something that exists:
a file or folder of the source tree and, after a '#', a heading of the Markdown file it names
(as the web view of a repository makes its anchors). Links to other sites are not followed.
Text in code blocks and code spans is no link. One line per broken link, status 1 when there
is any.
    scripts/check-links.py [SOURCE-TREE] [FILE.md]...   (default: the tree this is in, and
                                                          its README.md and docs/*.md)
"""
import os
import re
import sys
import urllib.parse

INLINE = re.compile(r'!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*<?([^)\s>]*)>?(?:\s+"[^"]*")?\s*\)')
REFERENCE = re.compile(r'^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s+.*)?$')
HTML = re.compile(r'\b(?:src|href|srcset)\s*=\s*(?:"([^"]*)"|\'([^\']*)\')', re.IGNORECASE)
FENCE = re.compile(r'^\s{0,3}(```+|~~~+)')
HEADING = re.compile(r'^\s{0,3}#{1,6}\s+(.*?)\s*#*\s*$')


def prose_lines(text):
    """(line number, line) for each line outside code blocks, code spans blanked out."""
    fence = None
    previous_blank = True
    indented = False
    for number, line in enumerate(text.split('\n'), 1):
        opening = FENCE.match(line)
        if fence is not None:
            if opening and opening.group(1)[0] == fence[0] and len(opening.group(1)) >= len(fence):
                fence = None
            continue
        if opening:
            fence = opening.group(1)
            continue
        blank = line.strip() == ''
        # An indented block starts after a blank line and lasts until a line that is not.
        if not blank and (line.startswith('    ') or line.startswith('\t')) and (previous_blank or indented):
            indented = True
            previous_blank = False
            continue
        if not blank:
            indented = False
        previous_blank = blank
        yield number, re.sub(r'(`+)(.+?)\1', lambda m: ' ' * len(m.group(0)), line)


def anchor(heading):
    """The anchor a heading gets: its text without markup, lower case, punctuation dropped,
    blanks turned into hyphens."""
    text = re.sub(r'!?\[([^\]]*)\]\([^)]*\)', r'\1', heading)
    text = text.lower().replace('`', '')
    text = re.sub(r'[^\w\- ]', '', text)
    return text.replace(' ', '-')


def anchors_of(path, cache={}):
    if path not in cache:
        found = set()
        seen = {}
        with open(path, encoding='utf-8') as f:
            for _, line in prose_lines(f.read()):
                m = HEADING.match(line)
                if m:
                    base = anchor(m.group(1))
                    n = seen.get(base, 0)
                    seen[base] = n + 1
                    found.add(base if n == 0 else f'{base}-{n}')
        cache[path] = found
    return cache[path]


def paragraphs(text):
    """(first line number, lines) of each run of prose lines: a link's text may wrap."""
    lines = []
    for number, line in prose_lines(text):
        if lines and (line.strip() == '' or number != lines[-1][0] + 1):
            yield lines
            lines = []
        if line.strip() != '':
            lines.append((number, line))
    if lines:
        yield lines


def targets(lines):
    """(line number, target) of each link in a paragraph, numbered by the line it starts on."""
    joined = ''
    starts = []
    for number, line in lines:
        starts.append((len(joined), number))
        joined += line + ' '
        m = REFERENCE.match(line)
        if m:
            yield number, m.group(1)

    def line_at(offset):
        return max(n for at, n in starts if at <= offset)

    for m in INLINE.finditer(joined):
        yield line_at(m.start()), m.group(1)
    for m in HTML.finditer(joined):
        # A srcset lists "URL width" pairs.
        for candidate in (m.group(1) if m.group(1) is not None else m.group(2)).split(','):
            if candidate.strip():
                yield line_at(m.start()), candidate.split()[0]


def main(argv):
    root = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
    files = argv[2:]
    if not files:
        docs = os.path.join(root, 'docs')
        files = ['README.md'] + sorted(os.path.join('docs', n) for n in os.listdir(docs) if n.endswith('.md'))
    broken = []
    links = 0
    for name in files:
        path = os.path.join(root, name)
        with open(path, encoding='utf-8') as f:
            text = f.read()
        for paragraph in paragraphs(text):
            for number, target in targets(paragraph):
                if re.match(r'^[a-z][a-z0-9+.-]*:', target, re.IGNORECASE) or target.startswith('//'):
                    continue  # another site, or mail
                links += 1
                where, _, fragment = target.partition('#')
                where = urllib.parse.unquote(where.split('?')[0])
                file = os.path.normpath(os.path.join(os.path.dirname(path), where)) if where else path
                relative = os.path.relpath(file, root)
                if relative.startswith('..'):
                    broken.append(f'{name}:{number}: {target} points outside the source tree')
                elif not os.path.exists(file):
                    broken.append(f'{name}:{number}: {target}: there is no {relative}')
                elif fragment and file.endswith('.md') and urllib.parse.unquote(fragment) not in anchors_of(file):
                    broken.append(f'{name}:{number}: {target}: {relative} has no heading #{fragment}')
    for line in broken:
        print(line)
    if broken:
        print(f'links: {len(broken)} of {links} relative links in {len(files)} files are broken')
        return 1
    print(f'links: all {links} relative links and images in {len(files)} files point at what exists')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
