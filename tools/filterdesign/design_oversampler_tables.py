#!/usr/bin/env python3
"""Designs the oversampler filter tables and writes engine/dsp/OversamplerTablesGenerated.cpp.

Plain Python (no numpy/scipy needed):
  * IIR: elliptic low-pass of order 16 (zeros on the unit circle), stopband 100 dB from
    1.111 x the base-rate Nyquist frequency, passband ripple 0.001 dB, by the bilinear transform
    of the analog prototype (Landen-sequence elliptic functions, after Orfanidis' notes).
    Factors 2 and 4 keep their established rows; 6, 8, 16, 32 are designed here.
  * Compact IIR: Chebyshev type I, 1 dB ripple up to 0.907 x base Nyquist, order 4 (factor 2)
    or 8, zeros at z = -1, DC gain 1, sections by decreasing pole radius.
  * FIR: Kaiser-windowed sinc, linear phase, cut-off 0.95 x base Nyquist, DC gain 1.

Usage: python3 tools/filterdesign/design_oversampler_tables.py > engine/dsp/OversamplerTablesGenerated.cpp
"""

import cmath
import math
import sys

# ---------------------------------------------------------------- elliptic functions
def landen(k, m=8):
    v = []
    for _ in range(m):
        k = (k / (1.0 + math.sqrt(1.0 - k * k))) ** 2
        v.append(k)
    return v


def cde(u, k):
    v = landen(k)
    w = cmath.cos(u * math.pi / 2.0)
    for vi in reversed(v):
        w = (1.0 + vi) * w / (1.0 + vi * w * w)
    return w


def sne(u, k):
    v = landen(k)
    w = cmath.sin(u * math.pi / 2.0)
    for vi in reversed(v):
        w = (1.0 + vi) * w / (1.0 + vi * w * w)
    return w


def acde(w, k):
    v = landen(k)
    prev = k
    for vi in v:
        w = w / (1.0 + cmath.sqrt(1.0 - w * w * prev * prev)) * 2.0 / (1.0 + vi)
        prev = vi
    return 2.0 / math.pi * cmath.acos(w)


def asne(w, k):
    return 1.0 - acde(w, k)


def ellipk(k):
    v = landen(k)
    return math.pi / 2.0 * math.prod(1.0 + vi for vi in v)


def agm(a, b):
    while abs(a - b) > 1e-15 * abs(a):
        a, b = (a + b) / 2.0, math.sqrt(a * b)
    return a


def ellipdeg(n, k1):
    """Selectivity k (= passband / stopband edge) of an order-n elliptic filter of modulus k1."""
    # K(k) = pi / (2 AGM(1, k')): the AGM form stays accurate for the tiny moduli of very small
    # passband ripples, where 1 - k1^2 rounds to 1.
    k1p = math.sqrt((1.0 - k1) * (1.0 + k1))
    q1 = math.exp(-math.pi * agm(1.0, k1p) / agm(1.0, k1))
    q = q1 ** (1.0 / n)
    b = sum(q ** (m * (m + 1)) for m in range(0, 10))
    a = sum(q ** (m * m) for m in range(1, 10))
    return 4.0 * math.sqrt(q) * (b / (1.0 + 2.0 * a)) ** 2


# ---------------------------------------------------------------- designs
def bilinear(s):
    return (1.0 + s) / (1.0 - s)


def elliptic_lowpass(order, rp, rs, stop_edge):
    """Digital elliptic low-pass; stop_edge in units of the Nyquist frequency."""
    ep = math.sqrt(math.expm1(rp * math.log(10.0) / 10.0))
    es = math.sqrt(math.expm1(rs * math.log(10.0) / 10.0))
    k1 = ep / es
    k = ellipdeg(order, k1)
    omega_s = math.tan(math.pi * stop_edge / 2.0)
    omega_p = k * omega_s
    v0 = -1j * asne(1j / ep, k1) / order
    sections = []
    for i in range(1, order // 2 + 1):
        u = (2 * i - 1) / order
        zeta = cde(u, k)
        zero = 1j / (k * zeta)
        pole = 1j * cde(u - 1j * v0, k)
        sections.append((bilinear(zero * omega_p), bilinear(pole * omega_p)))
    return sections


def chebyshev1_lowpass(order, rp, edge):
    eps = math.sqrt(10 ** (rp / 10.0) - 1.0)
    a = math.asinh(1.0 / eps) / order
    omega_p = math.tan(math.pi * edge / 2.0)
    sections = []
    for i in range(1, order // 2 + 1):
        theta = (2 * i - 1) * math.pi / (2 * order)
        pole = complex(-math.sinh(a) * math.sin(theta), math.cosh(a) * math.cos(theta))
        sections.append((-1.0 + 0j, bilinear(pole * omega_p)))
    return sections


def to_table(sections):
    """(b1, a1, a2) per section of (1 + b1 z^-1 + z^-2) / (1 + a1 z^-1 + a2 z^-2) and the gain for DC 1."""
    rows = []
    dc = 1.0
    for zero, pole in sections:
        b1 = -2.0 * zero.real
        a1 = -2.0 * pole.real
        a2 = abs(pole) ** 2
        rows.append((b1, a1, a2))
        dc *= (2.0 + b1) / (1.0 + a1 + a2)
    return 1.0 / dc, rows


def response(gain, rows, w):
    """Magnitude at w (radians per high-rate sample) of the float-rounded design."""
    z1 = cmath.exp(-1j * w)
    h = gain
    for b1, a1, a2 in rows:
        h *= (1 + b1 * z1 + z1 * z1) / (1 + a1 * z1 + a2 * z1 * z1)
    return abs(h)


def elliptic_design(factor, rp):
    sections = elliptic_lowpass(16, rp, 100.0, 1.111 / factor)
    # Zeros farthest from the passband go with the poles nearest the origin, as in the
    # established rows: sections by increasing pole radius, zeros by decreasing angle.
    zeros = sorted((z for z, _ in sections), key=lambda z: -abs(cmath.phase(z)))
    poles = sorted((p for _, p in sections), key=abs)
    return to_table(list(zip(zeros, poles)))


def minus_3db_point(gain, rows, factor):
    """Where the response falls to -3 dB, in units of the base-rate Nyquist frequency."""
    lo, hi = 0.3, 1.2
    for _ in range(50):
        mid = (lo + hi) / 2
        if response(gain, rows, math.pi * mid / factor) > 10 ** (-3 / 20):
            lo = mid
        else:
            hi = mid
    return lo


# With the stopband fixed (100 dB from 1.111 x base Nyquist) the passband ripple sets the
# transition band. The established rows (factors 2 and 4) have a vanishing ripple that puts
# their -3 dB points at 0.942 and 0.874; the other factors are fitted to their stated points.
MINUS_3DB = {2: 0.942, 4: 0.874, 6: 0.861, 8: 0.857, 16: 0.853, 32: 0.852}


def elliptic_table(factor):
    lo, hi = -60.0, -3.0  # log10 of the passband ripple in dB
    for _ in range(50):
        mid = (lo + hi) / 2
        if minus_3db_point(*elliptic_design(factor, 10 ** mid), factor) > MINUS_3DB[factor]:
            hi = mid
        else:
            lo = mid
    return elliptic_design(factor, 10 ** lo)


def chebyshev_table(factor):
    order = 4 if factor == 2 else 8
    sections = chebyshev1_lowpass(order, 1.0, 0.907 / factor)
    sections.sort(key=lambda s: -abs(s[1]))
    return to_table(sections)


def kaiser_beta(attenuation):
    if attenuation > 50:
        return 0.1102 * (attenuation - 8.7)
    return 0.5842 * (attenuation - 21) ** 0.4 + 0.07886 * (attenuation - 21)


def bessel_i0(x):
    total, term, m = 1.0, 1.0, 1
    while term > 1e-12 * total:
        term *= (x / (2.0 * m)) ** 2
        total += term
        m += 1
    return total


def fir_kernel(factor, taps, attenuation=80.0):
    cutoff = 0.95 / factor  # in units of the high-rate Nyquist frequency
    beta = kaiser_beta(attenuation)
    centre = (taps - 1) / 2.0
    h = []
    for n in range(taps):
        x = n - centre
        ideal = cutoff if x == 0 else math.sin(math.pi * cutoff * x) / (math.pi * x)
        r = x / centre
        window = bessel_i0(beta * math.sqrt(max(0.0, 1.0 - r * r))) / bessel_i0(beta)
        h.append(ideal * window)
    total = sum(h)
    return [v / total for v in h]


# ---------------------------------------------------------------- output
def f32(x):
    import struct
    return struct.unpack("f", struct.pack("f", x))[0]


def fmt(x):
    return repr(f32(x)) + "f" if x != 0 else "0.0f"


def check(name, gain, rows, factor, stop_edge, pass_edge, min_stop_db, max_ripple_db):
    g = f32(gain)
    r = [(f32(b), f32(a1), f32(a2)) for b, a1, a2 in rows]
    stop = max(response(g, r, math.pi * (stop_edge / factor + (1 - stop_edge / factor) * i / 400)) for i in range(401))
    ripple = [20 * math.log10(response(g, r, math.pi * pass_edge / factor * i / 400)) for i in range(401)]
    stop_db = -20 * math.log10(stop)
    spread = max(ripple) - min(ripple)
    sys.stderr.write(f"{name} x{factor}: gain {g:.6g}, stopband {stop_db:.1f} dB, passband ripple {spread:.5f} dB\n")
    if stop_db < min_stop_db or spread > max_ripple_db:
        raise SystemExit(f"{name} x{factor} misses its target")


def main():
    out = []
    emit = out.append
    emit("// Generated by tools/filterdesign/design_oversampler_tables.py; do not edit by hand.")
    emit("// Coefficients of the oversampler designs that are not given as fixed rows.")
    emit('#include "engine/dsp/OversamplerTables.h"')
    emit("")
    emit("namespace Quorvel::dsp::generated")
    emit("{")
    for factor in (6, 8, 16, 32):
        gain, rows = elliptic_table(factor)
        check("elliptic", gain, rows, factor, 1.111, 0.5, 99.0, 0.001)
        sys.stderr.write(f"  -3 dB at {minus_3db_point(gain, rows, factor):.4f} x base Nyquist\n")
        emit(f"const GeneratedIirDesign kEllipticFactor{factor} = {{")
        emit(f"    {fmt(gain)},")
        emit("    {" + ", ".join(fmt(b) for b, _, _ in rows) + "},")
        emit("    {" + ", ".join(f"{{{fmt(a1)}, {fmt(a2)}}}" for _, a1, a2 in rows) + "},")
        emit("};")
    # Factor 2 of the compact table is an established row; the designer must reproduce it.
    gain, rows = chebyshev_table(2)
    given = [(-0.2672205, 0.75615555), (-0.88430554, 0.34995234)]
    if max(abs(r[1] - g[0]) + abs(r[2] - g[1]) for r, g in zip(rows, given)) > 1e-3:
        raise SystemExit("Chebyshev design does not reproduce the established factor-2 row")
    for factor in (4, 6, 8):
        gain, rows = chebyshev_table(factor)
        check("chebyshev", gain, rows, factor, 1.5, 0.907, 30.0, 1.01)
        n = len(rows)
        emit(f"const GeneratedCompactIirDesign kChebyshevFactor{factor} = {{")
        emit(f"    {fmt(gain)},")
        emit("    {" + ", ".join(f"{{{fmt(a1)}, {fmt(a2)}}}" for _, a1, a2 in rows) + "},")
        emit("};")
    for prefix, sizes in (("Fir", (97, 193, 289, 385, 769, 1537)), ("CompactFir", (95, 207, 279, 391, 743, 1431))):
        for factor, taps in zip((2, 4, 6, 8, 16, 32), sizes):
            h = fir_kernel(factor, taps)
            half = h[: (taps + 1) // 2]  # symmetric: the first half and the centre tap
            emit(f"// {taps} taps, the first {len(half)} (the rest mirror them)")
            emit(f"const float k{prefix}HalfKernel{factor}[{len(half)}] = {{")
            for i in range(0, len(half), 6):
                emit("    " + ", ".join(fmt(x) for x in half[i:i + 6]) + ",")
            emit("};")
    emit("} // namespace Quorvel::dsp::generated")
    print("\n".join(out))


if __name__ == "__main__":
    main()
