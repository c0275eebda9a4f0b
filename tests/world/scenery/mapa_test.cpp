/*
 * Writes zone maps into a temporary mapas folder and checks what Mapa::cargar makes of them. The
 * fixture points the global resource root at that folder before each test and clears it
 * afterwards. Good files must come back key by key, while broken, missing or refused ones give an
 * empty dictionary.
 */
#include "world/scenery/mapa.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "tests/support/test_env.h"

using tolvane::Mapa;

namespace {

class MapaTest : public testing::Test {
protected:
    void SetUp() override {
        engine::Clock::use_manual();
        engine::Paths::set_res_root(_tmp.path());
        engine::Paths::unmount_all();
        std::filesystem::create_directories(_tmp.path() / "mapas");
    }
    void TearDown() override { engine::Paths::set_res_root({}); }
    void escribir(const std::string& zona, const std::string& texto) {
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // test loads it. Writing the same zone again replaces the old text.
        std::ofstream(_tmp.path() / "mapas" / (zona + ".json"), std::ios::binary) << texto;
    }

    test_support::TempDir _tmp;
    engine::LogCapture _log;
};

TEST_F(MapaTest, DecodesTheObjectAsIsAndReadsItAfreshEachTime) {
    escribir("ciudad", R"({"props": [{"m": "pozo", "p": [1, 2], "s": [1, 1, 1]}], "agua": 1.5,
                          "ambiente": "", "hojas_caen": true})");
    engine::Dictionary mapa = Mapa::cargar("ciudad");
    EXPECT_EQ(mapa.keys(), (engine::Array{"props", "agua", "ambiente", "hojas_caen"}));
    EXPECT_EQ(mapa.get("agua", 0.0), engine::Variant(1.5));
    EXPECT_EQ(mapa.get("props", engine::Array()).to_array()[0].to_dictionary().get("m", ""),
              engine::Variant("pozo"));
    EXPECT_EQ(mapa.get("nieve", 0.0), engine::Variant(0.0));  // absent keys take the default

    // The second load must show the new text, so a cached first result would fail here.
    escribir("ciudad", R"({"agua": 3.0})");
    EXPECT_EQ(Mapa::cargar("ciudad").get("agua", 0.0), engine::Variant(3.0));
    EXPECT_TRUE(_log.lines().empty());
}

TEST_F(MapaTest, AnythingButAnObjectIsAnEmptyMap) {
    struct Caso {
        const char* zona;
        const char* texto;  // nullptr: no file
    };
    const Caso casos[] = {
        {"sin_archivo", nullptr},         {"lista", "[1, 2, 3]"}, {"numero", "42"},
        {"roto", "{\"props\": ["},        {"vacio", ""},          {"nulo", "null"},
        {"binario", "\x89PNG\r\n\x1a\n"},
    };
    for (const Caso& c : casos) {
        // A null text leaves the file out, while "" creates one with no bytes; both must load as
        // empty.
        if (c.texto) escribir(c.zona, c.texto);
        EXPECT_TRUE(Mapa::cargar(c.zona).empty()) << c.zona;
    }
    EXPECT_TRUE(_log.lines().empty());  // no message of its own
}

TEST_F(MapaTest, ZoneNamesThatWouldLeaveTheFolderAreRefused) {
    // This file is valid and lies just outside mapas, so following "../secreto" would return a map
    // that is not empty.
    std::ofstream(_tmp.path() / "secreto.json") << R"({"x": 1})";
    for (const char* zona : {"../secreto", "/etc/passwd", "a\\b", "ciudad\n"})
        EXPECT_TRUE(Mapa::cargar(zona).empty()) << zona;
    // One warning per refused name. The empty name is tried after this count.
    EXPECT_EQ(_log.warnings().size(), 4u);
    EXPECT_TRUE(Mapa::cargar("").empty());
}

}  // namespace
