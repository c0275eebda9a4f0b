// Entidad's samples and frame: buffer order and size, interpolation and holds, the short turn,
// health resync, leaps, the render clock and bad snapshot rows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/world/actors/entidad_prueba.h"
#include "world/actors/cuerpo.h"
#include "world/actors/entidad.h"

using engine::Array;
using engine::Dictionary;
using engine::Variant;
using prueba::aparicion;
using tolvane::Entidad;
using tolvane::TablaEntidades;

namespace {

// Feeds samples with known times to an entity and checks where and how it is drawn at a chosen
// render time. Most cases fill the buffer with muestra, call dibujar with a time in milliseconds
// and a frame length in seconds, then read position, heading, body state or health. The leap cases
// also step the manual clock with cuadro before each draw. The last two go through TablaEntidades,
// which turns snapshot rows into samples, keeps the offset between server and local time and
// refuses malformed data.
constexpr double PI = 3.141592653589793;
constexpr double GRADO = PI / 180.0;
// Serves both as bad input and as the "no sample" mark in the leap cases. NaN is unequal even to
// itself, so that mark has to be tested with isnan.
const double NAN_ = std::numeric_limits<double>::quiet_NaN();

// The heading the body is turned to (a turn about y).
double rumbo(const Entidad* e) {
    // A turn by a about y is stored as y = sin(a/2), w = cos(a/2), so atan2 gives half the angle:
    // for 90 degrees both are 0.707, atan2 gives 45 and doubling gives 90. The result can differ
    // from the expected heading by a full turn, so callers compare through remainder.
    const engine::Quaternion q = e->cuerpo->get_rotation();
    return 2.0 * std::atan2(double(q.y), double(q.w));
}

class EntidadDibujoTest : public prueba::EntidadPrueba {
protected:
    // Goes straight under the scene and not through a table, so several entities with id 1 can
    // exist in one test.
    Entidad* lobo(int64_t id = 1) { return entidad(aparicion(id, "mob", {{"model", "lobo"}})); }
};

TEST_F(EntidadDibujoTest, SamplesStayInServerOrderAndTheThirtyFirstDropsTheOldest) {
    Entidad* e = lobo();
    e->muestra(1000, 1.0, 1.0, 0.0, 0, 100);
    // The refused samples carry x = 5, so one that overwrote the stored sample would show in the x
    // check below.
    e->muestra(1000, 5.0, 5.0, 0.0, 0, 100);  // same time as the newest
    e->muestra(900, 5.0, 5.0, 0.0, 0, 100);   // late
    ASSERT_EQ(e->muestras().size(), 1u);
    EXPECT_EQ(e->muestras().front().x, 1.0);
    // With the sample at 1000 this makes 31, one more than fits: 1000 falls out and 1010 to 1300
    // remain.
    for (int i = 1; i <= 30; ++i) e->muestra(1000 + i * 10, double(i), 0.0, 0.0, 0, 100);
    ASSERT_EQ(e->muestras().size(), Entidad::MAX_MUESTRAS);
    EXPECT_EQ(e->muestras().front().t, 1010);
    EXPECT_EQ(e->muestras().back().t, 1300);
}

TEST_F(EntidadDibujoTest, InterpolatesBetweenSamplesAndHoldsBeforeTheOldestAndAfterTheNewest) {
    struct Caso {
        double t_render;
        double x;
    };
    // 1050 is halfway from 10 to 12, hence 11; 1150 is halfway from 12 to 14, hence 13. Times
    // outside 1000 to 1200 take the nearest end.
    const Caso casos[] = {
        {500, 10.0},  {1000, 10.0}, {1050, 11.0}, {1150, 13.0},
        {1200, 14.0}, {1300, 14.0}, {9000, 14.0},  // never runs ahead of the newest
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.t_render);
        // A fresh entity per row, because drawing discards samples that render time has passed and
        // would change the buffer for the next row.
        Entidad* e = lobo();
        e->dibujar(1000, 0.016);  // an empty buffer moves nothing
        EXPECT_FLOAT_EQ(e->get_position().x, 10.0f);
        e->muestra(1000, 10.0, 5.0, 0.0, 0, 100);
        e->muestra(1100, 12.0, 5.0, 0.0, 0, 100);
        e->muestra(1200, 14.0, 5.0, 0.0, 0, 100);
        e->dibujar(c.t_render, 0.016);
        EXPECT_NEAR(e->get_position().x, c.x, 1e-5);
        EXPECT_NEAR(e->get_position().z, 5.0, 1e-5);
        e->queue_free();
    }
    // As render time advances the buffer keeps one sample before the pair it draws between.
    Entidad* e = lobo();
    // Samples run from 1000 to 1400 with x from 0 to 4. Time 1350 falls between 1300 (x = 3) and
    // 1400 (x = 4), so x is 3.5; 1200 is the one kept before that pair, and 1000 and 1100 go.
    for (int i = 0; i < 5; ++i) e->muestra(1000 + 100 * i, double(i), 0.0, 0.0, 0, 100);
    e->dibujar(1350, 0.016);
    ASSERT_EQ(e->muestras().size(), 3u);
    EXPECT_EQ(e->muestras().front().t, 1200);
    EXPECT_NEAR(e->get_position().x, 3.5, 1e-5);
}

TEST_F(EntidadDibujoTest, TurnsTheShortWayAcrossZero) {
    Entidad* e = lobo();
    // The short way is 20 degrees through zero: a quarter of it gives 355 and three quarters give
    // 5. Blending the raw numbers would give 265 and 95 instead.
    e->muestra(1000, 10.0, 10.0, 350.0 * GRADO, 0, 100);
    e->muestra(1100, 10.0, 10.0, 10.0 * GRADO, 0, 100);
    e->dibujar(1025, 0.016);
    EXPECT_NEAR(std::remainder(rumbo(e) - 355.0 * GRADO, 2.0 * PI), 0.0, 1e-4);
    e->dibujar(1075, 0.016);
    EXPECT_NEAR(std::remainder(rumbo(e) - 5.0 * GRADO, 2.0 * PI), 0.0, 1e-4);
}

TEST_F(EntidadDibujoTest, WalksOnlyWhenFlaggedMovingAndFastEnough) {
    struct Caso {
        const char* que;
        const char* kind;
        int64_t flags;
        double paso;  // metres per 0.1 s frame
        const char* estado;
    };
    // Samples are 100 ms apart and frames last 0.1 s, so a paso of 0.5 is 5 m/s and one of 0.01 is
    // 0.1 m/s.
    const Caso casos[] = {
        {"moving", "mob", Entidad::F_MOVIENDO, 0.5, "andar"},
        {"flagged but slower than 0.2 m/s", "mob", Entidad::F_MOVIENDO, 0.01, "reposo"},
        {"sliding without the flag", "mob", 0, 0.5, "reposo"},
        {"a player", "player", Entidad::F_MOVIENDO, 0.5, "andar"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        Entidad* e = entidad(aparicion(1, c.kind, {{"model", "lobo"}}));
        e->muestra(1000, 10.0, 10.0, 0.0, c.flags, 100);
        e->muestra(1100, 10.0 + c.paso, 10.0, 0.0, c.flags, 100);
        e->muestra(1200, 10.0 + 2 * c.paso, 10.0, 0.0, c.flags, 100);
        // The first draw sets the starting place, so the second covers exactly one paso. The
        // sample at 1200 keeps the second draw from running at the end of the buffer.
        e->dibujar(1000, 0.1);
        e->dibujar(1100, 0.1);
        EXPECT_EQ(e->cuerpo->estado_actual(), c.estado);
        e->queue_free();
    }
}

// A whole percentage cannot carry exact health, so a small gap keeps the known value. For a
// maximum of 1000 the gap must exceed 21: 52 % means 520, 20 away from 500, and is ignored, while
// 53 % is 30 away and is taken.
TEST_F(EntidadDibujoTest, HealthResyncsOnlyPastTheSnapshotsRounding) {
    struct Caso {
        int64_t hp_max, hp, pct, despues;
    };
    const Caso casos[] = {
        {1000, 500, 60, 600},                 // 100 > 1000 / 50 + 1
        {1000, 500, 51, 500},                 // 10
        {1000, 500, 52, 500},                 // 20
        {1000, 500, 53, 530},                 // 30
        {100, 50, 53, 50},                    // 3 is not more than 100 / 50 + 1
        {100, 50, 54, 54},    {3, 3, 50, 3},  // 1.5 rounds to 2: a gap of 1
        {3, 3, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.hp_max << " " << c.hp << " " << c.pct);
        Entidad* e =
            entidad(aparicion(1, "mob", {{"model", "lobo"}, {"hp", c.hp}, {"hp_max", c.hp_max}}));
        e->muestra(1000, 10.0, 10.0, 0.0, 0, c.pct);
        // Read without any draw in between: the correction is made when the sample arrives, not
        // when it is shown.
        EXPECT_EQ(e->hp, c.despues);
        e->queue_free();
    }
}

TEST_F(EntidadDibujoTest, ALeapHoldsItsLandingUntilASampleArrivesNearOrTheWaitRunsOut) {
    struct Caso {
        const char* que;
        double muestra_x;  // a sample after landing; NaN: none
        double espera;     // seconds after landing of the check
        bool sigue;        // the leap still holds then
        double x;          // where the entity is then
    };
    const Caso casos[] = {
        {"no sample, within the wait", NAN_, 0.7, true, 20.0},
        {"no sample, past the wait", NAN_, 0.85, false, 10.0},
        {"a sample 1.5 m short", 18.5, 0.3, true, 20.0},
        {"a sample within 1 m", 19.2, 0.3, false, 19.2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        Entidad* e = lobo();
        e->muestra(1000, 10.0, 10.0, 0.0, 0, 100);
        e->dibujar(1000, 0.016);
        // Arguments are the landing point, the seconds to wait before starting, the seconds in the
        // air and the peak height. Halfway, at 0.25 s, x is 15 and the height is 2.
        e->saltar(engine::Vector3(20.0f, 0.0f, 10.0f), 0.0, 0.5, 2.0);
        cuadro(0.25);
        e->dibujar(1000, 0.25);
        EXPECT_NEAR(e->get_position().x, 15.0, 1e-4);
        EXPECT_NEAR(e->get_position().y, 2.0, 1e-4);  // the peak halfway
        cuadro(0.25);
        e->dibujar(1000, 0.25);
        EXPECT_NEAR(e->get_position().x, 20.0, 1e-4);
        // The samples still say x = 10 here, so ending the leap on touchdown would snap the entity
        // back to where it jumped from.
        EXPECT_TRUE(e->saltando());
        if (!std::isnan(c.muestra_x)) e->muestra(1100, c.muestra_x, 10.0, 0.0, 0, 100);
        cuadro(c.espera);
        e->dibujar(1100, c.espera);  // drops the leap if it may
        e->dibujar(1100, 0.016);     // the samples take over
        EXPECT_EQ(e->saltando(), c.sigue);
        EXPECT_NEAR(e->get_position().x, c.x, 1e-4);
        e->queue_free();
    }
}

TEST_F(EntidadDibujoTest, ALeapThatHasNotStartedLeavesFromWhereTheSamplesTookTheEntity) {
    Entidad* e = lobo();
    e->muestra(1000, 10.0, 10.0, 0.0, 0, 100);
    e->muestra(1100, 12.0, 10.0, 0.0, 0, 100);
    // Starts after 0.2 s and lasts 0.4 s. The draw at 0.1 s still follows the samples to x = 12;
    // at 0.4 s the leap is half done, so x is 16 between 12 and 20. A start point fixed at the
    // time of this call, x = 10, would give 15.
    e->saltar(engine::Vector3(20.0f, 0.0f, 10.0f), 0.2, 0.4, 1.0);
    cuadro(0.1);
    e->dibujar(1100, 0.1);
    EXPECT_NEAR(e->get_position().x, 12.0, 1e-4);
    cuadro(0.3);  // halfway through the leap
    e->dibujar(1100, 0.3);
    EXPECT_NEAR(e->get_position().x, 16.0, 1e-4);
    EXPECT_NEAR(e->get_position().y, 1.0, 1e-4);
}

TEST_F(EntidadDibujoTest, TheRenderClockJumpsToALaterOffsetAndDriftsToAnEarlierOne) {
    TablaEntidades tabla;
    struct Paso {
        double t, local, desfase;
    };
    // Each estimate is server time minus local time: 9000, 9300, then 8700. A snapshot that
    // travelled longer gives a smaller estimate, so larger ones are taken whole and smaller ones
    // only nudge the offset, here to 9288.
    const Paso pasos[] = {
        {10000, 1000, 9000},                         // the first snapshot sets it
        {10500, 1200, 9300},                         // a later estimate replaces it at once
        {10000, 1300, 9300 + (8700 - 9300) * 0.02},  // an earlier one pulls it 2 %
    };
    for (const Paso& p : pasos) {
        tabla.instantanea(Dictionary{{"t", p.t}, {"e", Array{}}}, p.local);
        EXPECT_NEAR(tabla.desfase(), p.desfase, 1e-9);
    }
    EXPECT_NEAR(tabla.reloj(2000), 2000 + tabla.desfase() - 75.0, 1e-9);

    // Entities are drawn at that time, their rows turned into metres and radians.
    Entidad* e = tabla.aparecer(escena, aparicion(4, "mob", {{"model", "lobo"}}), suelo);
    // A row is id, x and z in centimetres, heading in degrees, flags and health percentage. The
    // heading comes once as an integer and once as a real, and both must be read.
    tabla.instantanea(Dictionary{{"t", 20000}, {"e", Array{4, 1500, 700, 90, 1, 100}}}, 5000);
    tabla.instantanea(Dictionary{{"t", 20100}, {"e", Array{4, 1700, 700, 90.0, 1, 100}}}, 5100);
    const double desfase = tabla.desfase();
    ASSERT_NEAR(desfase, 15000, 1e-9);
    // The table takes local time: 5125 + 15000 - 75 is 20050, halfway between the two snapshots,
    // so x is 16 between 15 and 17.
    tabla.dibujar(20050 - desfase + 75.0, 0.016);
    EXPECT_NEAR(e->get_position().x, 16.0, 1e-4);
    EXPECT_NEAR(e->get_position().z, 7.0, 1e-4);
    EXPECT_NEAR(std::remainder(rumbo(e) - PI / 2, 2.0 * PI), 0.0, 1e-4);
    EXPECT_EQ(e->cuerpo->estado_actual(), "andar");
}

TEST_F(EntidadDibujoTest, BadSnapshotRowsAreSkippedWithOneWarningPerKind) {
    TablaEntidades tabla;
    Entidad* e = tabla.aparecer(escena, aparicion(4, "mob", {{"model", "lobo"}}), suelo);
    Entidad* f = tabla.aparecer(
        escena, aparicion(5, "mob", {{"model", "lobo"}, {"hp", 50}, {"hp_max", 100}}), suelo);
    const Array filas{
        4,   1000, 1000, 0, 0,   100,  // good
        "5", 1000, 1000, 0, 0,   100,  // an id of text
        5,   NAN_, 1000, 0, 0,   100,  // NaN x
        5,   1000, 1000, 0, 0.5, 100,  // half a flag
        99,  1000, 1000, 0, 0,   100,  // nobody: skipped without a word
        5,   1100, 1000, 0, 0,   250,  // health past 100: clamped
        4,   1100,                     // cut short
    };
    // Each pass leaves one sample on each entity, from the good row and the clamped row. The
    // second pass repeats the same faults to show that a warning already given is not logged
    // again.
    for (int vez = 0; vez < 2; ++vez) {
        tabla.instantanea(Dictionary{{"t", 1000 + vez * 100}, {"e", filas}}, 0.0);
        tabla.instantanea(Dictionary{{"t", NAN_}, {"e", filas}}, 0.0);
        tabla.instantanea(Dictionary{{"t", 3000 + vez}, {"e", "filas"}}, 0.0);
    }
    EXPECT_EQ(e->muestras().size(), 2u);
    ASSERT_EQ(f->muestras().size(), 2u);
    EXPECT_EQ(f->muestras().back().x, 11.0);
    EXPECT_EQ(f->hp, 100);
    for (const char* l : {
             "[Entidad] Instantánea sin tiempo válido; se ignora.",
             "[Entidad] Instantánea con \"e\" que no es una lista; se ignora.",
             "[Entidad] Instantánea con filas incompletas; se ignora la última.",
             "[Entidad] Fila de instantánea mal formada; se salta.",
             "[Entidad] Porcentaje de vida fuera de rango; se ajusta.",
         })
        EXPECT_EQ(logs.count(l), 1u) << l;

    // Calls that bypass the table are guarded the same way: nothing moves to NaN.
    e->muestra(5000, NAN_, 1.0, 0.0, 0, 100);
    e->muestra(5000, 1.0, 1.0, std::numeric_limits<double>::infinity(), 0, 100);
    e->dibujar(NAN_, 0.016);
    e->dibujar(1050, NAN_);
    e->saltar(engine::Vector3(NAN_, 0.0f, 0.0f), 0.0, 0.5, 1.0);
    e->saltar(engine::Vector3(1.0f, 0.0f, 0.0f), 0.0, -1.0, 1.0);
    EXPECT_FALSE(e->saltando());
    const engine::Vector3 p = e->get_position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    // 1050 lies between the samples at 1000 and 1100, so drawing there trims neither, and a count
    // of 2 shows that no bad sample got in.
    EXPECT_EQ(e->muestras().size(), 2u);
    EXPECT_EQ(logs.count("[Entidad] Muestra con números no finitos; se ignora."), 1u);
    EXPECT_EQ(logs.count("[Entidad] Salto con valores no válidos; se ignora."), 1u);
}

}  // namespace
