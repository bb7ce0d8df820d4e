#!/usr/bin/python3
"""Writes tests/fixtures/fonts/summaries.txt: the summary values that fontTools
(python3-fonttools) recalculates for a few installed fonts, which a plain load
and save with the font engine must reproduce.

    tools/golden/fontsummaries.py > tests/fixtures/fonts/summaries.txt

One line per font (path below /usr/share/fonts):
    <path> <hhea advanceWidthMax> <minLeftSideBearing> <minRightSideBearing>
        <xMaxExtent> <numberOfHMetrics> <OS/2 xAvgCharWidth> <maxp numGlyphs>
        <maxPoints> <maxContours> <maxCompositePoints> <maxCompositeContours>
        <maxComponentElements> <maxComponentDepth>
"""
from fontTools.ttLib import TTFont

FONTS = [
    "truetype/dejavu/DejaVuSans.ttf",
    "truetype/dejavu/DejaVuSansMono.ttf",
    "truetype/liberation2/LiberationMono-Bold.ttf",
    "truetype/liberation2/LiberationSans-Regular.ttf",
    "truetype/freefont/FreeSerif.ttf",
    "truetype/noto/NotoSerifTibetan-Regular.ttf",
    "truetype/noto/NotoSansMath-Regular.ttf",
    "truetype/noto/NotoSans-Regular.ttf",
    "truetype/freefont/FreeMono.ttf",
]


def main():
    for rel in FONTS:
        f = TTFont("/usr/share/fonts/" + rel, recalcBBoxes=True)
        f["hhea"].recalc(f)
        f["OS/2"].recalcAvgCharWidth(f)
        f["maxp"].recalc(f)
        h, m = f["hhea"], f["maxp"]
        print(rel, h.advanceWidthMax, h.minLeftSideBearing, h.minRightSideBearing, h.xMaxExtent,
              h.numberOfHMetrics, f["OS/2"].xAvgCharWidth, m.numGlyphs, m.maxPoints, m.maxContours,
              m.maxCompositePoints, m.maxCompositeContours, m.maxComponentElements, m.maxComponentDepth)


if __name__ == "__main__":
    main()
