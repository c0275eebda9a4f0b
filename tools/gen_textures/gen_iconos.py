#!/usr/bin/env python3
"""The four classes' emblems ("<class>.png", RGBA on a transparent ground) that the style kit
shows inside its class frames: a shield and sword for the guardian, a drawn bow for the marksman,
a star in a ring for the arcanist, a cross over rays for the cleric, each in its class colour
(Estilo::COLOR_CLASE) with a dark outline. Shapes are distance fields sampled 4 x 4 per pixel;
the PNG is written here with zlib and nothing that varies between runs, so the same bytes come
out every time. The results are committed under assets/iconos/clases/; run again only to change
them:

  tools/gen_textures/gen_iconos.py [--salida assets/iconos/clases] [--tam 128]
"""

import argparse
import math
import os
import struct
import sys
import zlib

# Estilo::COLOR_CLASE.
COLOR = {
    "guardian": (0.86, 0.36, 0.26),
    "tirador": (0.42, 0.78, 0.36),
    "arcanista": (0.5, 0.52, 1.0),
    "clerigo": (1.0, 0.86, 0.45),
}
ACERO = (0.86, 0.88, 0.92)
CUERDA = (0.93, 0.9, 0.8)
BORDE = 0.06  # outline width, in the emblem's units (the picture spans -1..1)
MUESTRAS = 4

# ---------------------------------------------------------------- distance fields
# A shape is a function (x, y) -> signed distance, negative inside; y points up.


def circulo(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def segmento(ax, ay, bx, by, grosor):
    dx, dy = bx - ax, by - ay
    largo2 = dx * dx + dy * dy

    def d(x, y):
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / largo2))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - grosor * 0.5

    return d


def caja(cx, cy, ancho, alto):
    def d(x, y):
        qx = abs(x - cx) - ancho * 0.5
        qy = abs(y - cy) - alto * 0.5
        fuera = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return fuera + min(max(qx, qy), 0.0)

    return d


def poligono(puntos):
    n = len(puntos)

    def d(x, y):
        mejor = float("inf")
        dentro = False
        for i in range(n):
            ax, ay = puntos[i]
            bx, by = puntos[(i + 1) % n]
            ex, ey = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey)))
            mejor = min(mejor, math.hypot(x - ax - t * ex, y - ay - t * ey))
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / (by - ay):
                dentro = not dentro
        return -mejor if dentro else mejor

    return d


def arco(cx, cy, r, desde, hasta, grosor):
    """A stroke along the circle between two angles (degrees), with round ends."""
    a0, a1 = math.radians(desde), math.radians(hasta)
    extremos = [(cx + r * math.cos(a), cy + r * math.sin(a)) for a in (a0, a1)]

    def d(x, y):
        a = math.atan2(y - cy, x - cx)
        if a0 <= a <= a1:
            return abs(math.hypot(x - cx, y - cy) - r) - grosor * 0.5
        return min(math.hypot(x - ex, y - ey) for ex, ey in extremos) - grosor * 0.5

    return d


def girado(forma, grados):
    c, s = math.cos(math.radians(grados)), math.sin(math.radians(grados))
    return lambda x, y: forma(c * x + s * y, -s * x + c * y)


def estrella(puntas, r_fuera, r_dentro, giro=90.0):
    pts = []
    for i in range(puntas * 2):
        a = math.radians(giro + i * 180.0 / puntas)
        r = r_fuera if i % 2 == 0 else r_dentro
        pts.append((r * math.cos(a), r * math.sin(a)))
    return poligono(pts)


# ---------------------------------------------------------------- emblems
# Each is a list of (shape, colour) painted in order, each shape over its own dark outline.


def guardian(c):
    curva = [(0.62 * math.cos(t), -0.05 - 0.8 * math.sin(t))
             for t in (i * math.pi / 2 / 12 for i in range(13))]
    borde_escudo = [(-0.62, 0.7), (0.62, 0.7)] + curva + [(-x, y) for x, y in reversed(curva)]
    return [
        (poligono(borde_escudo), c),
        (poligono([(-0.075, -0.3), (0.075, -0.3), (0.075, 0.62), (0.0, 0.88), (-0.075, 0.62)]),
         ACERO),
        (caja(0.0, -0.36, 0.62, 0.12), ACERO),
        (caja(0.0, -0.58, 0.11, 0.34), (0.55, 0.38, 0.24)),
        (circulo(0.0, -0.8, 0.1), ACERO),
    ]


def tirador(c):
    partes = [
        (arco(-0.55, 0.0, 0.95, -62.0, 62.0, 0.14), c),
        (segmento(-0.55 + 0.95 * math.cos(math.radians(62)), -0.95 * math.sin(math.radians(62)),
                  -0.55 + 0.95 * math.cos(math.radians(62)), 0.95 * math.sin(math.radians(62)),
                  0.035), CUERDA),
        (segmento(-0.82, 0.0, 0.62, 0.0, 0.07), ACERO),
        (poligono([(0.88, 0.0), (0.56, 0.16), (0.56, -0.16)]), ACERO),
        (poligono([(-0.6, 0.0), (-0.88, 0.17), (-0.95, 0.1), (-0.72, 0.0), (-0.95, -0.1),
                   (-0.88, -0.17)]), c),
    ]
    return [(girado(forma, 45.0), color) for forma, color in partes]


def arcanista(c):
    claro = tuple(min(1.0, v * 0.45 + 0.6) for v in c)
    partes = [
        (lambda x, y: abs(math.hypot(x, y) - 0.8) - 0.05, c),
        (estrella(4, 0.7, 0.2), claro),
        (girado(estrella(4, 0.36, 0.12), 45.0), c),
    ]
    for i in range(4):
        a = math.radians(45.0 + 90.0 * i)
        partes.append((circulo(0.58 * math.cos(a), 0.58 * math.sin(a), 0.07), claro))
    return partes


def clerigo(c):
    palido = tuple(min(1.0, v * 0.6 + 0.4) for v in c)
    partes = []
    for i in range(8):
        rayo = poligono([(0.0, 0.95), (0.09, 0.5), (-0.09, 0.5)])
        partes.append((girado(rayo, 22.5 + 45.0 * i), palido))
    partes += [
        (lambda x, y: abs(math.hypot(x, y) - 0.5) - 0.045, palido),
        (caja(0.0, 0.0, 0.24, 1.5), c),
        (caja(0.0, 0.22, 1.0, 0.24), c),
    ]
    return partes


EMBLEMAS = {"guardian": guardian, "tirador": tirador, "arcanista": arcanista, "clerigo": clerigo}

# ---------------------------------------------------------------- painting and files


def pintar(partes, n):
    """RGBA bytes, row by row from the top: each pixel the mean of its samples' colours."""
    oscuro = [tuple(v * 0.3 for v in color) for _, color in partes]
    out = bytearray(n * n * 4)
    paso = 2.0 / n
    for fila in range(n):
        for col in range(n):
            r = g = b = a = 0.0
            for sy in range(MUESTRAS):
                y = 1.0 - (fila + (sy + 0.5) / MUESTRAS) * paso
                for sx in range(MUESTRAS):
                    x = -1.0 + (col + (sx + 0.5) / MUESTRAS) * paso
                    hay = None
                    for k, (forma, color) in enumerate(partes):
                        d = forma(x, y)
                        if d < 0.0:
                            # Lit from above: a little lighter at the top.
                            luz = 0.85 + 0.15 * (y + 1.0)
                            hay = tuple(min(1.0, v * luz) for v in color)
                        elif d < BORDE:
                            hay = oscuro[k]
                    if hay:
                        r, g, b, a = r + hay[0], g + hay[1], b + hay[2], a + 1.0
            i = (fila * n + col) * 4
            if a > 0.0:
                out[i] = int(r / a * 255.0 + 0.5)
                out[i + 1] = int(g / a * 255.0 + 0.5)
                out[i + 2] = int(b / a * 255.0 + 0.5)
                out[i + 3] = int(a / (MUESTRAS * MUESTRAS) * 255.0 + 0.5)
    return out


def png(n, rgba):
    def trozo(tipo, datos):
        cuerpo = tipo + datos
        return struct.pack(">I", len(datos)) + cuerpo + struct.pack(">I", zlib.crc32(cuerpo))

    filas = b"".join(b"\x00" + bytes(rgba[y * n * 4:(y + 1) * n * 4]) for y in range(n))
    return (b"\x89PNG\r\n\x1a\n" + trozo(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0)) +
            trozo(b"IDAT", zlib.compress(filas, 9)) + trozo(b"IEND", b""))


def generar(clase, n):
    return png(n, pintar(EMBLEMAS[clase](COLOR[clase]), n))


def main(argv):
    raiz = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--salida", default=os.path.join(raiz, "assets", "iconos", "clases"))
    p.add_argument("--tam", type=int, default=128)
    a = p.parse_args(argv)
    if a.tam < 16 or a.tam > 1024:
        p.error("--tam entre 16 y 1024")
    os.makedirs(a.salida, exist_ok=True)
    for clase in sorted(EMBLEMAS):
        with open(os.path.join(a.salida, clase + ".png"), "wb") as f:
            f.write(generar(clase, a.tam))
        print("gen_iconos: %s" % clase)


if __name__ == "__main__":
    main(sys.argv[1:])
