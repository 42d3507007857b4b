#!/usr/bin/env python3
"""Builds an OpenType (CFF) glyph font from a folder of SVG sources, one per glyph.

A source is named HHHH-name.svg (HHHH: the code point in hex) and drawn on a 32 x 32
grid (viewBox 0 0 32 32, y down, baseline at y = 26). A root attribute data-origin="X Y"
puts the glyph's origin at that grid point instead of (0, 26): cursor glyphs keep their
hot spot there. Each <path> is filled, or, with
fill="none", stroked with its stroke-width and round joins and caps. The strokes and
fills of a glyph are merged into one clean outline. Usage:
    glyphfont.py SOURCE_FOLDER OUTPUT_FILE FAMILY
"""
import math
import os
import re
import sys
import xml.etree.ElementTree as ET

from booleanOperations import BooleanOperationManager
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.boundsPen import BoundsPen
from fontTools.pens.pointPen import PointToSegmentPen
from fontTools.pens.recordingPen import RecordingPen
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.svgLib.path import parse_path

UNITS_PER_EM = 1024
GRID = 32                 # grid units per em
SCALE = UNITS_PER_EM // GRID
BASELINE = 26             # grid row of the baseline
ASCENT, DESCENT = BASELINE * SCALE, (GRID - BASELINE) * SCALE
NAME = re.compile(r"^([0-9A-Fa-f]{4,6})-([A-Za-z0-9_]+)\.svg$")


class Contour:
    """A closed contour of points for the boolean operations, in font units."""

    def __init__(self, points):
        self.points = points  # [(x, y, segment type or None)]

    def __len__(self):
        return len(self.points)

    def drawPoints(self, pen):
        pen.beginPath()
        for x, y, kind in self.points:
            pen.addPoint((x, y), segmentType=kind)
        pen.endPath()


def to_font(point, origin=(0, BASELINE)):
    x, y = point
    return (round((x - origin[0]) * SCALE, 3), round((origin[1] - y) * SCALE, 3))


def flatten(recording):
    """Polylines (list of points, closed flag) from a recorded SVG path."""
    lines, current, start = [], [], None
    for op, args in recording.value:
        if op == "moveTo":
            if len(current) > 1:
                lines.append((current, False))
            current = [args[0]]
            start = args[0]
        elif op == "lineTo":
            current.append(args[0])
        elif op in ("curveTo", "qCurveTo"):
            p0 = current[-1]
            pts = [p0] + list(args)
            steps = 24
            for i in range(1, steps + 1):
                t = i / steps
                current.append(bezier(pts, t))
        elif op == "closePath":
            if current and current[-1] != start:
                current.append(start)
            lines.append((current, True))
            current = []
        elif op == "endPath":
            if len(current) > 1:
                lines.append((current, False))
            current = []
    if len(current) > 1:
        lines.append((current, False))
    return lines


def bezier(points, t):
    while len(points) > 1:
        points = [((1 - t) * a[0] + t * b[0], (1 - t) * a[1] + t * b[1]) for a, b in zip(points, points[1:])]
    return points[0]


def circle(center, radius):
    """A circle of four cubic arcs, counter-clockwise in font units."""
    cx, cy = center
    k = 0.5522847498 * radius
    pts = []
    for i in range(4):
        a0 = i * math.pi / 2
        a1 = a0 + math.pi / 2
        p0 = (cx + radius * math.cos(a0), cy + radius * math.sin(a0))
        p1 = (cx + radius * math.cos(a1), cy + radius * math.sin(a1))
        c0 = (p0[0] - k * math.sin(a0), p0[1] + k * math.cos(a0))
        c1 = (p1[0] + k * math.sin(a1), p1[1] - k * math.cos(a1))
        pts += [(p0[0], p0[1], "curve"), (c0[0], c0[1], None), (c1[0], c1[1], None)]
    first = pts[0]
    pts = pts[1:] + [first]
    return Contour(pts)


def oriented(points):
    """Counter-clockwise (positive area) polygon contour."""
    area = sum(a[0] * b[1] - b[0] * a[1] for a, b in zip(points, points[1:] + points[:1]))
    if area < 0:
        points = list(reversed(points))
    return Contour([(x, y, "line") for x, y in points])


def stroke(polyline, closed, width, origin):
    """Round-joined, round-capped stroke of a polyline as overlapping contours."""
    pts = [to_font(p, origin) for p in polyline]
    half = width * SCALE / 2
    contours = []
    segments = list(zip(pts, pts[1:]))
    for (x0, y0), (x1, y1) in segments:
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy)
        if length < 1e-6:
            continue
        nx, ny = -dy / length * half, dx / length * half
        contours.append(oriented([(x0 + nx, y0 + ny), (x0 - nx, y0 - ny), (x1 - nx, y1 - ny), (x1 + nx, y1 + ny)]))
    for p in pts:
        contours.append(circle(p, half))
    return contours


def fill(polyline, origin):
    pts = [to_font(p, origin) for p in polyline]
    if len(pts) > 1 and pts[0] == pts[-1]:
        pts = pts[:-1]
    return [oriented(pts)] if len(pts) > 2 else []


def glyph_contours(path):
    root = ET.parse(path).getroot()
    width = float(root.get("width", GRID))
    origin = (0, BASELINE)
    if root.get("data-origin"):
        ox, oy = (float(v) for v in root.get("data-origin").split())
        origin = (ox, oy)
    contours = []
    for element in root.iter():
        if not element.tag.endswith("path"):
            continue
        recording = RecordingPen()
        parse_path(element.get("d"), recording)
        stroked = element.get("fill") == "none"
        stroke_width = float(element.get("stroke-width", "2"))
        for polyline, closed in flatten(recording):
            contours += stroke(polyline, closed, stroke_width, origin) if stroked else fill(polyline, origin)
    return width, contours


def subdivided(contour, step=SCALE):
    """The same contour with points inserted along its long straight edges, about every
    step units. Emboldening moves a straight edge only as far as its end points move, and
    those barely move at sharp corners; points between them keep the edge growing."""
    points = contour.points
    out = []
    for i, (x, y, kind) in enumerate(points):
        if kind == "line" and out:
            px, py = out[-1][0], out[-1][1]
            pieces = int(math.hypot(x - px, y - py) // step)
            for k in range(1, pieces):
                out.append((round(px + (x - px) * k / pieces), round(py + (y - py) * k / pieces), "line"))
        out.append((x, y, kind))
    return Contour(out)


class Collect:
    """A point pen keeping the merged contours."""

    def __init__(self):
        self.contours = []

    def beginPath(self, identifier=None, **kwargs):
        self.current = []

    def addPoint(self, pt, segmentType=None, smooth=False, name=None, identifier=None, **kwargs):
        self.current.append((round(pt[0]), round(pt[1]), segmentType))

    def endPath(self):
        self.contours.append(Contour(self.current))

    def addComponent(self, *args, **kwargs):
        raise ValueError("components are not supported")


def build(folder, output, family):
    sources = sorted(f for f in os.listdir(folder) if NAME.match(f))
    if not sources:
        sys.exit(f"glyphfont.py: no glyph sources in {folder}")
    order, cmap, charstrings, metrics = [".notdef"], {}, {}, {}
    notdef = T2CharStringPen(UNITS_PER_EM // 2, None)
    for rect in ((64, 0, 448, 768), (128, 64, 384, 704)):
        x0, y0, x1, y1 = rect
        pts = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)] if rect[0] == 64 else [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]
        notdef.moveTo(pts[0])
        for p in pts[1:]:
            notdef.lineTo(p)
        notdef.closePath()
    charstrings[".notdef"] = notdef.getCharString()
    metrics[".notdef"] = (UNITS_PER_EM // 2, 64)
    for source in sources:
        code_text, name = NAME.match(source).groups()
        code = int(code_text, 16)
        glyph_name = f"uni{code:04X}" if code < 0x10000 else f"u{code:05X}"
        width, contours = glyph_contours(os.path.join(folder, source))
        merged = Collect()
        if contours:
            BooleanOperationManager.union(contours, merged)
        advance = round(width * SCALE)
        pen = T2CharStringPen(advance, None)
        bounds = BoundsPen(None)
        for contour in map(subdivided, merged.contours):
            contour.drawPoints(PointToSegmentPen(pen))
            contour.drawPoints(PointToSegmentPen(bounds))
        charstrings[glyph_name] = pen.getCharString()
        metrics[glyph_name] = (advance, round(bounds.bounds[0]) if bounds.bounds else 0)
        order.append(glyph_name)
        cmap[code] = glyph_name
    builder = FontBuilder(UNITS_PER_EM, isTTF=False)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap(cmap)
    builder.setupCFF(family, {"FullName": family, "FamilyName": family}, charstrings, {})
    builder.setupHorizontalMetrics(metrics)
    builder.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT)
    builder.setupNameTable({"familyName": family, "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=ASCENT, sTypoDescender=-DESCENT, sTypoLineGap=0, usWinAscent=ASCENT,
                     usWinDescent=DESCENT, sxHeight=ASCENT // 2, sCapHeight=ASCENT)
    builder.setupPost()
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    builder.save(output)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    build(sys.argv[1], sys.argv[2], sys.argv[3])
