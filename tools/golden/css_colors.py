#!/usr/bin/python3
"""Writes tests/core/css_colors.inc: the ARGB value of every colour name the
engine knows and of sample hexadecimal colours, as an independent CSS colour
parser (tinycss2's color3 module, Debian package python3-tinycss2) reads them.

Run from the source root: /usr/bin/python3 tools/golden/css_colors.py
"""
import random

import tinycss2.color3 as color3

# The names the engine knows; CSS also spells five of the grey names with "grey"
# (darkgrey, darkslategrey, dimgrey, lightslategrey, slategrey), which it does not.
NAMES = """aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond
blue blueviolet brown burlywood cadetblue chartreuse chocolate coral cornflowerblue
cornsilk crimson cyan darkblue darkcyan darkgoldenrod darkgray darkgreen darkkhaki
darkmagenta darkolivegreen darkorange darkorchid darkred darksalmon darkseagreen
darkslateblue darkslategray darkturquoise darkviolet deeppink deepskyblue dimgray
dodgerblue firebrick floralwhite forestgreen fuchsia gainsboro ghostwhite gold
goldenrod gray green greenyellow grey honeydew hotpink indianred indigo ivory khaki
lavender lavenderblush lawngreen lemonchiffon lightblue lightcoral lightcyan
lightgoldenrodyellow lightgray lightgrey lightgreen lightpink lightsalmon
lightseagreen lightskyblue lightslategray lightsteelblue lightyellow lime limegreen
linen magenta maroon mediumaquamarine mediumblue mediumorchid mediumpurple
mediumseagreen mediumslateblue mediumspringgreen mediumturquoise mediumvioletred
midnightblue mintcream mistyrose moccasin navajowhite navy oldlace olive olivedrab
orange orangered orchid palegoldenrod palegreen paleturquoise palevioletred
papayawhip peachpuff peru pink plum powderblue purple red rosybrown royalblue
saddlebrown salmon sandybrown seagreen seashell sienna silver skyblue slateblue
slategray snow springgreen steelblue tan teal thistle tomato turquoise violet wheat
white whitesmoke yellow yellowgreen""".split()


def argb(text):
    c = color3.parse_color(text)
    assert isinstance(c, color3.RGBA), text
    ch = [round(v * 255) for v in (c.alpha, c.red, c.green, c.blue)]
    return (ch[0] << 24) | (ch[1] << 16) | (ch[2] << 8) | ch[3]


def hex_samples():
    rng = random.Random(1122)
    digits = "0123456789abcdefABCDEF"
    out = ["#000", "#fff", "#FFFFFF", "#000000", "#00000000", "#ffffffff", "#0000", "#FfFf"]
    for n in (3, 4, 6, 8):
        for _ in range(40):
            out.append("#" + "".join(rng.choice(digits) for _ in range(n)))
    return out


def rows(texts):
    return "\n".join('    {u"%s", 0x%08Xu},' % (t, argb(t)) for t in texts)


def main():
    assert len(NAMES) == 142 and len(set(NAMES)) == 142
    with open("tests/core/css_colors.inc", "w") as f:
        f.write("// Made by tools/golden/css_colors.py; do not edit.\n")
        f.write("const ColorCase kNamedColorCases[] = {\n%s\n};\n" % rows(NAMES))
        f.write("const ColorCase kHexColorCases[] = {\n%s\n};\n" % rows(hex_samples()))


if __name__ == "__main__":
    main()
