#!/usr/bin/env python3
"""Flat development icons of items ("<name>.png", RGBA on a transparent ground) for the item
model's lookup under assets/iconos/objetos/: one picture per base and rarity, per base, per
slot and class (clases/<slot>_<class>_<n>.png) and per equipment visual, so that every step of
the lookup has a file to find. Drawn with the distance fields and the painter of gen_iconos.py;
nothing varies between runs, so the same bytes come out every time. The results are committed;
run again only to change them, and --comprobar tells whether the committed files are current:

  tools/gen_textures/gen_iconos_objetos.py [--salida assets/iconos/objetos] [--tam 64]
  tools/gen_textures/gen_iconos_objetos.py --comprobar
"""

import argparse
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_iconos import (arco, caja, circulo, girado, png, pintar, poligono,  # noqa: E402
                        segmento, estrella)

ACERO = (0.82, 0.84, 0.88)
MADERA = (0.52, 0.34, 0.2)
CUERO = (0.62, 0.42, 0.26)
ORO = (1.0, 0.78, 0.3)
COBRE = (0.85, 0.5, 0.3)
# The rarity glow colours (the equipment visuals' BRILLO) of grades 2 and 4.
AZUL = (0.31, 0.55, 1.0)
NARANJA = (1.0, 0.6, 0.18)


def interseccion(a, b):
    return lambda x, y: max(a(x, y), b(x, y))


def desplazado(forma, dx, dy):
    return lambda x, y: forma(x - dx, y - dy)


# ---------------------------------------------------------------- weapons


def espada(hoja, guarda, gema=None):
    partes = [
        (poligono([(-0.1, -0.3), (0.1, -0.3), (0.1, 0.62), (0.0, 0.9), (-0.1, 0.62)]), hoja),
        (caja(0.0, -0.36, 0.6, 0.12), guarda),
        (caja(0.0, -0.6, 0.12, 0.36), MADERA),
        (circulo(0.0, -0.82, 0.1), guarda),
    ]
    if gema:
        partes.append((circulo(0.0, -0.36, 0.09), gema))
    return [(girado(f, -45.0), c) for f, c in partes]


def arco_corto():
    a = math.radians(60)
    puntas = (-0.35 + 0.9 * math.cos(a), 0.9 * math.sin(a))
    partes = [
        (segmento(puntas[0], -puntas[1], puntas[0], puntas[1], 0.04), (0.93, 0.9, 0.8)),
        (arco(-0.35, 0.0, 0.9, -60.0, 60.0, 0.16), MADERA),
        (caja(0.55, 0.0, 0.14, 0.3), CUERO),
    ]
    return [(girado(f, 45.0), c) for f, c in partes]


def baston():
    return [
        (girado(caja(0.0, -0.1, 0.12, 1.6), -30.0), MADERA),
        (circulo(0.42, 0.62, 0.24), (0.55, 0.75, 1.0)),
        (circulo(0.36, 0.68, 0.08), (0.9, 0.95, 1.0)),
    ]


def cetro():
    return [
        (girado(caja(0.0, -0.25, 0.12, 1.1), -30.0), ORO),
        (desplazado(estrella(6, 0.36, 0.18), 0.3, 0.5), ORO),
        (circulo(0.3, 0.5, 0.12), (1.0, 0.95, 0.75)),
    ]


# ---------------------------------------------------------------- consumables and materials


def pocion_vida():
    cuerpo = circulo(0.0, -0.3, 0.55)
    return [
        (cuerpo, (0.8, 0.85, 0.9)),
        (interseccion(circulo(0.0, -0.3, 0.46), lambda x, y: y + 0.2), (0.85, 0.12, 0.16)),
        (caja(0.0, 0.38, 0.26, 0.36), (0.8, 0.85, 0.9)),
        (caja(0.0, 0.64, 0.34, 0.16), (0.6, 0.4, 0.25)),
        (circulo(-0.2, -0.12, 0.08), (1.0, 1.0, 1.0)),
    ]


def llave_cofre():
    partes = [
        (lambda x, y: abs(math.hypot(x + 0.5, y) - 0.28) - 0.1, ORO),
        (caja(0.2, 0.0, 0.9, 0.14), ORO),
        (caja(0.45, -0.16, 0.1, 0.22), ORO),
        (caja(0.62, -0.16, 0.1, 0.3), ORO),
    ]
    return [(girado(f, 35.0), c) for f, c in partes]


def chatarra_oxidada():
    return [
        (poligono([(-0.8, -0.5), (-0.3, -0.7), (0.5, -0.6), (0.85, -0.2), (0.6, 0.3),
                   (0.0, 0.45), (-0.6, 0.2)]), (0.55, 0.32, 0.2)),
        (poligono([(-0.4, 0.1), (0.2, 0.0), (0.3, 0.55), (-0.2, 0.75), (-0.55, 0.5)]),
         (0.6, 0.58, 0.55)),
        (circulo(0.35, -0.3, 0.14), (0.75, 0.42, 0.2)),
        (circulo(-0.35, -0.35, 0.1), (0.4, 0.22, 0.14)),
    ]


def anillo_cobre():
    return [
        (lambda x, y: abs(math.hypot(x, y + 0.15) - 0.55) - 0.12, COBRE),
        (estrella(4, 0.3, 0.16, 45.0), (0.4, 0.9, 0.8)),
    ]


# ---------------------------------------------------------------- armour


def torso(ancho=0.75):
    """A breastplate: shoulders, a narrowing waist and a neck cut."""
    return poligono([(-ancho, 0.6), (-0.22, 0.7), (0.0, 0.5), (0.22, 0.7), (ancho, 0.6),
                     (0.6, 0.0), (0.5, -0.7), (-0.5, -0.7), (-0.6, 0.0)])


def pecho_guardian(n):
    rojo = (0.86, 0.36, 0.26)
    partes = [(torso(), ACERO)]
    if n >= 2:
        partes.append((caja(0.0, 0.0, 0.22, 1.1), rojo))
    if n >= 3:
        partes += [(circulo(-0.62, 0.55, 0.2), ORO), (circulo(0.62, 0.55, 0.2), ORO),
                   (estrella(5, 0.25, 0.11), ORO)]
    return partes


def pecho_tirador():
    partes = [(torso(0.68), CUERO), (caja(0.0, -0.05, 0.06, 1.1), (0.35, 0.22, 0.12))]
    for i in range(4):
        partes.append((caja(0.0, 0.35 - 0.25 * i, 0.3, 0.05), (0.93, 0.9, 0.8)))
    return partes


def peto():
    return [(torso(0.7), CUERO), (caja(0.0, -0.45, 1.0, 0.14), (0.35, 0.22, 0.12))]


def yelmo():
    return [
        (interseccion(circulo(0.0, -0.1, 0.7), lambda x, y: -0.15 - y), CUERO),
        (caja(0.0, -0.2, 1.5, 0.16), (0.45, 0.3, 0.18)),
        (caja(-0.48, -0.42, 0.22, 0.36), (0.45, 0.3, 0.18)),
        (caja(0.48, -0.42, 0.22, 0.36), (0.45, 0.3, 0.18)),
        (caja(0.0, 0.2, 0.1, 0.7), (0.45, 0.3, 0.18)),
    ]


ICONOS = {
    "espada_basica": lambda: espada(ACERO, (0.6, 0.5, 0.35)),
    "espada_rara": lambda: espada(ACERO, AZUL, (0.7, 0.85, 1.0)),
    "espada_hierro_legendario": lambda: espada((1.0, 0.88, 0.7), NARANJA, (1.0, 0.95, 0.6)),
    "arco_basica": arco_corto,
    "baston_basica": baston,
    "cetro": cetro,
    "pocion_vida": pocion_vida,
    "llave_cofre": llave_cofre,
    "chatarra_oxidada": chatarra_oxidada,
    "anillo_cobre": anillo_cobre,
    "yelmo_basica": yelmo,
    "peto": peto,
    "clases/pecho_guardian_1": lambda: pecho_guardian(1),
    "clases/pecho_guardian_2": lambda: pecho_guardian(2),
    "clases/pecho_guardian_3": lambda: pecho_guardian(3),
    "clases/pecho_tirador_1": pecho_tirador,
}


def generar(nombre, n):
    return png(n, pintar(ICONOS[nombre](), n))


def main(argv):
    raiz = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--salida", default=os.path.join(raiz, "assets", "iconos", "objetos"))
    p.add_argument("--tam", type=int, default=64)
    p.add_argument("--comprobar", action="store_true",
                   help="compara con los archivos de --salida sin escribir nada")
    a = p.parse_args(argv)
    if a.tam < 16 or a.tam > 1024:
        p.error("--tam entre 16 y 1024")
    distintos = []
    for nombre in sorted(ICONOS):
        datos = generar(nombre, a.tam)
        ruta = os.path.join(a.salida, nombre + ".png")
        if a.comprobar:
            try:
                with open(ruta, "rb") as f:
                    if f.read() != datos:
                        distintos.append(nombre)
            except OSError:
                distintos.append(nombre)
            continue
        os.makedirs(os.path.dirname(ruta), exist_ok=True)
        with open(ruta, "wb") as f:
            f.write(datos)
        print("gen_iconos_objetos: %s" % nombre)
    if distintos:
        sys.exit("gen_iconos_objetos: no coinciden: %s" % ", ".join(distintos))


if __name__ == "__main__":
    main(sys.argv[1:])
