#!/usr/bin/env python3
"""Tests of qzt.py: the packaged zones are what the tool makes, and pictures of 8 and 16 bits
become the heights and walk cells they draw."""

import base64
import math
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, AQUI)
import qzt  # noqa: E402

ASSETS = os.path.join(AQUI, "..", "..", "assets")
ZONAS = ("ciudad", "bosque", "campos", "helada", "grieta")


def png(ancho, alto, bits, color, filas):
    """A PNG of the given rows of channel values (filter 0, no interlacing)."""
    crudo = bytearray()
    for fila in filas:
        crudo.append(0)
        for v in fila:
            crudo += struct.pack(">H", v) if bits == 16 else bytes([v])

    def trozo(tipo, cuerpo):
        return (struct.pack(">I", len(cuerpo)) + tipo + cuerpo
                + struct.pack(">I", zlib.crc32(tipo + cuerpo) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" + trozo(b"IHDR", struct.pack(">IIBBBBB", ancho, alto, bits, color, 0, 0, 0))
            + trozo(b"IDAT", zlib.compress(bytes(crudo))) + trozo(b"IEND", b""))


class ZonasTest(unittest.TestCase):
    def test_the_packaged_zones_are_what_the_tool_makes(self):
        with tempfile.TemporaryDirectory() as tmp:
            subprocess.run([sys.executable, os.path.join(AQUI, "qzt.py"), "zonas", "--assets", tmp],
                           check=True, stdout=subprocess.DEVNULL)
            for zona in ZONAS:
                for sub, ext in (("terrenos", ".qzt"), ("mapas", ".json")):
                    with open(os.path.join(tmp, sub, zona + ext), "rb") as a, \
                            open(os.path.join(ASSETS, sub, zona + ext), "rb") as b:
                        self.assertEqual(a.read(), b.read(), "%s/%s%s" % (sub, zona, ext))


class PropsDeZonasTest(unittest.TestCase):
    """The props of the development zones name packaged models, stand on the ground and carry
    what the hub needs: the smithy, burning braziers, lamps with their lights, no grass under
    the market."""

    def test_every_prop_is_a_packaged_model_of_a_real_size_on_the_ground(self):
        modelos = {f[:-4] for f in os.listdir(os.path.join(ASSETS, "props")) if f.endswith(".glb")}
        for zona, hacer in (("ciudad", qzt.zona_ciudad), ("bosque", qzt.zona_bosque),
                            ("campos", qzt.zona_campos)):
            r, mapa = hacer()
            self.assertGreater(len(mapa["props"]), 50, zona)
            for p in mapa["props"]:
                self.assertIn(p["m"], modelos, zona)
                self.assertEqual(len(p["p"]), 2)
                self.assertEqual(len(p["s"]), 3)
                self.assertTrue(all(v > 0 for v in p["s"]), p)
                self.assertAlmostEqual(p["y"], qzt.altura(r, *p["p"]), places=2)
            self.assertTrue(any("o" in p for p in mapa["props"]), zona + ": some are optional")

    def test_the_hub_has_its_smithy_braziers_lamps_and_market(self):
        _, mapa = qzt.zona_ciudad()
        de = lambda m: [p for p in mapa["props"] if p["m"] == m]  # noqa: E731
        self.assertEqual(len(de("taller_herrero")), 1)
        self.assertEqual(de("taller_herrero")[0]["s"], [4.0, 4.0, 4.0])
        self.assertEqual(len(de("brasero")), len(mapa["fuegos"]))
        self.assertEqual(len(de("farol")), len(mapa["luces"]))
        self.assertTrue(all(len(l) == 4 for l in mapa["luces"]))
        self.assertEqual(len(de("fuente")), 1)
        self.assertGreater(len(de("muralla_tramo")), 20)
        self.assertEqual(len(de("muralla_esquina")), 4)
        self.assertGreater(len(mapa["humos"]), 0)
        self.assertEqual(len(mapa["sin_hierba"][0]), 5)

    def test_the_main_streets_reach_their_gates_through_a_closed_wall_ring(self):
        r, mapa = qzt.zona_ciudad()
        with tempfile.TemporaryDirectory() as tmp:
            ruta = os.path.join(tmp, "sendero.png")
            with open(ruta, "wb") as f:
                f.write(base64.b64decode(mapa["sendero"]))
            ancho, _, filas = qzt.leer_png(ruta)
        puertas = [(p["p"][0], p["p"][1]) for p in mapa["props"] if p["m"] == "muralla_puerta"]
        self.assertEqual(len(puertas), 4)
        for x, z in puertas:
            # The cell just inside the wall on the gate's axis: painted, and not walkable.
            cx = x - math.copysign(2.5, x) if x else 0.5
            cz = z - math.copysign(2.5, z) if z else 0.5
            i, k = int(cx - r.ox), int(cz - r.oz)
            self.assertGreater(filas[k][i], 0.5, "street toward the gate at (%g, %g)" % (x, z))
            self.assertEqual(r.paso[k * (r.nx - 1) + i], 0, "the ring at (%g, %g)" % (x, z))

    def test_no_grass_grows_on_the_smithys_floor(self):
        _, mapa = qzt.zona_ciudad()
        (t,) = [p for p in mapa["props"] if p["m"] == "taller_herrero"]
        medio = t["s"][0] / 2 - 0.1
        for dx, dz in ((-1, -1), (-1, 1), (1, -1), (1, 1), (0, 0)):
            x, z = t["p"][0] + dx * medio, t["p"][1] + dz * medio
            self.assertTrue(any(qzt.dist_segmento(x, z, ax, az, bx, bz) <= w / 2
                                for ax, az, bx, bz, w in mapa["sin_hierba"]), (x, z))


class ZonasDeAguaTest(unittest.TestCase):
    """The water, ice and lava of the development zones lie where the ground lets them show."""

    def altura(self, r, x, z):
        i = min(r.nx - 2, max(0, int((x - r.ox) // r.celda)))
        k = min(r.nz - 2, max(0, int((z - r.oz) // r.celda)))
        return r.alt(i, k)

    def test_sheets_stand_above_their_floor_and_the_sea_opens_on_plus_x(self):
        helada, mh = qzt.zona_helada()
        grieta, mg = qzt.zona_grieta()
        for nombre, r, hoja in (("hielo", helada, mh["hielo"]), ("lava", grieta, mg["lava_lamina"])):
            self.assertGreaterEqual(len(hoja["borde"]), 3, nombre)
            for x, z in hoja["borde"]:
                self.assertLess(self.altura(r, x, z), hoja["y"], "%s at (%g, %g)" % (nombre, x, z))
        self.assertEqual(mg["agua_tono"], "lava")
        self.assertTrue(mg["relampagos"])
        # Gaps between the platforms lie under the abyss's culling level.
        self.assertLess(self.altura(grieta, -55, 55), mg["abismo"]["nivel"] - 0.4)
        self.assertTrue(mh["nieve_cae"])
        self.assertIn("desde_x", mh["mar"])
        self.assertLess(self.altura(helada, 79, 0), mh["agua"], "sea side under the water")
        self.assertGreater(self.altura(helada, -79, 0), mh["agua"] + 1, "land side above it")
        _, mc = qzt.zona_campos()
        self.assertIn("agua", mc)


class ImagenTest(unittest.TestCase):
    def convertir(self, alturas, caminable, *extra):
        with tempfile.TemporaryDirectory() as tmp:
            rutas = []
            for nombre, datos in (("h.png", alturas), ("w.png", caminable)):
                rutas.append(os.path.join(tmp, nombre))
                with open(rutas[-1], "wb") as f:
                    f.write(datos)
            salida = os.path.join(tmp, "x.qzt")
            qzt.main(["imagen", "--alturas", rutas[0], "--caminable", rutas[1], "--escala", "10",
                      "--base", "-2", "--celda", "0.5", "--salida", salida] + list(extra))
            with open(salida, "rb") as f:
                datos = f.read()
            return qzt.leer_qzt(salida), datos

    def test_sixteen_and_eight_bit_heights_with_a_walk_picture(self):
        filas16 = [[0, 65535, 32768], [13107, 0, 65535]]
        filas8 = [[0, 255, 128], [51, 0, 255]]
        paso = png(2, 1, 8, 0, [[255, 0]])
        rgb = [[c for v in f for c in (v, 7, 7)] for f in filas8]  # red is the height
        for bits, filas, color, fuente in ((16, filas16, 0, filas16), (8, filas8, 0, filas8),
                                           (8, rgb, 2, filas8)):
            r, datos = self.convertir(png(3, 2, bits, color, filas), paso)
            self.assertEqual((r.nx, r.nz, r.celda, r.ox, r.oz), (3, 2, 0.5, -0.5, -0.25))
            maximo = 65535.0 if bits == 16 else 255.0
            esperadas = [struct.unpack("<f", struct.pack("<f", -2 + v / maximo * 10))[0]
                         for fila in fuente for v in fila]
            self.assertEqual(r.h, esperadas, "%d bits, color %d" % (bits, color))
            self.assertEqual(r.paso, [1, 0])
            self.assertEqual(len(datos), 24 + 4 * 6 + 2)
            self.assertEqual(datos[:4], b"QZT1")

    def test_origin_and_refused_pictures(self):
        r, _ = self.convertir(png(2, 2, 8, 0, [[0, 0], [0, 0]]), png(1, 1, 8, 0, [[255]]),
                              "--origen", "10", "-4")
        self.assertEqual((r.ox, r.oz), (10.0, -4.0))
        with self.assertRaises(ValueError):
            self.convertir(png(1, 2, 8, 0, [[0], [0]]), png(1, 1, 8, 0, [[255]]))  # one column
        with self.assertRaises(ValueError):
            self.convertir(b"not a picture", png(1, 1, 8, 0, [[255]]))


class RuidoTest(unittest.TestCase):
    def test_the_same_seed_gives_the_same_file_and_the_file_reads_back(self):
        a, _ = qzt.por_ruido(20, 10, 0.5, 4, 6, 0.0, 1, 0.1)
        b, _ = qzt.por_ruido(20, 10, 0.5, 4, 6, 0.0, 1, 0.1)
        c, _ = qzt.por_ruido(20, 10, 0.5, 5, 6, 0.0, 1, 0.1)
        self.assertEqual(a.bytes(), b.bytes())
        self.assertNotEqual(a.bytes(), c.bytes())
        self.assertEqual((a.nx, a.nz), (41, 21))
        self.assertEqual(len(a.bytes()), 24 + 4 * 41 * 21 + 40 * 20)
        self.assertEqual(set(a.paso), {0, 1})


if __name__ == "__main__":
    unittest.main()
