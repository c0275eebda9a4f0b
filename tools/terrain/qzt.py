#!/usr/bin/env python3
"""Terrain files (.qzt) for the zones: from height and walk pictures, from seeded noise, or the
development zones in one go. Standard library only.

  qzt.py imagen --alturas h.png [--caminable w.png] --escala 20 --base -2 --celda 1
                --origen -80 -80 --salida assets/terrenos/x.qzt
  qzt.py ruido --tam 200 200 --celda 1 --semilla 7 --colinas 8 --agua 0 --senderos 2
               --bloqueos 0.03 --salida assets/terrenos/x.qzt [--sendero-png x.png]
  qzt.py zonas [--assets assets]      # ciudad, bosque, campos, helada and grieta with maps
  qzt.py info assets/terrenos/x.qzt

The file: "QZT1", int32 nx, int32 nz, float32 cell, float32 ox, float32 oz (little-endian), then
nx * nz float32 heights row by row (z outer, x inner), then (nx - 1) * (nz - 1) walk bytes
(1 walkable, 0 blocked), cell (i, k) at k * (nx - 1) + i.
"""

import argparse
import base64
import json
import math
import os
import random
import struct
import sys
import zlib

MAGIA = b"QZT1"


# ---------------------------------------------------------------- file


class Rejilla:
    """Vertex heights and cell walk bytes of one terrain."""

    def __init__(self, nx, nz, celda, ox, oz):
        if nx < 2 or nz < 2 or not celda > 0:
            raise ValueError("la rejilla necesita nx, nz >= 2 y celda > 0")
        self.nx, self.nz, self.celda, self.ox, self.oz = nx, nz, float(celda), float(ox), float(oz)
        self.h = [0.0] * (nx * nz)
        self.paso = [1] * ((nx - 1) * (nz - 1))

    def vx(self, i):
        return self.ox + i * self.celda

    def vz(self, k):
        return self.oz + k * self.celda

    def centro(self, i, k):
        return self.ox + (i + 0.5) * self.celda, self.oz + (k + 0.5) * self.celda

    def alt(self, i, k):
        return self.h[k * self.nx + i]

    def esquinas(self, i, k):
        return (self.alt(i, k), self.alt(i + 1, k), self.alt(i, k + 1), self.alt(i + 1, k + 1))

    def bytes(self):
        out = bytearray(MAGIA)
        out += struct.pack("<iifff", self.nx, self.nz, self.celda, self.ox, self.oz)
        out += struct.pack("<%df" % len(self.h), *self.h)
        out += bytes(1 if p else 0 for p in self.paso)
        return bytes(out)

    def escribir(self, ruta):
        carpeta = os.path.dirname(ruta)
        if carpeta:
            os.makedirs(carpeta, exist_ok=True)
        with open(ruta, "wb") as f:
            f.write(self.bytes())


def leer_qzt(ruta):
    with open(ruta, "rb") as f:
        datos = f.read()
    if len(datos) < 24 or datos[:4] != MAGIA:
        raise ValueError("%s: no es un archivo QZT1" % ruta)
    nx, nz, celda, ox, oz = struct.unpack_from("<iifff", datos, 4)
    necesario = 24 + 4 * nx * nz + (nx - 1) * (nz - 1)
    if nx < 2 or nz < 2 or len(datos) < necesario:
        raise ValueError("%s: tamaño incoherente" % ruta)
    r = Rejilla(nx, nz, celda, ox, oz)
    r.h = list(struct.unpack_from("<%df" % (nx * nz), datos, 24))
    r.paso = list(datos[24 + 4 * nx * nz : necesario])
    return r


# ---------------------------------------------------------------- PNG


def leer_png(ruta):
    """(width, height, rows of values in 0..1 from the first channel) of an 8- or 16-bit PNG
    without interlacing: grey, grey + alpha, RGB or RGBA (red is taken)."""
    with open(ruta, "rb") as f:
        datos = f.read()
    if datos[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s: no es PNG" % ruta)
    pos, idat, cab = 8, bytearray(), None
    while pos + 8 <= len(datos):
        largo, tipo = struct.unpack(">I4s", datos[pos : pos + 8])
        cuerpo = datos[pos + 8 : pos + 8 + largo]
        if tipo == b"IHDR":
            cab = struct.unpack(">IIBBBBB", cuerpo)
        elif tipo == b"IDAT":
            idat += cuerpo
        elif tipo == b"IEND":
            break
        pos += 12 + largo
    if cab is None:
        raise ValueError("%s: sin cabecera" % ruta)
    ancho, alto, prof, color, _, _, entrelazado = cab
    canales = {0: 1, 4: 2, 2: 3, 6: 4}.get(color)
    if canales is None or prof not in (8, 16) or entrelazado:
        raise ValueError("%s: formato PNG no admitido (color %d, %d bits)" % (ruta, color, prof))
    bpp = canales * prof // 8
    crudo = zlib.decompress(bytes(idat))
    fila_bytes = ancho * bpp
    filas, previa, p = [], bytearray(fila_bytes), 0
    for _ in range(alto):
        filtro = crudo[p]
        linea = bytearray(crudo[p + 1 : p + 1 + fila_bytes])
        p += 1 + fila_bytes
        for x in range(fila_bytes):
            a = linea[x - bpp] if x >= bpp else 0
            b = previa[x]
            c = previa[x - bpp] if x >= bpp else 0
            if filtro == 1:
                linea[x] = (linea[x] + a) & 255
            elif filtro == 2:
                linea[x] = (linea[x] + b) & 255
            elif filtro == 3:
                linea[x] = (linea[x] + (a + b) // 2) & 255
            elif filtro == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                linea[x] = (linea[x] + pr) & 255
        valores = []
        for x in range(ancho):
            o = x * bpp
            if prof == 8:
                valores.append(linea[o] / 255.0)
            else:
                valores.append(((linea[o] << 8) | linea[o + 1]) / 65535.0)
        filas.append(valores)
        previa = linea
    return ancho, alto, filas


def png_gris(ancho, alto, valores):
    """An 8-bit grey PNG of values in 0..1, row by row."""
    crudo = bytearray()
    for y in range(alto):
        crudo.append(0)
        for x in range(ancho):
            crudo.append(max(0, min(255, int(round(valores[y * ancho + x] * 255)))))

    def trozo(tipo, cuerpo):
        c = struct.pack(">I", len(cuerpo)) + tipo + cuerpo
        return c + struct.pack(">I", zlib.crc32(tipo + cuerpo) & 0xFFFFFFFF)

    return (
        b"\x89PNG\r\n\x1a\n"
        + trozo(b"IHDR", struct.pack(">IIBBBBB", ancho, alto, 8, 0, 0, 0, 0))
        + trozo(b"IDAT", zlib.compress(bytes(crudo), 9))
        + trozo(b"IEND", b"")
    )


# ---------------------------------------------------------------- noise


class Ruido:
    """Seeded 2D gradient noise summed over octaves, roughly in -1..1."""

    def __init__(self, semilla, octavas=4):
        rng = random.Random(semilla)
        self.perm = list(range(256))
        rng.shuffle(self.perm)
        self.perm += self.perm
        self.grad = [(math.cos(a), math.sin(a)) for a in (rng.random() * 2 * math.pi for _ in range(256))]
        self.octavas = octavas

    def _base(self, x, y):
        x0, y0 = math.floor(x), math.floor(y)
        fx, fy = x - x0, y - y0
        total = 0.0
        for dx in (0, 1):
            for dy in (0, 1):
                g = self.grad[self.perm[(self.perm[(x0 + dx) & 255] + y0 + dy) & 255]]
                ex, ey = fx - dx, fy - dy
                w = (1 - abs(ex)) * (1 - abs(ey))
                w = w * w * (3 - 2 * w)
                total += w * (g[0] * ex + g[1] * ey)
        return total * 1.6

    def __call__(self, x, y):
        suma, amp, frec, norma = 0.0, 1.0, 1.0, 0.0
        for _ in range(self.octavas):
            suma += amp * self._base(x * frec, y * frec)
            norma += amp
            amp *= 0.5
            frec *= 2.0
        return suma / norma


def suave(a, b, x):
    t = max(0.0, min(1.0, (x - a) / (b - a)))
    return t * t * (3 - 2 * t)


def dist_segmento(px, pz, ax, az, bx, bz):
    dx, dz = bx - ax, bz - az
    t = ((px - ax) * dx + (pz - az) * dz) / max(1e-9, dx * dx + dz * dz)
    t = max(0.0, min(1.0, t))
    return math.hypot(ax + dx * t - px, az + dz * t - pz)


# ---------------------------------------------------------------- shaping


def celdas_cerca(r, ax, az, bx, bz, radio):
    """(i, k, distance) of the cells whose centre lies within radio of the segment."""
    i0 = max(0, int(math.floor((min(ax, bx) - radio - r.ox) / r.celda)))
    i1 = min(r.nx - 2, int(math.floor((max(ax, bx) + radio - r.ox) / r.celda)))
    k0 = max(0, int(math.floor((min(az, bz) - radio - r.oz) / r.celda)))
    k1 = min(r.nz - 2, int(math.floor((max(az, bz) + radio - r.oz) / r.celda)))
    for k in range(k0, k1 + 1):
        for i in range(i0, i1 + 1):
            cx, cz = r.centro(i, k)
            d = dist_segmento(cx, cz, ax, az, bx, bz)
            if d <= radio:
                yield i, k, d


def sendero_aleatorio(rng, a, b, pasos=24, vaiven=0.35):
    """A winding polyline from a to b."""
    puntos = [a]
    largo = math.hypot(b[0] - a[0], b[1] - a[1])
    nx_, nz_ = -(b[1] - a[1]) / max(largo, 1e-9), (b[0] - a[0]) / max(largo, 1e-9)
    desvio = 0.0
    for s in range(1, pasos):
        t = s / pasos
        desvio += rng.uniform(-1, 1) * largo * vaiven / pasos * 3
        desvio *= 0.85
        x = a[0] + (b[0] - a[0]) * t + nx_ * desvio
        z = a[1] + (b[1] - a[1]) * t + nz_ * desvio
        puntos.append((x, z))
    puntos.append(b)
    return puntos


def trazar(r, mascara, polilinea, ancho, aplanar=0.6):
    """Makes a path walkable, eases the heights along it and paints the path mask."""
    for (ax, az), (bx, bz) in zip(polilinea, polilinea[1:]):
        for i, k, d in celdas_cerca(r, ax, az, bx, bz, ancho):
            r.paso[k * (r.nx - 1) + i] = 1
            fuerza = 1.0 - suave(ancho * 0.45, ancho, d)
            n = k * (r.nx - 1) + i
            mascara[n] = max(mascara[n], fuerza)
    if aplanar <= 0:
        return
    # Pull the vertices near the path toward the mean of their neighbours (a gentler walk).
    cerca = set()
    for (ax, az), (bx, bz) in zip(polilinea, polilinea[1:]):
        for i, k, _ in celdas_cerca(r, ax, az, bx, bz, ancho):
            cerca.update(((i, k), (i + 1, k), (i, k + 1), (i + 1, k + 1)))
    nuevo = dict()
    for (i, k) in cerca:
        vec = [r.alt(a, b) for a, b in ((i - 1, k), (i + 1, k), (i, k - 1), (i, k + 1))
               if 0 <= a < r.nx and 0 <= b < r.nz]
        nuevo[(i, k)] = r.alt(i, k) * (1 - aplanar) + (sum(vec) / len(vec)) * aplanar
    for (i, k), h in nuevo.items():
        r.h[k * r.nx + i] = h


def bloquear_pendientes(r, maximo):
    """Blocks cells whose corners differ by more than maximo metres per metre."""
    for k in range(r.nz - 1):
        for i in range(r.nx - 1):
            e = r.esquinas(i, k)
            if (max(e) - min(e)) / r.celda > maximo:
                r.paso[k * (r.nx - 1) + i] = 0


def bloquear_agua(r, nivel, hondo=0.4):
    """Blocks cells whose four corners lie deeper than hondo under the water level."""
    for k in range(r.nz - 1):
        for i in range(r.nx - 1):
            if max(r.esquinas(i, k)) < nivel - hondo:
                r.paso[k * (r.nx - 1) + i] = 0


def rocas(r, rng, cuantas, radio_max, libres):
    """Scattered blobs of blocked cells, kept away from the points in libres; returns each blob
    laid as (cx, cz, radio), where the zone's props stand."""
    puestas = []
    for _ in range(cuantas):
        cx = rng.uniform(r.ox, r.ox + (r.nx - 1) * r.celda)
        cz = rng.uniform(r.oz, r.oz + (r.nz - 1) * r.celda)
        radio = rng.uniform(0.8, radio_max)
        if any(math.hypot(cx - x, cz - z) < radio + m for x, z, m in libres):
            continue
        for i, k, _ in celdas_cerca(r, cx, cz, cx, cz, radio):
            r.paso[k * (r.nx - 1) + i] = 0
        puestas.append((cx, cz, radio))
    return puestas


# ---------------------------------------------------------------- props


def altura(r, x, z):
    """The ground height at (x, z), bilinear over the vertex grid (clamped to it)."""
    fx = min(max((x - r.ox) / r.celda, 0.0), r.nx - 1.001)
    fz = min(max((z - r.oz) / r.celda, 0.0), r.nz - 1.001)
    i, k = int(fx), int(fz)
    tx, tz = fx - i, fz - k
    a, b, c, d = r.esquinas(i, k)
    return round((a * (1 - tx) + b * tx) * (1 - tz) + (c * (1 - tx) + d * tx) * tz, 3)


def prop(r, m, x, z, s, giro=0.0, opcional=False, y=None, inclina=0.0):
    """A prop record standing on the ground at (x, z) unless y is given."""
    p = {"m": m, "p": [round(x, 2), round(z, 2)], "s": [round(v, 2) for v in s],
         "y": altura(r, x, z) if y is None else y}
    if giro:
        p["r"] = round(giro, 1)
    if inclina:
        p["rx"] = round(inclina, 1)
    if opcional:
        p["o"] = 1
    return p


def props_ciudad(r, casas):
    """Walls, houses on their blocked cells, the fountain, the market, the smithy, braziers,
    lamps and chimney smoke of the hub town."""
    props, fuegos, luces, humos = [], [], [], []
    # The wall stands on the blocked ring beyond 74 m, a gate where each street leaves.
    lado, tramo = 77.0, 8.0
    for signo in (-1, 1):
        for t in range(-9, 10):
            pos = t * tramo
            for eje in ("x", "z"):
                x, z = (signo * lado, pos) if eje == "x" else (pos, signo * lado)
                giro = 90.0 if eje == "x" else 0.0
                # The main streets leave the town on the axes.
                m = "muralla_puerta" if t == 0 else "muralla_tramo"
                props.append(prop(r, m, x, z, (tramo, 6.0, 1.6), giro))
        for sz in (-1, 1):
            props.append(prop(r, "muralla_esquina", signo * lado, sz * lado, (3.2, 8.0, 3.2)))
    # A house on each block of blocked cells, a chimney's smoke on every third.
    tipos = ("casa_a", "casa_b", "casa_c")
    for n, (x0, z0, w, d) in enumerate(casas):
        cx, cz = x0 + w / 2, z0 + d / 2
        alto = 4.0 + (n % 3)
        props.append(prop(r, tipos[n % 3], cx, cz, (w, alto, d), 90.0 * (n % 2)))
        if n % 3 == 0:
            humos.append([round(cx + w * 0.25, 2), round(altura(r, cx, cz) + alto, 2),
                          round(cz, 2)])
    props.append(prop(r, "fuente", 0.0, 32.0, (3.2, 2.2, 3.2)))
    # Market stalls behind the vendors on both sides of the market street.
    for z in (46.0, 52.5, 59.0):
        for signo, m in ((-1, "puesto_a"), (1, "puesto_b")):
            props.append(prop(r, m, signo * 14.2, z, (3.2, 2.6, 2.2), -90.0 * signo))
    tx, tz, lado = TALLER_CIUDAD
    props.append(prop(r, "taller_herrero", tx, tz, (lado, lado, lado), 90.0))
    # Braziers around the square, burning.
    for x, z in ((-3.2, 29.0), (3.2, 29.0), (-3.2, 35.0), (3.2, 35.0)):
        props.append(prop(r, "brasero", x, z, (0.7, 1.0, 0.7)))
        fuegos.append([x, round(altura(r, x, z) + 1.0, 2), z])
    # Lamps along the main streets, each with its light: a light of the map is strong and
    # reaches 24 m, so the lamps stand far apart and glow a dim amber.
    for x, z in ((-2.0, 12.0), (2.0, -30.0), (-30.0, 2.0), (30.0, -2.0), (2.0, 56.0)):
        props.append(prop(r, "farol", x, z, (0.5, 3.6, 0.5), opcional=True))
        luces.append([x, z, "#6e5232", round(altura(r, x, z) + 3.3, 2)])
    return props, fuegos, luces, humos


def props_bosque(r, troncos):
    """A tree on each trunk blob, its size from the blob; every second one optional."""
    rng = random.Random(204)
    tipos = ("arbol_roble", "arbol_pino", "arbol_abedul")
    props = []
    for n, (x, z, radio) in enumerate(troncos):
        m = tipos[rng.randrange(3)]
        alto = rng.uniform(7.0, 12.0) * (1.2 if m == "arbol_pino" else 1.0)
        ancho = max(2.5, 4.0 * radio) * (0.6 if m == "arbol_pino" else 1.0)
        props.append(prop(r, m, x, z, (ancho, alto, ancho), rng.uniform(0, 360), n % 2 == 1))
    return props


def props_campos(r, bloques):
    """Rocks on the blocked blobs; crystals, menhirs and mana plants between them."""
    rng = random.Random(304)
    props = []
    for n, (x, z, radio) in enumerate(bloques):
        tirada = rng.random()
        if tirada < 0.12:
            m = ("cristal_a", "cristal_b", "cristal_c")[rng.randrange(3)]
            s = (2.0 * radio, 2.4 * radio + 1.0, 2.0 * radio)
        elif tirada < 0.2:
            m, s = "menhir", (1.2, 3.5 + radio, 0.8)
        else:
            m = ("roca_a", "roca_b", "roca_c")[rng.randrange(3)]
            s = (2.2 * radio, 1.2 * radio + 0.4, 2.0 * radio)
        props.append(prop(r, m, x, z, s, rng.uniform(0, 360), n % 3 == 2,
                          inclina=rng.uniform(-8, 8) if m == "menhir" else 0.0))
    for _ in range(80):
        x, z = rng.uniform(-110, 110), rng.uniform(-110, 110)
        if altura(r, x, z) < 0.4:
            continue  # nothing grows under the lakes
        m = "flor_mana" if rng.random() < 0.6 else "seta_mana"
        t = rng.uniform(0.5, 0.9)
        props.append(prop(r, m, x, z, (t, t * 1.3, t), rng.uniform(0, 360), True))
    return props


# ---------------------------------------------------------------- generators


def desde_imagenes(alturas, caminable, escala, base, celda, ox, oz):
    ancho, alto, filas = leer_png(alturas)
    r = Rejilla(ancho, alto, celda, ox, oz)
    for k in range(alto):
        for i in range(ancho):
            r.h[k * ancho + i] = base + filas[k][i] * escala
    if caminable:
        wa, wh, wf = leer_png(caminable)
        for k in range(alto - 1):
            for i in range(ancho - 1):
                # A walk picture of cells, or of vertices (then its cell's low corner answers).
                v = wf[min(k, wh - 1)][min(i, wa - 1)]
                r.paso[k * (ancho - 1) + i] = 1 if v >= 0.5 else 0
    return r


def por_ruido(tam_x, tam_z, celda, semilla, colinas, agua, senderos, bloqueos, pendiente=1.0):
    nx, nz = int(round(tam_x / celda)) + 1, int(round(tam_z / celda)) + 1
    r = Rejilla(nx, nz, celda, -tam_x / 2, -tam_z / 2)
    rng = random.Random(semilla)
    ruido = Ruido(semilla, 5)
    for k in range(nz):
        for i in range(nx):
            x, z = r.vx(i), r.vz(k)
            r.h[k * nx + i] = agua + 1.0 + colinas * (0.5 + 0.5 * ruido(x / 60.0, z / 60.0)) - colinas * 0.3
    mascara = [0.0] * ((nx - 1) * (nz - 1))
    bloquear_agua(r, agua)
    bloquear_pendientes(r, pendiente)
    libres = []
    for s in range(senderos):
        a = (rng.uniform(-0.45, 0.45) * tam_x, -tam_z * 0.48)
        b = (rng.uniform(-0.45, 0.45) * tam_x, tam_z * 0.48)
        if s % 2:
            a, b = (-tam_x * 0.48, a[0] * tam_z / tam_x), (tam_x * 0.48, b[0] * tam_z / tam_x)
        linea = sendero_aleatorio(rng, a, b)
        libres += [(x, z, 2.5) for x, z in linea]
        trazar(r, mascara, linea, 2.0)
    area = tam_x * tam_z
    rocas(r, rng, int(area * bloqueos / 6.0), 2.2, libres)
    return r, mascara


# ---------------------------------------------------------------- development zones

# The hub's walkways, stops and gathering points (the town crowd's built-in layout): streets
# and squares stay open around them.
NODOS_CIUDAD = {
    "P0": (0, 19), "P1": (-8.5, 25), "P2": (8.5, 25), "P3": (-8.5, 39.5), "P4": (8.5, 39.5),
    "PT": (-6.4, 14.6), "M0": (0, 42.5), "M1": (-5.5, 46), "M2": (6, 46), "M3": (-5.5, 52.5),
    "M4": (6, 52.5), "M5": (-5.5, 59), "M6": (6, 59), "M7": (0.5, 62.5), "WP": (-15, 9.5),
    "W1": (-20, 0), "W2": (-35, 0), "W3": (-50, 0), "W4": (-64, 0), "EP": (16, 9.5),
    "E1": (20, 0), "E2": (35, 0), "E3": (50, 0), "E4": (64, 0), "NW": (-17, -17),
    "NE1": (14.6, -10), "NE": (14.6, -18), "N1": (0, -19), "N2": (0, -35), "N3": (0, -52),
    "N4": (0, -62), "K0": (-43, 7), "K1": (-43, 20), "K1b": (-40.2, 25), "K2": (-40.2, 30),
    "K2b": (-40.2, 35), "K3": (-43, 37.5),
}
CALLES_CIUDAD = (
    "P0-P1 P0-P2 P1-P3 P2-P4 P3-M0 P4-M0 P0-PT PT-P1 M0-M1 M0-M2 M1-M3 M2-M4 M3-M5 M4-M6 M5-M7 "
    "M6-M7 M5-M6 PT-WP WP-W1 W1-W2 W2-W3 W3-W4 P0-EP EP-E1 E1-E2 E2-E3 E3-E4 W1-NW NW-N1 "
    "E1-NE1 NE1-NE NE-N1 N1-N2 N2-N3 N3-N4 W3-K0 K0-K1 K1-K1b K1b-K2 K2-K2b K2b-K3"
).split()
PUNTOS_CIUDAD = [
    (-12.1, 46), (-12.1, 52.5), (-12.1, 59), (12.1, 46), (12.1, 52.5), (12.1, 59), (4.0, 67.7),
    (-4.6, 27.4), (-5.6, 28.6), (5.0, 21.8), (6.3, 22.6), (5.2, 23.4), (-30, -8), (-28.8, -7.3),
    (5, -40), (6.2, -39.2), (-46.5, 40.5), (-45.4, 41.3), (30, -6), (31.1, -5.2), (30.2, -4.5),
    (-1.5, 55), (-0.4, 55.8), (-8.5, 45.3), (-8.5, 46.7), (-8.5, 51.8), (-8.5, 53.2),
    (-8.5, 58.3), (-8.5, 59.7), (8.5, 45.3), (8.5, 46.7), (8.5, 51.8), (8.5, 53.2), (8.5, 58.3),
    (8.5, 59.7), (-3.0, 64.0), (4.0, 64.0),
    (0, 8),  # where players appear
    (0, -60), (60, 0),  # portals
]
# The main streets go on from their last stop out to their gate in the wall.
CALLES_A_PUERTAS = (((-64, 0), (-76, 0)), ((64, 0), (76, 0)), ((0, -62), (0, -76)),
                    ((0.5, 62.5), (0, 76)))
# The smithy: its centre and side. An open shed, so the grass keeps off its floor.
TALLER_CIUDAD = (-49.0, 43.5, 4.0)


def sin_hierba_taller():
    """A stroke over the smithy's square floor: along z through its middle, as wide as the
    square and a little more, its round ends inside the square's own length."""
    tx, tz, lado = TALLER_CIUDAD
    return [tx, tz - lado / 4, tx, tz + lado / 4, round(lado * 1.1, 2)]


def zona_ciudad():
    r = Rejilla(161, 161, 1.0, -80, -80)
    ruido = Ruido(101, 4)
    for k in range(r.nz):
        for i in range(r.nx):
            x, z = r.vx(i), r.vz(k)
            borde = suave(56, 80, max(abs(x), abs(z)))
            r.h[k * r.nx + i] = 0.2 * ruido(x / 30, z / 30) + borde * (5.0 + 1.5 * ruido(x / 12, z / 12))
    calles = [(NODOS_CIUDAD[a], NODOS_CIUDAD[b]) for a, b in (c.split("-") for c in CALLES_CIUDAD)]
    calles += list(CALLES_A_PUERTAS)
    mascara = [0.0] * ((r.nx - 1) * (r.nz - 1))

    def libre_de(cx, cz, margen):
        if any(dist_segmento(cx, cz, a[0], a[1], b[0], b[1]) < margen for a, b in calles):
            return False
        return all(math.hypot(cx - x, cz - z) >= margen for x, z in PUNTOS_CIUDAD)

    # Houses on a jittered grid wherever they keep clear of the streets and gathering points.
    rng = random.Random(102)
    casas = []
    for gz in range(-68, 69, 13):
        for gx in range(-68, 69, 13):
            w, d = rng.randint(5, 9), rng.randint(5, 9)
            x0, z0 = gx + rng.uniform(-2, 2) - w / 2, gz + rng.uniform(-2, 2) - d / 2
            celdas = [(i, k) for k in range(int(z0 + 80), int(z0 + 80) + d)
                      for i in range(int(x0 + 80), int(x0 + 80) + w)
                      if 0 <= i < r.nx - 1 and 0 <= k < r.nz - 1]
            if celdas and all(libre_de(*r.centro(i, k), 5.0) for i, k in celdas):
                for i, k in celdas:
                    r.paso[k * (r.nx - 1) + i] = 0
                i0, k0 = min(i for i, _ in celdas), min(k for _, k in celdas)
                i1, k1 = max(i for i, _ in celdas), max(k for _, k in celdas)
                casas.append((r.vx(i0), r.vz(k0), (i1 - i0 + 1) * r.celda, (k1 - k0 + 1) * r.celda))
    # The fountain in the square.
    for i, k, _ in celdas_cerca(r, 0, 32, 0, 32, 1.6):
        r.paso[k * (r.nx - 1) + i] = 0
    for a, b in calles:
        trazar(r, mascara, [a, b], 2.6, aplanar=0)
    # Town wall, after the streets: they paint the ground up to the gates, the ring stays closed.
    for k in range(r.nz - 1):
        for i in range(r.nx - 1):
            cx, cz = r.centro(i, k)
            if max(abs(cx), abs(cz)) > 74:
                r.paso[k * (r.nx - 1) + i] = 0
    props, fuegos, luces, humos = props_ciudad(r, casas)
    mapa = mapa_base()
    mapa.update({
        "props": props, "fuegos": fuegos, "luces": luces, "humos": humos,
        # No grass through the market's stalls and stones, nor on the smithy's floor.
        "sin_hierba": [[0.0, 43.0, 0.0, 62.0, 30.0], sin_hierba_taller()],
        "paleta": {"hierba": "#4f6b2e", "hierba2": "#6b7d38", "tierra": "#6e5639",
                   "roca": "#5d5a56", "losa": "#716b63", "sendero": "#7d6a4d", "fuera": "#2f3d22"},
        "sendero": base64.b64encode(png_gris(r.nx - 1, r.nz - 1, mascara)).decode("ascii"),
        "falda": True,
        "ambiente": "alba",
    })
    return r, mapa


def zona_bosque():
    r = Rejilla(201, 201, 1.0, -100, -100)
    ruido, grande = Ruido(201, 5), Ruido(202, 3)
    for k in range(r.nz):
        for i in range(r.nx):
            x, z = r.vx(i), r.vz(k)
            r.h[k * r.nx + i] = 3.0 * ruido(x / 25, z / 25) + 7.0 * grande(x / 90, z / 90) \
                + 9.0 * suave(70, 100, math.hypot(x, z))
    mascara = [0.0] * ((r.nx - 1) * (r.nz - 1))
    bloquear_pendientes(r, 1.1)
    rng = random.Random(203)
    libres = [(0, 0, 6.0)]
    for a, b in (((-95, -20), (95, 15)), ((-10, -95), (20, 95))):
        linea = sendero_aleatorio(rng, a, b, 30, 0.4)
        libres += [(x, z, 2.5) for x, z in linea]
        trazar(r, mascara, linea, 2.2)
    # Trunks: single cells and small clumps among the trees.
    troncos = rocas(r, rng, 900, 1.1, libres)
    mapa = mapa_base()
    mapa.update({
        "props": props_bosque(r, troncos),
        "paleta": {"hierba": "#3f5a26", "hierba2": "#586b2c", "tierra": "#5c4630",
                   "sendero": "#6f5b40", "fuera": "#26331b"},
        "sendero": base64.b64encode(png_gris(r.nx - 1, r.nz - 1, mascara)).decode("ascii"),
        "hojas_caen": True,
        "falda": True,
        "ambiente": "otono",
    })
    return r, mapa


def zona_campos():
    r = Rejilla(241, 241, 1.0, -120, -120)
    ruido, grande = Ruido(301, 5), Ruido(302, 3)
    lagos = ((45, -35, 30.0, 7.0), (-60, 55, 18.0, 5.0))
    for k in range(r.nz):
        for i in range(r.nx):
            x, z = r.vx(i), r.vz(k)
            h = 2.0 + 2.5 * ruido(x / 20, z / 20) + 11.0 * max(0.0, grande(x / 70, z / 70) + 0.15)
            for lx, lz, lr, lp in lagos:
                h -= lp * math.exp(-((x - lx) ** 2 + (z - lz) ** 2) / (lr * lr))
            r.h[k * r.nx + i] = h
    agua = 0.0
    mascara = [0.0] * ((r.nx - 1) * (r.nz - 1))
    bloquear_agua(r, agua)
    bloquear_pendientes(r, 0.9)
    rng = random.Random(303)
    libres = [(0, 0, 8.0)]
    for a, b in (((-118, -10), (118, 25)), ((-20, -118), (10, 118)), ((-118, -100), (30, 118))):
        linea = sendero_aleatorio(rng, a, b, 32, 0.3)
        libres += [(x, z, 3.0) for x, z in linea]
        trazar(r, mascara, linea, 2.4)
    bloquear_agua(r, agua)  # paths do not ford the deep water
    bloques = rocas(r, rng, 220, 2.5, libres)
    mapa = mapa_base()
    mapa.update({
        "props": props_campos(r, bloques),
        "paleta": {"hierba": "#5a7a32", "hierba2": "#7a8f3c", "tierra": "#735a3a",
                   "roca": "#66625c", "sendero": "#86704f", "fuera": "#33461f"},
        "sendero": base64.b64encode(png_gris(r.nx - 1, r.nz - 1, mascara)).decode("ascii"),
        "agua": agua,
        "playa": True,
        "roca_desde": 8.0,
        "falda": True,
        "ambiente": "",
    })
    return r, mapa


def poligono(cx, cz, radio, lados, rng, vaiven=0.12):
    """A closed outline of `lados` points around (cx, cz), its radius jittered a little."""
    puntos = []
    for j in range(lados):
        a = 2 * math.pi * j / lados
        rr = radio * (1 + rng.uniform(-vaiven, vaiven))
        puntos.append([round(cx + math.cos(a) * rr, 2), round(cz + math.sin(a) * rr, 2)])
    return puntos


def zona_helada():
    """Snowy hills with a frozen pond, running down on +x into the open sea."""
    r = Rejilla(161, 161, 1.0, -80, -80)
    ruido, grande = Ruido(401, 5), Ruido(402, 3)
    estanque = (-30.0, 15.0)
    for k in range(r.nz):
        for i in range(r.nx):
            x, z = r.vx(i), r.vz(k)
            h = 3.0 + 1.5 * ruido(x / 25, z / 25) + 6.0 * max(0.0, grande(x / 60, z / 60))
            # The shore: down below the sea level toward the +x edge.
            h -= 8.0 * suave(35, 78, x)
            # The pond's basin: a flat floor at 1 m under the ice, its rim rising to the hills.
            d = math.hypot(x - estanque[0], z - estanque[1])
            h = h + (1.0 - h) * (1.0 - suave(12, 17, d))
            r.h[k * r.nx + i] = h
    agua = 0.0
    mascara = [0.0] * ((r.nx - 1) * (r.nz - 1))
    bloquear_agua(r, agua)
    bloquear_pendientes(r, 0.9)
    rng = random.Random(403)
    linea = sendero_aleatorio(rng, (-78, -30), (30, 40), 28, 0.3)
    trazar(r, mascara, linea, 2.2)
    bloquear_agua(r, agua)
    rocas(r, rng, 80, 2.0, [(x, z, 3.0) for x, z in linea] + [(estanque[0], estanque[1], 15.0)])
    mapa = mapa_base()
    mapa.update({
        "paleta": {"hierba": "#dfe6ee", "hierba2": "#c8d2de", "tierra": "#8d9299",
                   "roca": "#6c7077", "sendero": "#b7bec7", "fuera": "#d5dce5"},
        "sendero": base64.b64encode(png_gris(r.nx - 1, r.nz - 1, mascara)).decode("ascii"),
        "nieve": 1.0,
        "nieve_cae": True,
        "sin_cesped": True,
        "hielo": {"borde": poligono(estanque[0], estanque[1], 11.0, 14, rng, 0.08), "y": 1.5},
        "agua": agua,
        "playa": False,
        "mar": {"desde_x": 60.0},
        "roca_desde": 9.0,
        "falda": True,
        "ambiente": "nieve",
    })
    return r, mapa


# Platforms of the rift (centre x, z and radius) and the bridges between them.
PLATAFORMAS = ((0, 0, 17), (-36, -26, 12), (33, -22, 11), (-30, 31, 13), (31, 33, 12))
PUENTES = ((0, 1), (0, 2), (0, 3), (0, 4), (3, 4))


def zona_grieta():
    """Rock platforms joined by narrow bridges over an abyss, with a lava pool sunk into the
    middle one; the gaps lie so deep that the ground leaves them to the abyss."""
    r = Rejilla(121, 121, 1.0, -60, -60)
    ruido = Ruido(501, 4)
    fondo, foso = -26.0, (6.0, -6.0, 6.5)
    for k in range(r.nz):
        for i in range(r.nx):
            x, z = r.vx(i), r.vz(k)
            arriba = 0.0
            for cx, cz, rad in PLATAFORMAS:
                arriba = max(arriba, 1.0 - suave(rad - 1.0, rad + 1.5, math.hypot(x - cx, z - cz)))
            for a, b in PUENTES:
                ax, az, _ = PLATAFORMAS[a]
                bx, bz, _ = PLATAFORMAS[b]
                arriba = max(arriba, 1.0 - suave(1.4, 2.4, dist_segmento(x, z, ax, az, bx, bz)))
            h = 0.6 * ruido(x / 9, z / 9) + 0.4
            # The lava pit: a floor 2.5 m down inside the middle platform.
            d = math.hypot(x - foso[0], z - foso[1])
            h -= 2.9 * (1.0 - suave(foso[2], foso[2] + 1.2, d))
            r.h[k * r.nx + i] = fondo + (h - fondo) * arriba
    mascara = [0.0] * ((r.nx - 1) * (r.nz - 1))
    bloquear_pendientes(r, 0.8)
    for k in range(r.nz - 1):
        for i in range(r.nx - 1):
            if min(r.esquinas(i, k)) < -1.2:  # the pit and the drop
                r.paso[k * (r.nx - 1) + i] = 0
    rng = random.Random(502)
    mapa = mapa_base()
    mapa.update({
        "paleta": {"hierba": "#4b4139", "hierba2": "#5b4d41", "tierra": "#3e3531",
                   "roca": "#2f2b29", "sendero": "#6a5947", "fuera": "#201c1a"},
        "sin_cesped": True,
        "abismo": {"nivel": -12.0, "tipo": "magma"},
        "agua_tono": "lava",
        "lava_lamina": {"borde": poligono(foso[0], foso[1], foso[2] - 0.8, 12, rng, 0.06),
                        "y": -1.4},
        "relampagos": True,
        "ambiente": "ceniza",
    })
    return r, mapa


def mapa_base():
    """The scenery keys with their empty values; each zone adds its own."""
    return {
        "props": [], "nieve": 0.0, "quemaduras": [], "humos": [], "fuegos": [],
        "hojas_caen": False, "nieve_cae": False, "ceniza_cae": False, "relampagos": False,
        "luces": [], "sin_cesped": False, "agua_violeta": [], "falda": False, "sin_suelo": [],
        "ambiente": "",
    }


ZONAS = (("ciudad", zona_ciudad), ("bosque", zona_bosque), ("campos", zona_campos),
         ("helada", zona_helada), ("grieta", zona_grieta))


def escribir_zonas(assets):
    for nombre, hacer in ZONAS:
        r, mapa = hacer()
        r.escribir(os.path.join(assets, "terrenos", nombre + ".qzt"))
        os.makedirs(os.path.join(assets, "mapas"), exist_ok=True)
        with open(os.path.join(assets, "mapas", nombre + ".json"), "w", encoding="utf-8") as f:
            json.dump(mapa, f, ensure_ascii=False, indent=1)
            f.write("\n")
        print(resumen(nombre, r))


def resumen(nombre, r):
    libres = sum(1 for p in r.paso if p == 1)
    return "%s: %d x %d vértices, celda %.2f m, origen (%.1f, %.1f), alturas %.2f..%.2f m, " \
           "%.1f %% caminable" % (nombre, r.nx, r.nz, r.celda, r.ox, r.oz, min(r.h), max(r.h),
                                  100.0 * libres / len(r.paso))


# ---------------------------------------------------------------- command line


def main(argv):
    p = argparse.ArgumentParser(description="Archivos de terreno .qzt")
    sub = p.add_subparsers(dest="orden", required=True)
    im = sub.add_parser("imagen", help="desde una imagen de alturas y otra de paso")
    im.add_argument("--alturas", required=True)
    im.add_argument("--caminable")
    im.add_argument("--escala", type=float, default=20.0, help="metros del blanco")
    im.add_argument("--base", type=float, default=0.0, help="metros del negro")
    im.add_argument("--celda", type=float, default=1.0)
    im.add_argument("--origen", type=float, nargs=2, default=None)
    im.add_argument("--salida", required=True)
    ru = sub.add_parser("ruido", help="colinas de ruido con semilla")
    ru.add_argument("--tam", type=float, nargs=2, default=(200.0, 200.0))
    ru.add_argument("--celda", type=float, default=1.0)
    ru.add_argument("--semilla", type=int, default=1)
    ru.add_argument("--colinas", type=float, default=8.0, help="altura de las colinas, m")
    ru.add_argument("--agua", type=float, default=0.0, help="nivel del agua, m")
    ru.add_argument("--senderos", type=int, default=2)
    ru.add_argument("--bloqueos", type=float, default=0.02, help="fracción de rocas")
    ru.add_argument("--salida", required=True)
    ru.add_argument("--sendero-png", help="escribe también la máscara de senderos")
    zo = sub.add_parser("zonas", help="las zonas de desarrollo con sus mapas")
    zo.add_argument("--assets", default=os.path.join(os.path.dirname(__file__), "..", "..", "assets"))
    inf = sub.add_parser("info", help="resume un archivo .qzt")
    inf.add_argument("archivo")
    a = p.parse_args(argv)

    if a.orden == "imagen":
        r = desde_imagenes(a.alturas, a.caminable, a.escala, a.base, a.celda, 0, 0)
        ox, oz = a.origen if a.origen else (-(r.nx - 1) * a.celda / 2, -(r.nz - 1) * a.celda / 2)
        r.ox, r.oz = ox, oz
        r.escribir(a.salida)
        print(resumen(a.salida, r))
    elif a.orden == "ruido":
        r, mascara = por_ruido(a.tam[0], a.tam[1], a.celda, a.semilla, a.colinas, a.agua,
                               a.senderos, a.bloqueos)
        r.escribir(a.salida)
        if a.sendero_png:
            with open(a.sendero_png, "wb") as f:
                f.write(png_gris(r.nx - 1, r.nz - 1, mascara))
        print(resumen(a.salida, r))
    elif a.orden == "zonas":
        escribir_zonas(a.assets)
    else:
        print(resumen(a.archivo, leer_qzt(a.archivo)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
