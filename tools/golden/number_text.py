#!/usr/bin/python3
"""Golden table of locale-free number text: fixed-point text of random doubles
(halves to even) and what the lenient number reader makes of texts.

The expected texts come from Python's decimal module (exact rounding of the
double product value * 10^decimals, halves to even); the expected reading
models the reader's documented arithmetic (7 fraction digits, 7 exponent
digits, exponent above 16 gives 0, single-precision power of ten).

    tools/golden/number_text.py > tests/fixtures/core/number_text.tsv
"""
import random
import struct
from decimal import Decimal, ROUND_HALF_EVEN


def fixed_text(v, d):
    p = 10 ** d
    n = round(v)  # halves to even, exact
    if d == 0 or abs(v - float(n)) * float(p) < 0.5:
        return str(int(n))
    c = int(Decimal(v * float(p)).quantize(Decimal(1), rounding=ROUND_HALF_EVEN))
    sign = '-' if c < 0 else ''
    i, f = divmod(abs(c), p)
    if i == 0 and f == 0:
        return '0'
    text = sign + (str(i) if i else '')
    if f:
        text += '.' + str(f).rjust(d, '0').rstrip('0')
    return text


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def parse(s):
    i, n = 0, len(s)
    while i < n and s[i] == ' ':
        i += 1
    if i == n:
        return 0.0
    neg = False
    if s[i] in '+-':
        neg = s[i] == '-'
        i += 1
    elif not (s[i] in ',.' or s[i].isdigit()):
        return 0.0
    v = 0.0
    while i < n and '0' <= s[i] <= '9':
        v = v * 10 + int(s[i])
        i += 1
    if i < n and s[i] in '.,':
        i += 1
        num, k = 0, 0
        while i < n and '0' <= s[i] <= '9':
            if k < 7:
                num = num * 10 + int(s[i])
                k += 1
            i += 1
        v += num / 10 ** k
    if i < n and s[i] in 'eE':
        i += 1
        eneg = False
        if i < n and s[i] == '-':
            eneg = True
            i += 1
        e, k = 0, 0
        while i < n and '0' <= s[i] <= '9':
            if k < 7:
                e = e * 10 + int(s[i])
                k += 1
            i += 1
        if e > 16:
            v = 0.0
        else:
            v *= f32(10.0 ** (-e if eneg else e))
    if i < n:
        return 0.0
    return -v if neg else v


def values(rnd):
    for _ in range(3500):  # general magnitudes
        yield rnd.uniform(-1, 1) * 10 ** rnd.randint(-6, 9), rnd.randint(0, 9)
    for _ in range(2000):  # exact binary halves, quarters, eighths: true ties
        d = rnd.randint(0, 5)
        yield rnd.randint(-10 ** 6, 10 ** 6) / 2 ** rnd.randint(1, 6), d
    for _ in range(2000):  # decimal ties whose double lies just off the tie
        d = rnd.randint(0, 6)
        digits = rnd.randint(0, 10 ** (d + 3))
        yield float(Decimal(digits * 10 + 5) / Decimal(10) ** (d + 1)) * rnd.choice((1, -1)), d
    for _ in range(1000):  # large magnitudes
        d = rnd.randint(0, 6)
        yield rnd.randint(-2 ** 40, 2 ** 40) + rnd.random(), d
    for _ in range(1000):  # small magnitudes, many decimals
        yield rnd.uniform(-1, 1) * 10 ** rnd.randint(-12, -2), rnd.randint(0, 15)
    for _ in range(500):  # 32-bit edge
        yield float(rnd.choice((2 ** 31 - 1, -2 ** 31))) + rnd.uniform(-3, 3), rnd.randint(0, 4)


def texts(rnd):
    for _ in range(1500):
        m = rnd.uniform(0, 10)
        sep = rnd.choice('.,')
        base = ('%.*f' % (rnd.randint(0, 12), m)).replace('.', sep)
        e = rnd.randint(0, 20)
        exp = rnd.choice(['', 'e%d' % e, 'E-%d' % e, 'e+%d' % e, 'e-%08d' % e])
        lead = rnd.choice(['', ' ', '  ', '+', '-', ' -'])
        tail = rnd.choice([''] * 8 + [' ', 'x', '.5'])
        yield lead + base + exp + tail


def main():
    rnd = random.Random(20240611)
    print('# kind\tinput\tdecimals\texpected (F: text; P: double as hex)')
    print('# made by tools/golden/number_text.py')
    seen = []
    for v, d in values(rnd):
        t = fixed_text(v, d)
        print('F\t%s\t%d\t%s' % (v.hex(), d, t))
        seen.append(t)
    for t in seen[::4]:
        print('P\t%s\t0\t%s' % (t, parse(t).hex()))
    for t in texts(rnd):
        print('P\t%s\t0\t%s' % (t, parse(t).hex()))


if __name__ == '__main__':
    main()
