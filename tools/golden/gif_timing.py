#!/usr/bin/python3
"""An animated GIF for the animation thread's frame timing: three 4 x 4 frames
(red, green, blue) with delays of 100, 200 and 50 ms and a loop count of 2, made
by gifsicle; and the frame it shows at times 0 .. 1500 ms, worked out from the
delays `identify -format %T` reads and the loop count `gifsicle -I` reads.

A stored loop count n plays n + 1 times; the last frame then stays.

Lines of anim_timing.golden: the time in ms, a tab, the frame index.

Run from the source root: /usr/bin/python3 tools/golden/gif_timing.py
"""
import os
import re
import subprocess
import tempfile

OUT = "tests/fixtures/images/anim_timing"


def run(args):
    return subprocess.run(args, check=True, capture_output=True).stdout.decode()


def main():
    with tempfile.TemporaryDirectory() as tmp:
        plain = os.path.join(tmp, "plain.gif")
        run(["convert", "-size", "4x4", "xc:red", "xc:lime", "xc:blue", plain])
        run(["gifsicle", "--delay=10", plain, "#0", "--delay=20", "#1", "--delay=5", "#2",
             "--loopcount=2", "-o", OUT + ".gif"])
    delays = [int(d) * 10 for d in run(["identify", "-format", "%T\n", OUT + ".gif"]).split()]
    loops = int(re.search(r"loop count (\d+)", run(["gifsicle", "-I", OUT + ".gif"])).group(1))
    plays = loops + 1
    with open(OUT + ".golden", "w") as f:
        for t in range(0, 1501, 50):
            left = t
            frame = len(delays) - 1
            for _ in range(plays):
                for i, d in enumerate(delays):
                    if left < d:
                        frame = i
                        break
                    left -= d
                else:
                    continue
                break
            f.write("%d\t%d\n" % (t, frame))


if __name__ == "__main__":
    main()
