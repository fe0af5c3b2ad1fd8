#!/usr/bin/env python3
"""Makes the editor's shipped fonts in a resources "fonts" folder.

  quorvel  OUT_TTF GLYPHS_JSON   the glyph font: private-use icons drawn from a table of outlines
  truetype OUT_TTF IN_OTF        an OpenType font with CFF outlines rewritten with TrueType outlines
                                 (quadratic curves), so every renderer of the kit can load it
"""
import json
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, newTable

EM = 1000


def polygon_glyph(contours):
    pen = TTGlyphPen(None)
    for contour in contours:
        # TrueType fills clockwise outer contours; the table is written counter-clockwise.
        points = list(reversed(contour))
        pen.moveTo(tuple(points[0]))
        for point in points[1:]:
            pen.lineTo(tuple(point))
        pen.closePath()
    return pen.glyph()


def empty_glyph():
    return TTGlyphPen(None).glyph()


def make_quorvel(out_path, table_path):
    with open(table_path, encoding="utf-8") as f:
        table = json.load(f)["glyphs"]
    order = [".notdef", "space"] + [entry["name"] for entry in table]
    glyphs = {".notdef": polygon_glyph([[[100, 0], [100, 800], [600, 800], [600, 0]]]), "space": empty_glyph()}
    metrics = {".notdef": (700, 100), "space": (500, 0)}
    cmap = {0x20: "space"}
    for entry in table:
        glyphs[entry["name"]] = polygon_glyph(entry["contours"])
        xs = [x for contour in entry["contours"] for x, _ in contour]
        metrics[entry["name"]] = (entry["advance"], min(xs))
        cmap[int(entry["codepoint"], 16)] = entry["name"]

    builder = FontBuilder(EM, isTTF=True)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap(cmap)
    builder.setupGlyf(glyphs)
    builder.setupHorizontalMetrics(metrics)
    builder.setupHorizontalHeader(ascent=900, descent=-100)
    builder.setupNameTable({"familyName": "Quorvel", "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=900, sTypoDescender=-100, usWinAscent=950, usWinDescent=100)
    builder.setupPost()
    builder.save(out_path)


def make_truetype(out_path, in_path):
    font = TTFont(in_path)
    if "CFF " not in font:
        font.save(out_path)
        return
    glyph_set = font.getGlyphSet()
    glyf = newTable("glyf")
    glyf.glyphOrder = font.getGlyphOrder()
    glyf.glyphs = {}
    for name in font.getGlyphOrder():
        pen = TTGlyphPen(glyph_set)
        glyph_set[name].draw(Cu2QuPen(pen, max_err=1.0, reverse_direction=True))
        glyf.glyphs[name] = pen.glyph()
    font["glyf"] = glyf
    font["loca"] = newTable("loca")
    del font["CFF "]
    if "VORG" in font:
        del font["VORG"]
    font["maxp"] = maxp = newTable("maxp")
    maxp.tableVersion = 0x00010000
    for field in ("maxZones", "maxTwilightPoints", "maxStorage", "maxFunctionDefs", "maxInstructionDefs",
                  "maxStackElements", "maxSizeOfInstructions", "maxComponentElements"):
        setattr(maxp, field, 0)
    maxp.maxZones = 1
    font["head"].indexToLocFormat = 0
    font["head"].glyphDataFormat = 0
    post = font["post"]
    post.formatType = 2.0
    post.extraNames = []
    post.mapping = {}
    post.glyphOrder = font.getGlyphOrder()
    font.sfntVersion = "\000\001\000\000"
    font.save(out_path)


def main(argv):
    if len(argv) != 4 or argv[1] not in ("quorvel", "truetype"):
        sys.stderr.write(__doc__)
        return 2
    if argv[1] == "quorvel":
        make_quorvel(argv[2], argv[3])
    else:
        make_truetype(argv[2], argv[3])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
