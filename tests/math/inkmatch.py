#!/usr/bin/env python3
"""Ink agreement of two pictures of one formula.

Usage: inkmatch.py OURS.png REFERENCE.png

Both pictures are read through ImageMagick as grey on white, ink is every
pixel darker than half grey, and each is trimmed to its ink. With the two ink
boxes' centres laid on each other (and the best of the shifts up to two
pixels, for the half pixel either rounding may cost), it prints

    agreement OURS_SHARE REF_SHARE WIDTH_RATIO HEIGHT_RATIO

where a share is the part of that picture's ink within 2 pixels (Euclidean)
of the other's ink and the ratios are our ink box's sides over the
reference's. The ink box is measured to a part of a pixel: each edge row
(column) counts by its darkest pixel, as a partly covered pixel of an
antialiased picture is drawn, so that where a picture's grid cuts the
formula does not change its size by a pixel. Exit status 1 when a picture cannot be read or holds no ink.
"""
import subprocess
import sys

RADIUS = 2


def read(path):
    pgm = subprocess.run(["convert", path, "-background", "white", "-flatten", "-colorspace", "Gray",
                          "-depth", "8", "pgm:-"], capture_output=True, check=True).stdout
    fields, pos = [], 0
    while len(fields) < 4:
        while pgm[pos:pos + 1].isspace():
            pos += 1
        if pgm[pos:pos + 1] == b"#":
            pos = pgm.index(b"\n", pos)
            continue
        end = pos
        while not pgm[end:end + 1].isspace():
            end += 1
        fields.append(pgm[pos:end])
        pos = end
    pos += 1
    w, h = int(fields[1]), int(fields[2])
    data = pgm[pos:pos + w * h]
    ink = {(i % w, i // w) for i, v in enumerate(data) if v < 128}
    if not ink:
        raise ValueError(path + ": no ink")
    x0 = min(x for x, _ in ink); y0 = min(y for _, y in ink)
    # The box: rows and columns with any ink, the edge ones by their coverage.
    rows = [0.0] * h
    cols = [0.0] * w
    for i, v in enumerate(data):
        if v < 255:
            cover = (255 - v) / 255
            rows[i // w] = max(rows[i // w], cover)
            cols[i % w] = max(cols[i % w], cover)

    def extent(cover):
        used = [k for k, c in enumerate(cover) if c > 0]
        first, last = used[0], used[-1]
        return (last - first - 1) + cover[first] + cover[last] if last > first else cover[first]
    return {(x - x0, y - y0) for x, y in ink}, extent(cols), extent(rows)


OFFSETS = [(dx, dy) for dx in range(-RADIUS, RADIUS + 1) for dy in range(-RADIUS, RADIUS + 1)
           if dx * dx + dy * dy <= RADIUS * RADIUS]


def share(a, b, sx, sy):
    """Part of a's pixels (shifted by sx, sy) with a pixel of b within the radius."""
    near = 0
    for x, y in a:
        px, py = x + sx, y + sy
        for dx, dy in OFFSETS:
            if (px + dx, py + dy) in b:
                near += 1
                break
    return near / len(a)


def main():
    try:
        ours, ow, oh = read(sys.argv[1])
        ref, rw, rh = read(sys.argv[2])
    except (subprocess.CalledProcessError, ValueError, IndexError) as e:
        print("inkmatch:", e, file=sys.stderr)
        return 1
    cx, cy = round((rw - ow) / 2), round((rh - oh) / 2)
    best = None
    for sx in range(cx - 1, cx + 2):
        for sy in range(cy - 1, cy + 2):
            a = share(ours, ref, sx, sy)
            b = share(ref, ours, -sx, -sy)
            if best is None or min(a, b) > min(best):
                best = (a, b)
    print("agreement %.4f %.4f %.4f %.4f" % (best[0], best[1], ow / rw, oh / rh))
    return 0


if __name__ == "__main__":
    sys.exit(main())
