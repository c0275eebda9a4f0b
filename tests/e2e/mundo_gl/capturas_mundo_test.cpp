// The world's pictures in the real client, in a window under Xvfb, against the development
// server's field: a burst, a burst below one picture, the effect demonstration and the jump
// demonstration. Each run ends by itself with its pictures inside the screenshots folder. The
// runs go one after another: on one X screen, overlapping windows would read each other's
// pixels. TOLVANE_CAPTURAS names a folder to copy the pictures to for a look.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/mundo_binario.h"

namespace fs = std::filesystem;
using std::chrono::seconds;
using test_support::ChildProcess;
using test_support::contar;

namespace {

using test_support::medidas_png;

std::vector<std::string> nombres(const char* formato, const std::vector<std::string>& partes,
                                 int n) {
    std::vector<std::string> out;
    char buf[128];
    for (const std::string& p : partes)
        for (int k = 0; k < n; ++k) {
            std::snprintf(buf, sizeof buf, formato, p.c_str(), k);
            out.push_back(buf);
        }
    std::sort(out.begin(), out.end());
    return out;
}

struct CasoFotos {
    const char* nombre;
    std::vector<std::string> opciones;
    std::vector<std::string> archivos;                   // under the screenshots folder
    std::vector<std::pair<std::string, size_t>> lineas;  // text and how many lines hold it
};

class CapturasMundoTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
        if (const std::string missing = test_support::devserver_missing(); !missing.empty())
            GTEST_SKIP() << missing;
        if (arranque.url().empty()) GTEST_SKIP() << "no development update service for the boot";
        ASSERT_NE(servidor.port(), 0);
    }

    test_support::BootUpdates arranque;
    test_support::DevServer servidor{{"--zone", "bosque"}};
    test_support::ClaveDesarrollo clave;
};

TEST_F(CapturasMundoTest, BurstsAndDemonstrationsSaveEveryPictureThenEndTheRun) {
    const std::vector<CasoFotos> casos = {
        {"rafaga",
         {"--shot=mundo.png", "--rafaga=3"},
         {"mundo_0.png", "mundo_1.png", "mundo_2.png"},
         {{"[World] Captura guardada en mundo.png", 1}}},
        {"rafaga_cero",
         {"--shot=uno.png", "--rafaga=0"},
         {"uno.png"},
         {{"--rafaga=0 no es un número de capturas", 1},
          {"[World] Captura guardada en uno.png", 1}}},
        {"efectos",
         {"--demo-fx=fx"},
         nombres("fx/fx_%s_%d.png", {"lmb", "rmb", "1", "2", "3", "4", "5"}, 4),
         {}},
        // The field's bar has the class's jump on 5.
        {"salto",
         {"--demo-salto=salto"},
         nombres("salto/salto_%s%02d.png", {""}, 19),
         {{"[demo-salto] casilla 5 = ", 1},
          {"[demo-salto] casilla 5 = -", 0},
          {"[demo-salto] de (", 1}}},
    };
    for (const CasoFotos& c : casos) {
        SCOPED_TRACE(c.nombre);
        test_support::TempDir carpeta;
        // One account for every run: each ends before the next signs in.
        ChildProcess cliente(test_support::argumentos_mundo(carpeta, servidor, arranque, true,
                                                            "fotografa", c.opciones));
        ASSERT_TRUE(cliente.started());
        test_support::leer_hasta_el_fin(cliente, servidor, seconds(90));
        ASSERT_EQ(cliente.exit_code(), 0) << "the run did not end by itself";
        const fs::path capturas = carpeta.path() / "capturas";
        EXPECT_EQ(test_support::archivos_bajo(capturas), c.archivos);
        for (const auto& [texto, n] : c.lineas)
            EXPECT_EQ(contar(cliente.lines(), texto), n) << texto;
        for (const std::string& a : c.archivos)
            EXPECT_EQ(medidas_png(capturas / a), (std::pair<uint32_t, uint32_t>{1280, 800})) << a;
        // Nothing beside the folder.
        EXPECT_FALSE(fs::exists(carpeta.path() / c.archivos.front()));
        if (const char* copia = std::getenv("TOLVANE_CAPTURAS")) {
            const fs::path destino = fs::path(copia) / c.nombre;
            fs::create_directories(destino);
            fs::copy(capturas, destino,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
    }
}

}  // namespace
