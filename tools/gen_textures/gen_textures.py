#!/usr/bin/env python3
"""The ground's photographic layers, synthesised: every layer the ground material reads
("<name>_diff.jpg" albedo, "<name>_nor.jpg" normal map, "<name>_rough.jpg" roughness in red),
tileable, all of one size so that the renderer can keep them in texture arrays. Standard library
for the pictures; ImageMagick's `convert` writes the JPEGs. Seeded: the same files every run.
The results are committed under assets/texturas/; run again only to change them:

  tools/gen_textures/gen_textures.py [--salida assets/texturas] [--tam 256] [--solo sparse_grass]

Normal maps follow the OpenGL convention: green points toward the top of the picture.
"""

import argparse
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile

# ---------------------------------------------------------------- periodic fields
# A field is a flat list of N * N floats, row by row. Every generator below wraps at the edges,
# so each field (and anything mixed from them pixel by pixel) tiles.


class Lienzo:
    def __init__(self, n):
        self.n = n

    def _pesos(self, celdas, suave):
        """Per pixel column (or row): the two lattice lines around it and the blend weight."""
        out = []
        for x in range(self.n):
            u = x * celdas / self.n
            i = int(u)
            t = u - i
            if suave:
                t = t * t * t * (t * (t * 6.0 - 15.0) + 10.0)
            out.append((i % celdas, (i + 1) % celdas, t))
        return out

    def ruido(self, celdas, semilla):
        """Value noise in 0..1 on a lattice of `celdas` x `celdas` cells across the picture."""
        rng = random.Random(semilla)
        rejilla = [rng.random() for _ in range(celdas * celdas)]
        pesos = self._pesos(celdas, True)
        n = self.n
        out = [0.0] * (n * n)
        for y in range(n):
            j0, j1, s = pesos[y]
            f0, f1 = j0 * celdas, j1 * celdas
            linea = [rejilla[f0 + c] * (1.0 - s) + rejilla[f1 + c] * s for c in range(celdas)]
            base = y * n
            for x in range(n):
                i0, i1, t = pesos[x]
                a = linea[i0]
                out[base + x] = a + (linea[i1] - a) * t
        return out

    def fbm(self, celdas, octavas, semilla, ganancia=0.5):
        """Octaves of value noise, each twice as fine, normalised to 0..1."""
        total = [0.0] * (self.n * self.n)
        peso, suma = 1.0, 0.0
        for o in range(octavas):
            capa = self.ruido(celdas << o, semilla * 101 + o)
            total = [a + b * peso for a, b in zip(total, capa)]
            suma += peso
            peso *= ganancia
        return [v / suma for v in total]

    def worley(self, celdas, semilla, desorden=1.0):
        """Cellular noise: distance to the nearest and second feature point (in cell units) and
        a number in 0..1 naming the nearest point's cell."""
        rng = random.Random(semilla)
        puntos = [(rng.random() * desorden + (1 - desorden) * 0.5,
                   rng.random() * desorden + (1 - desorden) * 0.5) for _ in range(celdas * celdas)]
        ids = [rng.random() for _ in range(celdas * celdas)]
        n = self.n
        f1s, f2s, cel = [0.0] * (n * n), [0.0] * (n * n), [0.0] * (n * n)
        escala = celdas / n
        for y in range(n):
            v = (y + 0.5) * escala
            cj = int(v)
            fy = v - cj
            for x in range(n):
                u = (x + 0.5) * escala
                ci = int(u)
                fx = u - ci
                d1 = d2 = 9.0
                mejor = 0
                for dj in (-1, 0, 1):
                    fila = ((cj + dj) % celdas) * celdas
                    for di in (-1, 0, 1):
                        k = fila + (ci + di) % celdas
                        px, py = puntos[k]
                        ddx = di + px - fx
                        ddy = dj + py - fy
                        d = ddx * ddx + ddy * ddy
                        if d < d1:
                            d2 = d1
                            d1 = d
                            mejor = k
                        elif d < d2:
                            d2 = d
                i = y * n + x
                f1s[i] = math.sqrt(d1)
                f2s[i] = math.sqrt(d2)
                cel[i] = ids[mejor]
        return f1s, f2s, cel

    def muestrear(self, campo, x, y):
        """Bilinear sample at a pixel position, wrapping."""
        n = self.n
        x0 = math.floor(x)
        y0 = math.floor(y)
        tx, ty = x - x0, y - y0
        x0 %= n
        y0 %= n
        x1, y1 = (x0 + 1) % n, (y0 + 1) % n
        a = campo[y0 * n + x0] + (campo[y0 * n + x1] - campo[y0 * n + x0]) * tx
        b = campo[y1 * n + x0] + (campo[y1 * n + x1] - campo[y1 * n + x0]) * tx
        return a + (b - a) * ty

    def deformar(self, campo, dx, dy, amp):
        """The field read at positions pushed by two 0..1 fields, up to `amp` pixels."""
        n = self.n
        out = [0.0] * (n * n)
        for y in range(n):
            for x in range(n):
                i = y * n + x
                out[i] = self.muestrear(campo, x + (dx[i] - 0.5) * 2 * amp,
                                        y + (dy[i] - 0.5) * 2 * amp)
        return out

    def normales(self, altura, fuerza):
        """Normal map bytes of a height field (height in 0..1, `fuerza` pixels of slope per unit)."""
        n = self.n
        out = bytearray(n * n * 3)
        for y in range(n):
            arriba, abajo = ((y - 1) % n) * n, ((y + 1) % n) * n
            fila = y * n
            for x in range(n):
                izq, der = (x - 1) % n, (x + 1) % n
                gx = (altura[fila + der] - altura[fila + izq]) * 0.5 * fuerza
                gy = (altura[abajo + x] - altura[arriba + x]) * 0.5 * fuerza
                # Green toward the picture's top: the height rising downward tilts it up.
                nx, ny, nz = -gx, gy, 1.0
                inv = 1.0 / math.sqrt(nx * nx + ny * ny + nz * nz)
                o = (fila + x) * 3
                out[o] = byte(nx * inv * 0.5 + 0.5)
                out[o + 1] = byte(ny * inv * 0.5 + 0.5)
                out[o + 2] = byte(nz * inv * 0.5 + 0.5)
        return out


def byte(v):
    return 0 if v <= 0.0 else 255 if v >= 1.0 else int(v * 255.0 + 0.5)


def ss(a, b, x):
    t = (x - a) / (b - a)
    t = 0.0 if t < 0.0 else 1.0 if t > 1.0 else t
    return t * t * (3.0 - 2.0 * t)


def mezcla(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t)


def por(c, k):
    return (c[0] * k, c[1] * k, c[2] * k)


def hash01(v, k):
    """A second number in 0..1 from a cell's number (stable, cheap)."""
    return math.fmod(math.sin(v * 917.31 + k * 71.7) * 43758.5453, 1.0) % 1.0


def piedras(lz, celdas, semilla, rmin, rmax, cuantas=1.0):
    """Scattered round stones: per pixel (cover 0..1, dome height 0..1, stone's number)."""
    f1, _, cel = lz.worley(celdas, semilla, 0.8)
    cubre, cupula = [0.0] * len(f1), [0.0] * len(f1)
    for i, d in enumerate(f1):
        c = cel[i]
        if c > cuantas:
            continue
        r = rmin + (rmax - rmin) * hash01(c, 1)
        if d < r:
            q = d / r
            cubre[i] = ss(1.0, 0.82, q)
            cupula[i] = math.sqrt(max(0.0, 1.0 - q * q))
    return cubre, cupula, cel


# ---------------------------------------------------------------- the layers
# Each returns (albedo as a list of sRGB triples, height 0..1, roughness 0..1).


def sparse_grass(lz, s):
    suelo = lz.fbm(8, 5, s)
    cubre = lz.fbm(4, 4, s + 1)
    hoja = [0.6 * a + 0.4 * b for a, b in zip(lz.ruido(128, s + 2), lz.ruido(64, s + 3))]
    seco = lz.fbm(12, 3, s + 4)
    alb, alt, rug = [], [], []
    for i in range(len(suelo)):
        tierra = mezcla((0.33, 0.28, 0.18), (0.45, 0.38, 0.24), suelo[i])
        h = ss(0.3, 0.85, hoja[i])
        verde = mezcla((0.15, 0.24, 0.07), (0.36, 0.46, 0.15), h)
        verde = mezcla(verde, (0.44, 0.43, 0.2), 0.55 * ss(0.58, 0.8, seco[i]))
        m = ss(0.22, 0.5, cubre[i])
        k = m * (0.5 + 0.5 * h)
        alb.append(mezcla(tierra, verde, k))
        alt.append(0.35 * suelo[i] * (1 - m) + m * (0.3 + 0.7 * h))
        rug.append(0.92 - 0.12 * k * h)
    return alb, alt, rug


def rocky_terrain_02(lz, s):
    suelo = lz.fbm(8, 5, s)
    grano = lz.ruido(128, s + 1)
    grandes = piedras(lz, 14, s + 2, 0.28, 0.46)
    grava = piedras(lz, 44, s + 3, 0.2, 0.4, 0.6)
    alb, alt, rug = [], [], []
    for i in range(len(suelo)):
        c = mezcla((0.33, 0.27, 0.2), (0.47, 0.39, 0.29), suelo[i] * 0.8 + grano[i] * 0.2)
        h = 0.25 * suelo[i] + 0.05 * grano[i]
        r = 0.93
        for cubre, cupula, cel in (grava, grandes):
            if cubre[i] > 0.0:
                g = 0.4 + 0.22 * hash01(cel[i], 2)
                piedra = (g + 0.03, g, g - 0.03)
                piedra = por(piedra, 0.85 + 0.3 * grano[i] * cupula[i])
                c = mezcla(c, piedra, cubre[i])
                h = max(h, 0.25 + 0.7 * cupula[i] * cubre[i])
                r = r + (0.68 - r) * cubre[i]
        alb.append(c)
        alt.append(h)
        rug.append(r)
    return alb, alt, rug


def rocky_trail(lz, s):
    suelo = lz.fbm(6, 5, s)
    grano = lz.ruido(160, s + 1)
    huella = lz.fbm(3, 3, s + 4)
    guijas = piedras(lz, 36, s + 2, 0.18, 0.36, 0.4)
    alb, alt, rug = [], [], []
    for i in range(len(suelo)):
        c = mezcla((0.45, 0.36, 0.25), (0.6, 0.5, 0.36), suelo[i])
        c = por(c, 0.9 + 0.2 * grano[i] - 0.12 * ss(0.55, 0.75, huella[i]))
        h = 0.3 * suelo[i] + 0.08 * grano[i]
        r = 0.9
        if guijas[0][i] > 0.0:
            g = 0.46 + 0.2 * hash01(guijas[2][i], 3)
            c = mezcla(c, (g + 0.02, g, g - 0.04), guijas[0][i])
            h = max(h, 0.3 + 0.6 * guijas[1][i] * guijas[0][i])
            r -= 0.2 * guijas[0][i]
        alb.append(c)
        alt.append(h)
        rug.append(r)
    return alb, alt, rug


def rock_face_03(lz, s):
    base = lz.fbm(4, 6, s)
    giro = lz.fbm(4, 4, s + 1)
    fino = lz.fbm(32, 3, s + 2)
    f1, f2, cel = lz.worley(5, s + 3, 0.9)
    # Fractures: the cell borders pushed about by noise, so they do not run straight.
    wx, wy = lz.fbm(8, 3, s + 4), lz.fbm(8, 3, s + 5)
    borde = lz.deformar([b - a for a, b in zip(f1, f2)], wx, wy, 10.0)
    surco = [abs(v - 0.5) * 2 for v in lz.fbm(6, 5, s + 6)]
    n = lz.n
    alb, alt, rug = [], [], []
    for i in range(len(base)):
        y = i // n
        estrato = 0.5 + 0.5 * math.sin(2 * math.pi * (3 * y / n + 0.9 * giro[i]))
        grieta = ss(0.045, 0.0, borde[i]) * ss(0.3, 0.5, base[i])
        fisura = ss(0.06, 0.0, surco[i])
        bloque = 0.92 + 0.16 * cel[i]
        c = mezcla((0.3, 0.29, 0.27), (0.56, 0.53, 0.49), base[i] * 0.7 + fino[i] * 0.3)
        c = por(c, (0.86 + 0.14 * estrato) * bloque * (1 - 0.5 * grieta) * (1 - 0.3 * fisura))
        alb.append(c)
        alt.append(0.55 * base[i] + 0.15 * estrato + 0.3 * fino[i] - 0.4 * grieta - 0.15 * fisura)
        rug.append(0.74 + 0.16 * fino[i] + 0.08 * grieta)
    return alb, alt, rug


def dry_ground_rocks(lz, s):
    suelo = lz.fbm(6, 5, s)
    grano = lz.ruido(128, s + 1)
    f1, f2, _ = lz.worley(12, s + 2)
    rocas = piedras(lz, 18, s + 3, 0.22, 0.42, 0.45)
    alb, alt, rug = [], [], []
    for i in range(len(suelo)):
        grieta = ss(0.035, 0.0, f2[i] - f1[i]) * ss(0.35, 0.6, suelo[i])
        c = mezcla((0.52, 0.43, 0.31), (0.67, 0.57, 0.43), suelo[i] * 0.75 + grano[i] * 0.25)
        c = por(c, 1 - 0.45 * grieta)
        h = 0.35 * suelo[i] + 0.08 * grano[i] - 0.25 * grieta
        r = 0.94
        if rocas[0][i] > 0.0:
            g = 0.45 + 0.2 * hash01(rocas[2][i], 4)
            c = mezcla(c, (g + 0.05, g, g - 0.04), rocas[0][i])
            h = max(h, 0.3 + 0.65 * rocas[1][i] * rocas[0][i])
            r -= 0.24 * rocas[0][i]
        alb.append(c)
        alt.append(h)
        rug.append(r)
    return alb, alt, rug


def brown_mud_dry(lz, s):
    suelo = lz.fbm(8, 4, s)
    grano = lz.ruido(128, s + 1)
    ancho = lz.ruido(8, s + 3)
    f1, f2, cel = lz.worley(9, s + 2, 0.8)
    alb, alt, rug = [], [], []
    for i in range(len(suelo)):
        borde = f2[i] - f1[i]
        w = 0.02 + 0.025 * ancho[i]
        grieta = ss(w, w * 0.4, borde)
        placa = ss(0.0, 0.35, borde)
        c = mezcla((0.38, 0.28, 0.19), (0.52, 0.4, 0.28), suelo[i] * 0.6 + cel[i] * 0.4)
        c = por(c, 0.92 + 0.16 * grano[i] + 0.1 * (1 - placa))  # curled edges catch light
        c = mezcla(c, (0.16, 0.11, 0.08), grieta)
        alb.append(c)
        alt.append((0.4 + 0.5 * placa + 0.1 * grano[i]) * (1 - grieta))
        rug.append(0.9 + 0.08 * grieta)
    return alb, alt, rug


def monastery_stone_floor(lz, s):
    """Flagstones in courses of running bond, of uneven heights and lengths that close each
    course; their edges wander a little and wear unevenly."""
    n = lz.n
    rng = random.Random(s)
    altos = [80, 56, 64, 56]
    cursos, y0 = [], 0
    for alto in altos:
        largos, resto = [], n
        while resto > 0:
            l = rng.choice((56, 72, 88, 104))
            if resto - l < 48:
                l = resto
            largos.append(l)
            resto -= l
        cursos.append((y0, alto, rng.randrange(n), largos, [rng.random() for _ in largos]))
        y0 += alto * n // sum(altos)
    sup = lz.fbm(8, 5, s + 1)
    fino = lz.ruido(96, s + 2)
    desgaste = lz.fbm(16, 3, s + 3)
    wx, wy = lz.fbm(16, 2, s + 4), lz.fbm(16, 2, s + 5)
    mella = lz.fbm(32, 2, s + 6)
    junta = 2.0
    alb, alt, rug = [], [], []
    for y in range(n):
        for x in range(n):
            i = y * n + x
            py = (y + (wy[i] - 0.5) * 4.0) % n
            c_i = 0
            while c_i + 1 < len(cursos) and py >= cursos[c_i + 1][0]:
                c_i += 1
            cy, alto, desp, largos, tonos = cursos[c_i]
            dy = min(py - cy, cy + alto - py)
            u = (x + (wx[i] - 0.5) * 4.0 + desp) % n
            k = 0
            while k + 1 < len(largos) and u >= largos[k]:
                u -= largos[k]
                k += 1
            dx = min(u, largos[k] - u)
            borde = min(dx, dy) - 2.5 * mella[i]
            piedra = ss(junta * 0.5, junta + 1.0, borde)
            bisel = ss(junta, junta + 8.0, borde)
            tono = tonos[k]
            c = mezcla((0.44, 0.42, 0.38), (0.64, 0.6, 0.54), tono * 0.55 + sup[i] * 0.45)
            c = por(c, (0.88 + 0.14 * fino[i]) * (0.84 + 0.16 * bisel) *
                    (1 - 0.14 * ss(0.58, 0.8, desgaste[i])))
            c = mezcla((0.33, 0.31, 0.28), c, piedra)
            alb.append(c)
            alt.append(piedra * (0.55 + 0.3 * bisel + 0.15 * sup[i]))
            rug.append(0.95 - piedra * (0.25 + 0.1 * (1 - desgaste[i])))
    return alb, alt, rug


def marble_rock_01(lz, s):
    n = lz.n
    # Turbulence (folded noise) bends the veins into marble's sharp kinks.
    turb = [abs(v - 0.5) * 2 for v in lz.fbm(3, 6, s)]
    turb2 = [abs(v - 0.5) * 2 for v in lz.fbm(4, 5, s + 1)]
    nube = lz.fbm(5, 4, s + 2)
    fino = lz.ruido(64, s + 3)
    alb, alt, rug = [], [], []
    for i in range(len(turb)):
        x, y = i % n, i // n
        fase = math.sin(2 * math.pi * (x / n + y / n + 1.3 * turb[i]))
        ancha = (1 - abs(fase)) ** 5
        veta = ss(0.07, 0.0, abs(fase))
        fase2 = math.sin(2 * math.pi * (2 * x / n - y / n + 1.1 * turb2[i]))
        veta2 = ss(0.04, 0.0, abs(fase2)) * ss(0.4, 0.7, nube[i])
        c = mezcla((0.76, 0.73, 0.68), (0.89, 0.87, 0.83), nube[i] * 0.8 + fino[i] * 0.2)
        c = mezcla(c, (0.62, 0.6, 0.57), ancha * 0.6)
        c = mezcla(c, (0.42, 0.4, 0.38), veta * 0.7)
        c = mezcla(c, (0.55, 0.52, 0.48), veta2 * 0.6)
        alb.append(c)
        alt.append(0.5 + 0.1 * nube[i] - 0.1 * ancha - 0.12 * veta - 0.05 * veta2 + 0.04 * fino[i])
        rug.append(0.42 + 0.15 * veta + 0.08 * ancha + 0.08 * fino[i])
    return alb, alt, rug


def rock_ground_02(lz, s):
    suelo = lz.fbm(8, 5, s)
    grano = lz.ruido(128, s + 1)
    losas = lz.worley(7, s + 2)
    grava = piedras(lz, 56, s + 3, 0.25, 0.45, 0.75)
    alb, alt, rug = [], [], []
    for i in range(len(suelo)):
        f1, f2, cel = losas[0][i], losas[1][i], losas[2][i]
        laja = ss(0.06, 0.16, f2 - f1) * (1.0 if cel < 0.45 else 0.0)
        c = mezcla((0.31, 0.3, 0.28), (0.45, 0.43, 0.4), suelo[i] * 0.7 + grano[i] * 0.3)
        h = 0.25 * suelo[i] + 0.1 * grano[i]
        r = 0.92
        if grava[0][i] > 0.0:
            g = 0.36 + 0.2 * hash01(grava[2][i], 5)
            c = mezcla(c, (g, g, g - 0.02), grava[0][i])
            h = max(h, 0.3 + 0.4 * grava[1][i] * grava[0][i])
            r -= 0.15 * grava[0][i]
        if laja > 0.0:
            g = 0.42 + 0.16 * cel + 0.08 * suelo[i]
            c = mezcla(c, (g + 0.02, g, g - 0.02), laja)
            h = max(h, 0.55 + 0.2 * suelo[i] * laja)
            r -= 0.2 * laja
        alb.append(c)
        alt.append(h)
        rug.append(r)
    return alb, alt, rug


def aerial_beach_01(lz, s):
    n = lz.n
    giro = lz.fbm(3, 4, s)
    humedo = lz.fbm(4, 4, s + 1)
    grano = lz.ruido(200, s + 2)
    fino = lz.ruido(64, s + 3)
    alb, alt, rug = [], [], []
    for i in range(len(giro)):
        x, y = i % n, i // n
        onda = 0.5 + 0.5 * math.sin(2 * math.pi * (9 * y / n + 1 * x / n + 1.5 * giro[i]))
        moja = ss(0.55, 0.75, humedo[i])
        c = mezcla((0.7, 0.62, 0.47), (0.83, 0.75, 0.59), 0.5 * onda + 0.3 * grano[i] + 0.2 * fino[i])
        c = mezcla(c, por(c, 0.9), moja)
        alb.append(c)
        alt.append(0.45 * onda + 0.2 * grano[i] + 0.1 * fino[i])
        rug.append(0.93 - 0.3 * moja)
    return alb, alt, rug


def coast_sand_01(lz, s):
    suelo = lz.fbm(6, 4, s)
    grano = lz.ruido(220, s + 1)
    grano2 = lz.ruido(110, s + 4)
    guijas = piedras(lz, 40, s + 2, 0.15, 0.3, 0.22)
    alb, alt, rug = [], [], []
    for i in range(len(suelo)):
        c = mezcla((0.62, 0.58, 0.51), (0.75, 0.71, 0.63),
                   0.4 * suelo[i] + 0.35 * grano[i] + 0.25 * grano2[i])
        h = 0.3 * suelo[i] + 0.2 * grano[i] + 0.1 * grano2[i]
        r = 0.94
        if guijas[0][i] > 0.0:
            g = 0.4 + 0.3 * hash01(guijas[2][i], 6)
            c = mezcla(c, (g, g - 0.01, g - 0.03), guijas[0][i])
            h = max(h, 0.35 + 0.5 * guijas[1][i] * guijas[0][i])
            r -= 0.3 * guijas[0][i]
        alb.append(c)
        alt.append(h)
        rug.append(r)
    return alb, alt, rug


# name: (generator, seed, normal strength in pixels of slope per unit of height)
CAPAS = {
    "sparse_grass": (sparse_grass, 11, 5.0),
    "rocky_terrain_02": (rocky_terrain_02, 12, 5.0),
    "rocky_trail": (rocky_trail, 13, 5.0),
    "rock_face_03": (rock_face_03, 14, 8.0),
    "dry_ground_rocks": (dry_ground_rocks, 15, 6.0),
    "brown_mud_dry": (brown_mud_dry, 16, 6.0),
    "monastery_stone_floor": (monastery_stone_floor, 17, 5.0),
    "marble_rock_01": (marble_rock_01, 18, 3.0),
    "rock_ground_02": (rock_ground_02, 19, 6.0),
    "aerial_beach_01": (aerial_beach_01, 20, 4.0),
    "coast_sand_01": (coast_sand_01, 21, 4.0),
}


# ---------------------------------------------------------------- files


def escribir_jpeg(ruta, n, pixeles, canales, calidad):
    """Raw 8-bit pixels (1 or 3 channels) to a JPEG through ImageMagick."""
    with tempfile.TemporaryDirectory() as tmp:
        crudo = os.path.join(tmp, "capa.ppm" if canales == 3 else "capa.pgm")
        with open(crudo, "wb") as f:
            f.write(b"%s\n%d %d\n255\n" % (b"P6" if canales == 3 else b"P5", n, n))
            f.write(bytes(pixeles))
        orden = ["convert", crudo, "-strip", "-quality", str(calidad),
                 "-sampling-factor", "1x1"]
        if canales == 1:
            orden += ["-colorspace", "Gray"]
        subprocess.run(orden + [ruta], check=True)


def generar(nombre, salida, n):
    fn, semilla, fuerza = CAPAS[nombre]
    lz = Lienzo(n)
    alb, alt, rug = fn(lz, semilla)
    color = bytearray(n * n * 3)
    for i, c in enumerate(alb):
        color[i * 3] = byte(c[0])
        color[i * 3 + 1] = byte(c[1])
        color[i * 3 + 2] = byte(c[2])
    # Slopes are in pixels: the same relief looks the same at another size.
    nrm = lz.normales(alt, fuerza * n / 256.0)
    escribir_jpeg(os.path.join(salida, nombre + "_diff.jpg"), n, color, 3, 88)
    escribir_jpeg(os.path.join(salida, nombre + "_nor.jpg"), n, nrm, 3, 92)
    escribir_jpeg(os.path.join(salida, nombre + "_rough.jpg"), n,
                  bytearray(byte(r) for r in rug), 1, 85)


def main(argv):
    raiz = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--salida", default=os.path.join(raiz, "assets", "texturas"))
    p.add_argument("--tam", type=int, default=256)
    p.add_argument("--solo", action="append", choices=sorted(CAPAS))
    a = p.parse_args(argv)
    if a.tam < 16 or a.tam > 2048:
        p.error("--tam entre 16 y 2048")
    if not shutil.which("convert"):
        sys.exit("gen_textures: falta `convert` (paquete imagemagick; tools/setup.sh lo instala)")
    os.makedirs(a.salida, exist_ok=True)
    for nombre in a.solo or sorted(CAPAS):
        generar(nombre, a.salida, a.tam)
        print("gen_textures: %s" % nombre)


if __name__ == "__main__":
    main(sys.argv[1:])
