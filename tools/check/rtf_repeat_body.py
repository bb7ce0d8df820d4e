#!/usr/bin/python3
"""Makes a big RTF file of a small one: the body (from the first \\pard directly
inside the document's group to its closing brace) repeated to at least MB megabytes.

    tools/check/rtf_repeat_body.py IN OUT MB
"""
import sys

src, dst, mb = sys.argv[1], sys.argv[2], int(sys.argv[3])
rtf = open(src, 'rb').read()
depth, i = 0, 0
while True:
    c = rtf[i:i + 1]
    if c == b'\\':
        if depth == 1 and rtf.startswith(b'\\pard', i):
            break
        i += 2
        continue
    depth += {b'{': 1, b'}': -1}.get(c, 0)
    i += 1
end = rtf.rindex(b'}')
head, body = rtf[:i], rtf[i:end]
n = (mb << 20) // len(body) + 1
open(dst, 'wb').write(head + body * n + b'}')
print('%s: %d bytes, the body (%d bytes) %d times' % (dst, len(head) + len(body) * n + 1, len(body), n))
