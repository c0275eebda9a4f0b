// The client's movement step against the golden file that the development server's test reads
// too (tools/devserver/test/movimiento_test.js): prediction holds only while both sides compute
// the same doubles, so every position is compared exactly.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/io/json.h"
#include "tests/support/test_env.h"
#include "world/actors/movimiento.h"
#include "world/scenery/terreno.h"

using engine::Array;
using engine::Variant;
using tolvane::Movimiento;
using tolvane::Terreno;

namespace {

// Binary mode keeps the bytes as stored. A file that cannot be opened yields no bytes, which the
// check on the parsed golden data then reports.
engine::Bytes leer(const std::filesystem::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    return engine::Bytes(std::istreambuf_iterator<char>(f), {});
}

double n(const Array& fila, size_t i) {
    return fila[i].to_float();
}

TEST(MovimientoGoldenTest, StepsJumpsAndHeightsMatchTheServerBitForBit) {
    engine::Clock::use_manual();
    engine::LogCapture log;
    const auto carpeta = test_support::fixture("movimiento");
    const engine::Bytes texto = leer(carpeta / "pasos.json");
    const Variant golden = engine::JSON::parse(
        std::string_view(reinterpret_cast<const char*>(texto.data()), texto.size()));
    ASSERT_TRUE(golden.as_dictionary()) << "no golden file in " << carpeta;
    const engine::Dictionary g = golden.to_dictionary();

    // The golden data names its own terrain file, so the positions and the ground they were
    // computed on are read as a pair.
    const std::string archivo = g.get("terreno", "").to_string();
    auto suelo = Terreno::desde_bytes(leer(carpeta / archivo), "golden", {0.0f, 0.0f}, archivo);
    // On flat ground the steps would meet none of the drawn obstacles, and a load that logged
    // anything is not taken as good either.
    ASSERT_FALSE(suelo->plano());
    EXPECT_TRUE(log.lines().empty());

    const double velocidad = g.get("velocidad", 0.0).to_float();
    const Array inicio = g.get("inicio", Array()).to_array();
    Movimiento::Punto p{n(inicio, 0), n(inicio, 1)};
    const Array pasos = g.get("pasos", Array()).to_array();
    // An empty or cut list would pass the loop without comparing much, so the amount is checked
    // first.
    ASSERT_GT(pasos.size(), 1000u);
    for (size_t i = 0; i < pasos.size(); ++i) {
        const Array f = pasos[i].to_array();
        // A row holds the input x and z, dt, the speed multiplier and the expected x and z. Each
        // step starts from the result of the one before, not from the golden position, so rounding
        // differences cannot hide.
        p = Movimiento::aplicar(p.x, p.y, n(f, 0), n(f, 1), n(f, 2), velocidad * n(f, 3), *suelo);
        // One drift spoils every later step: stop at the first.
        ASSERT_EQ(p, Movimiento::Punto(n(f, 4), n(f, 5))) << "step " << i;
    }

    const Array saltos = g.get("saltos", Array()).to_array();
    ASSERT_FALSE(saltos.empty());
    for (size_t i = 0; i < saltos.size(); ++i) {
        const Array f = saltos[i].to_array();
        auto l = Movimiento::destino_salto(*suelo, n(f, 0), n(f, 1), n(f, 2), n(f, 3), n(f, 4));
        // A row holds the start, the aim, the range and the landing; a nil in column 5 means that
        // no landing exists.
        if (f[5].is_nil()) {
            EXPECT_FALSE(l.has_value()) << "jump " << i;
        } else {
            ASSERT_TRUE(l.has_value()) << "jump " << i;
            EXPECT_EQ(*l, Movimiento::Punto(n(f, 5), n(f, 6))) << "jump " << i;
        }
    }

    const Array alturas = g.get("alturas", Array()).to_array();
    ASSERT_FALSE(alturas.empty());
    for (size_t i = 0; i < alturas.size(); ++i) {
        const Array f = alturas[i].to_array();
        EXPECT_EQ(suelo->altura(n(f, 0), n(f, 1)), n(f, 2)) << "height " << i;
    }
}

}  // namespace
