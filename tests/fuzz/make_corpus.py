#!/usr/bin/env python3
# tests/fuzz/make_corpus.py: writes the seed corpora of the two fuzz targets, valid and broken
# fonts and scripts. Run once by hand when a seed is added; the files are committed.
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
assets = os.path.join(here, "..", "..", "assets")


def bitmap(width, rows, fill=lambda x, y: (x * 40 + y * 7) & 0xFF):
    """A 24-bit bottom-up bitmap with a plain 54-byte header and padded rows."""
    padding = width % 4
    pixels = bytearray()
    for y in range(rows):
        for x in range(width):
            v = fill(x, y)
            pixels += bytes((v, (v * 3) & 0xFF, (v * 5) & 0xFF))
        pixels += bytes(padding)
    header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
    header += struct.pack("<IiiHHIIiiII", 40, width, rows, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + bytes(pixels)


def font_input(params, bmp):
    params = params.encode() if isinstance(params, str) else params
    assert len(params) < 256
    return bytes((len(params),)) + params + bmp


def write(folder, name, data):
    os.makedirs(os.path.join(here, "corpus", folder), exist_ok=True)
    with open(os.path.join(here, "corpus", folder, name), "wb") as f:
        f.write(data)


with open(os.path.join(assets, "text1.txt"), "rb") as f:
    shipped_params = f.read()
with open(os.path.join(assets, "text1.bmp"), "rb") as f:
    shipped_bitmap = f.read()

fonts = {
    "shipped": font_input(shipped_params, shipped_bitmap),
    "shipped_short_by_one": font_input(shipped_params, shipped_bitmap[:-1]),
    "shipped_header_only": font_input(shipped_params, shipped_bitmap[:54]),
    "shipped_no_bitmap": font_input(shipped_params, b""),
    "tiny_width1": font_input("10 2 1 1", bitmap(1, 20)),
    "tiny_width2_padding2": font_input("10 3 2 0", bitmap(2, 30)),
    "tiny_width3_padding3": font_input("10\n2\n3\n4\n", bitmap(3, 20)),
    "tiny_width4_no_padding": font_input("10 2 4 1", bitmap(4, 20)),
    "eleven_glyphs": font_input("11 2 2 1", bitmap(2, 22)),
    "four_glyphs": font_input("4 3 3 1", bitmap(3, 12)),
    "one_glyph": font_input("1 1 1 0", bitmap(1, 1)),
    "wide_glyph": font_input("10 1 40 0", bitmap(40, 10)),
    "tall_glyph": font_input("10 30 1 0", bitmap(1, 300)),
    "huge_spacing": font_input("10 2 2 2147483647", bitmap(2, 20)),
    "negative_spacing": font_input("10 2 2 -3", bitmap(2, 20)),
    "zero_count": font_input("0 2 2 1", bitmap(2, 20)),
    "zero_height": font_input("10 0 2 1", bitmap(2, 20)),
    "zero_width": font_input("10 2 0 1", bitmap(2, 20)),
    "negative_height": font_input("10 -2 2 1", bitmap(2, 20)),
    "negative_everything": font_input("-10 -2 -2 -1", bitmap(2, 20)),
    "product_overflows_32": font_input("65536 65536 65536 2", bitmap(2, 20)),
    "product_overflows_64": font_input("2147483647 2147483647 2147483647 0", bitmap(2, 20)),
    "product_wraps_to_small": font_input("1073741824 4 1 0", bitmap(1, 4)),
    "beyond_int": font_input("99999999999 2 2 1", bitmap(2, 20)),
    "count_wraps_to_ten": font_input("4294967306 2 2 1", bitmap(2, 20)),
    "width_wraps_to_two": font_input("10 2 -4294967294 1", bitmap(2, 20)),
    "three_integers": font_input("10 2 2", bitmap(2, 20)),
    "garbage_params": font_input("ten two two one", bitmap(2, 20)),
    "empty_params": font_input("", bitmap(2, 20)),
    "nul_in_params": font_input(b"10 2\x00 2 1", bitmap(2, 20)),
    "pixel_bytes_0d_0a_1a": font_input("10 1 1 0", bitmap(1, 10, lambda x, y: (0x0D, 0x0A, 0x1A)[y % 3])),
    "empty": b"",
}
for name, data in fonts.items():
    write("font", name, data)

scripts = {
    "start": b"# The start pose.\ntick 16\nframe 40\n",
    "off_centre": b"tick 16\nmove 30 -20\nframe 40\n",
    "every_command": b"down 87\nframe\nup 87\nmove 5 5\nrdown\nmove -40 12\nframe 2\nrup\nblur\nframe\ndown 27\nup 27\ntick 30\nframe 3\n",
    "light_keys": b"down 87\ndown 68\ndown 81\ndown 82\nframe 20\nup 87\nup 68\nup 81\nup 82\ndown 83\ndown 65\ndown 69\ndown 70\nframe 20\n",
    "escape_held": b"down 27\nframe\ndown 65\nframe\ndown 66\nup 27\nframe\n",
    "high_key_codes": b"down 256\ndown 65536\ndown 4294967295\nup 256\nup 4294967295\nframe\n",
    "huge_turn": b"rdown\nmove 1000000000 -1000000000\nframe\nmove -1000000000 0\nframe 2\nrup\n",
    "huge_slide": b"move 1000000000 1000000000\nframe 3\n",
    "tick_wrap": b"tick 4294967295\nframe 2\ntick 5000\nframe 5\ntick 0\nframe 3\n",
    "crlf_and_tabs": b"tick\t16\r\nframe 2\r\n\r\n  # comment\r\nmove\t-3\t4\r\n",
    "no_final_newline": b"frame",
    "empty": b"",
    "bad_unknown": b"frame\njump 3\n",
    "bad_too_many": b"move 1 2 3\n",
    "bad_too_few": b"down\n",
    "bad_number": b"tick 1.5\n",
    "bad_sign_only": b"frame -\n",
    "bad_negative_frames": b"frame -1\n",
    "bad_out_of_range": b"tick 4294967296\n",
    "bad_wrapping_number": b"frame 18446744073709551620\n",
    "bad_nul": b"frame\x00 1\n",
    "bad_high_bytes": b"\xff\xfe frame\n",
    "bad_long_line": b"frame" + b" 1" * 600 + b"\n",
    "long_comment": b"#" + b"-" * 1023 + b"\nframe\n",
}
for name, data in scripts.items():
    write("script", name, data)
