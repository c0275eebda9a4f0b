/*
 * Pins what the CuerpoTablas lookups answer, without a scene, a model or a clock: literal keys go
 * in, and the names and numbers that come back are compared. Four of the tests walk a list of
 * small cases and print the inputs on failure, so one wrong row can be told from its neighbours.
 * Keys without a row are tried as well, because callers rely on the fallback as much as on the
 * rows. Creature lookups take two steps: criatura yields a row, which biblioteca and clip_criatura
 * then read.
 */
#include "world/actors/cuerpo_tablas.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using tolvane::CuerpoTablas;

namespace {

// Among the genders tried only 1 gives an "_m" model; 0, 2 and -1 all give "_h". A class without a
// model of its own, the empty one included, borrows the guerrero, so guardian with 1 becomes
// "guerrero_m".
TEST(CuerpoTablasTest, PlayerModelKeysFollowClassAndGender) {
    struct Caso {
        std::string_view clase;
        int64_t genero;
        std::string_view modelo;
    };
    for (const Caso& c : {
             Caso{"", 0, "guerrero_h"},
             Caso{"clerigo", 2, "clerigo_h"},
             Caso{"tirador", 1, "tirador_m"},
             Caso{"guardian", 1, "guerrero_m"},
             Caso{"arcanista", -1, "arcanista_h"},
             Caso{"nigromante", 1, "guerrero_m"},
         })
        EXPECT_EQ(CuerpoTablas::modelo_jugador(c.clase, c.genero), c.modelo)
            << c.clase << " " << c.genero;
    EXPECT_EQ(CuerpoTablas::archivo_modelo_jugador("clerigo_m"), "res://personajes/clerigo_m.glb");
    EXPECT_TRUE(CuerpoTablas::capa_propia("arcanista_m"));
    EXPECT_FALSE(CuerpoTablas::capa_propia("guerrero_h"));
}

TEST(CuerpoTablasTest, ClassAttackAndSkillClipsFallBackToTheDefault) {
    EXPECT_EQ(CuerpoTablas::ataque_clase("tirador"), "disparo");
    EXPECT_EQ(CuerpoTablas::ataque_clase("clerigo"), "conjuro");
    EXPECT_EQ(CuerpoTablas::ataque_clase("desconocida"), "tajo");

    struct Caso {
        std::string_view habilidad, clip;
    };
    // The second argument is what an ability without a row returns, so the invented name and the
    // empty one both come back as "tajo". The other rows expect something else, which shows that
    // they were really found.
    for (const Caso& c : {
             Caso{"torbellino", "golpe_horizontal"},
             Caso{"descarga_cobre", "golpe_abajo"},
             Caso{"carga_minas", "grito"},
             Caso{"laser_titan", "magia_ataque2"},
             Caso{"parpadeo", "magia_bloqueo"},
             Caso{"fase", "rugido"},
             Caso{"raices_druida", "conjuro"},
             Caso{"bola_de_fuego_inventada", "tajo"},
             Caso{"", "tajo"},
         })
        EXPECT_EQ(CuerpoTablas::clip_habilidad(c.habilidad, "tajo"), c.clip) << c.habilidad;
}

TEST(CuerpoTablasTest, WeaponSetsRenameBaseClipsAndFallBackToTheClass) {
    // A weapon without a row (a shield) takes the class's set: magic for casters, none else.
    EXPECT_EQ(CuerpoTablas::juego_de("escudo", "arcanista"), "magia");
    EXPECT_EQ(CuerpoTablas::juego_de("escudo", "clerigo"), "magia");
    EXPECT_EQ(CuerpoTablas::juego_de("escudo", "guardian"), "");
    EXPECT_EQ(CuerpoTablas::juego_de("", "tirador"), "");
    // The weapon is asked before the class: an axe gives a clerigo the sword set although the
    // class alone would give "magia", and a cetro gives a guardian the magic set although the
    // class alone has none.
    EXPECT_EQ(CuerpoTablas::juego_de("hacha", "clerigo"), "espada");
    EXPECT_EQ(CuerpoTablas::juego_de("cetro", "guardian"), "magia");

    struct Caso {
        std::string_view juego, base, clip;
    };
    for (const Caso& c : {
             Caso{"espada", "golpe_horizontal", "espada_tajo2"},
             Caso{"arco", "grito", "arco_tensar"},
             Caso{"rifle", "grito", "rifle_ataque"},
             Caso{"orbe", "andar", "andar"},  // no row: the base clip itself
             Caso{"magia", "correr", "magia_correr"},
             Caso{"", "reposo", "reposo"},
             Caso{"lanza", "morir", "morir"},
         })
        EXPECT_EQ(CuerpoTablas::en_juego(c.juego, c.base), c.clip) << c.juego << " " << c.base;

    // A set's prefix does not settle this: the idle of the bow set answers true and that of the
    // sword set false.
    EXPECT_TRUE(CuerpoTablas::suelto_en("arco_reposo"));
    EXPECT_FALSE(CuerpoTablas::suelto_en("espada_reposo"));  // set clips grip the weapon
    EXPECT_TRUE(CuerpoTablas::bucle("magia_correr"));
    EXPECT_FALSE(CuerpoTablas::bucle("tajo"));
}

TEST(CuerpoTablasTest, JumpClipsAndGaitSpeeds) {
    const auto* impacto = CuerpoTablas::clip_salto("impacto");
    // An unknown jump gives a null pointer, not a default row, so the pointer is asserted before
    // its fields are read.
    ASSERT_NE(impacto, nullptr);
    EXPECT_EQ(impacto->clip, "salto_ataque");
    EXPECT_DOUBLE_EQ(impacto->desde, 0.08);
    const auto* brinco = CuerpoTablas::clip_salto("brinco");
    ASSERT_NE(brinco, nullptr);
    EXPECT_DOUBLE_EQ(brinco->parte, 0.5);
    EXPECT_EQ(CuerpoTablas::clip_salto("voltereta"), nullptr);
    // No player model has its own run speed: all take the default.
    EXPECT_DOUBLE_EQ(CuerpoTablas::zancada_correr("guerrero_h"), 3.9);
}

TEST(CuerpoTablasTest, CreatureRowsAndTheFallbackRow) {
    // Unlike clip_salto, this lookup answers an unknown key with a usable row. That row is not
    // marked as having its own library, and its library path is empty.
    const auto& nadie = CuerpoTablas::criatura("criatura_inventada");
    EXPECT_DOUBLE_EQ(nadie.alto, 1.4);
    EXPECT_DOUBLE_EQ(nadie.flota, 0.3);
    EXPECT_EQ(nadie.ataque, "golpe");
    EXPECT_EQ(nadie.reposo, "reposo");
    EXPECT_FALSE(nadie.propia);
    EXPECT_EQ(CuerpoTablas::biblioteca(nadie), "");

    const auto& dragon = CuerpoTablas::criatura("dragon_marino");
    EXPECT_DOUBLE_EQ(dragon.alto, 3.4);
    EXPECT_EQ(dragon.muerte, "morir");
    EXPECT_TRUE(dragon.gira);
    EXPECT_DOUBLE_EQ(dragon.mezcla_marcha, 0.8);
    EXPECT_DOUBLE_EQ(dragon.zancada_correr, 2.05);
    EXPECT_EQ(dragon.boca.hueso, "Bone_053");
    EXPECT_DOUBLE_EQ(dragon.boca.x, -0.002);
    EXPECT_EQ(CuerpoTablas::biblioteca(dragon), "res://animaciones/dragon_marino.res");

    const auto& archidemonio = CuerpoTablas::criatura("archidemonio_ceniza");
    EXPECT_DOUBLE_EQ(archidemonio.alto, 3.6);
    EXPECT_DOUBLE_EQ(archidemonio.flota, 0.35);
    EXPECT_EQ(archidemonio.ataque, "magia_lanzar");
    EXPECT_EQ(archidemonio.muerte, "morir_jefe");
    EXPECT_EQ(archidemonio.reposo, "magia_reposo");

    const auto& zombi = CuerpoTablas::criatura("zombi");
    EXPECT_DOUBLE_EQ(zombi.flota, 0.0);
    EXPECT_EQ(zombi.muerte, "");  // the humanoid death rule
    EXPECT_EQ(CuerpoTablas::criatura("heraldo").arma, "espada_heraldo");
    EXPECT_TRUE(CuerpoTablas::criatura("orbe_grieta").estatico);
    EXPECT_TRUE(CuerpoTablas::criatura("dron").gira);
    EXPECT_EQ(CuerpoTablas::criatura("caballero_oscuro").reposo, "reposo_espada");
    EXPECT_EQ(CuerpoTablas::criatura("tirador_mecanico").boca.hueso, "mixamorig_RightHand");
}

TEST(CuerpoTablasTest, OwnLibraryCreaturesUseOnlyTheirOwnClips) {
    // "fase" is a humanoid roar, and each own-library creature that lists it has its own clip.
    struct Caso {
        std::string_view criatura, habilidad, clip;
    };
    for (const Caso& c : {
             Caso{"tejedora", "fase", "rugido"},
             Caso{"mecha_artillero", "fase", "disparo"},
             Caso{"avispa", "fase", "aguijon"},
             Caso{"dragon_marino", "chorro_giratorio", "aliento"},
             // In the humanoid table, yet not in this creature's column: its default attack.
             Caso{"avispa", "torbellino", "aguijon"},
             Caso{"grifo", "fase", "mordisco"},
         }) {
        // The row's own attack is passed as the fallback. For avispa, "torbellino" therefore ends
        // as "aguijon", while clip_habilidad would have answered "golpe_horizontal", a clip of the
        // humanoid table.
        const auto& fila = CuerpoTablas::criatura(c.criatura);
        EXPECT_EQ(CuerpoTablas::clip_criatura(fila, c.habilidad, fila.ataque), c.clip)
            << c.criatura << " " << c.habilidad;
    }
}

}  // namespace
