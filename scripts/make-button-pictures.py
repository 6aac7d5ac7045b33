#!/usr/bin/python3
"""Writes the sample box's button pictures, box/radiobtn.bmp and
box/checkbtn.bmp: 8-bit palette BMPs of two stacked 16 x 16 halves, the upper
one "clear" and the lower one "set". The radio picture's pixels outside its
circle are palette index 255, which the toolkit leaves undrawn."""
import struct
import sys
from pathlib import Path

SIZE = 16
BLACK, WHITE, DARK, GRAY, OUTSIDE = 0, 1, 2, 3, 255
PALETTE = {BLACK: (0, 0, 0), WHITE: (255, 255, 255), DARK: (0x55, 0x55, 0x55),
           GRAY: (0xAA, 0xAA, 0xAA), OUTSIDE: (0xAA, 0xAA, 0xAA)}


def check_half(checked):
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            edge = x in (1, SIZE - 2) and 1 <= y <= SIZE - 2 or y in (1, SIZE - 2) and 1 <= x <= SIZE - 2
            inside = 2 <= x <= SIZE - 3 and 2 <= y <= SIZE - 3
            if x in (0, SIZE - 1) or y in (0, SIZE - 1):
                row.append(GRAY)
            elif edge:
                row.append(DARK)
            elif inside and checked and (3 <= x <= 6 and y in (x + 4, x + 5) or 6 <= x <= 12 and y in (16 - x, 17 - x)):
                row.append(BLACK)
            else:
                row.append(WHITE if inside else GRAY)
        rows.append(row)
    return rows


def radio_half(checked):
    c = (SIZE - 1) / 2
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            d2 = (x - c) ** 2 + (y - c) ** 2
            if d2 > 7.5 ** 2:
                row.append(OUTSIDE)
            elif d2 > 6.2 ** 2:
                row.append(DARK)
            elif checked and d2 <= 2.8 ** 2:
                row.append(BLACK)
            else:
                row.append(WHITE)
        rows.append(row)
    return rows


def bmp(rows):
    width, height = len(rows[0]), len(rows)
    stride = (width + 3) & ~3
    table = b"".join(bytes((PALETTE.get(i, (0, 0, 0))[2], PALETTE.get(i, (0, 0, 0))[1],
                            PALETTE.get(i, (0, 0, 0))[0], 0)) for i in range(256))
    pixels = b"".join(bytes(r) + bytes(stride - width) for r in reversed(rows))
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels), 2835, 2835, 256, 0)
    return header + info + table + pixels


def main():
    box = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[1] / "box"
    (box / "checkbtn.bmp").write_bytes(bmp(check_half(False) + check_half(True)))
    (box / "radiobtn.bmp").write_bytes(bmp(radio_half(False) + radio_half(True)))


if __name__ == "__main__":
    main()
