// The real client in a window takes its pictures of play with --shot: the field, walking east
// past its creatures, and the town square with its NPCs, both through the game camera after the
// zone's warm-up. Each run ends by itself with a picture that is neither black nor one colour.
// TOLVANE_CAPTURAS names a folder to copy the pictures to for a look.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/io/image.h"
#include "tests/e2e/e2e_support.h"

namespace fs = std::filesystem;
using std::chrono::seconds;
using test_support::ChildProcess;

namespace {

using test_support::ConClave;

constexpr int ANCHO = 1280, ALTO = 800;

// How much of the picture is near black, and how many coarse colours it holds.
struct Mirada {
    double negro = 1.0;
    size_t colores = 0;
};
Mirada mirar(const engine::Image& img) {
    Mirada m;
    size_t oscuros = 0, total = 0;
    std::set<int> colores;
    for (int y = 0; y < img.get_height(); y += 8)
        for (int x = 0; x < img.get_width(); x += 8) {
            const engine::Color c = img.get_pixel(x, y);
            ++total;
            if (std::max({c.r, c.g, c.b}) < 0.06f) ++oscuros;
            colores.insert(int(c.r * 7.99f) * 64 + int(c.g * 7.99f) * 8 + int(c.b * 7.99f));
        }
    m.negro = total ? double(oscuros) / double(total) : 1.0;
    m.colores = colores.size();
    return m;
}

class FotosMundoTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
        if (const std::string missing = test_support::devserver_missing(); !missing.empty())
            GTEST_SKIP() << missing;
        if (updates.url().empty()) GTEST_SKIP() << "no development update service for the boot";
    }
    test_support::BootUpdates updates;
    ConClave clave;
};

TEST_F(FotosMundoTest, TheFieldAndTheTownThroughTheGameCamera) {
    struct Caso {
        const char* zona;
        std::vector<std::string> opciones;
    };
    // The field's creatures wander 15 to 25 m from the spawn: the walk toward the east portal
    // passes its skeletons, and a longer camera takes in more of them.
    const Caso casos[] = {
        {"bosque", {"--portal=campos", "--shot-delay=6", "--camdist=24"}},
        {"ciudad", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.zona);
        test_support::DevServer server{{"--zone", c.zona}};
        ASSERT_NE(server.port(), 0);
        test_support::TempDir user;
        const std::string dada = std::string("mundo/") + c.zona + ".png";
        std::vector<std::string> argv = {
            TOLVANE_BINARY,
            "--user-dir=" + user.str(),
            "--resolution=" + std::to_string(ANCHO) + "x" + std::to_string(ALTO),
            "--",
            "--servidor=" + server.url(),
            "--actualizaciones=" + updates.url(),
            "--user=retratista",
            "--auto",
            "--shot=" + dada};
        argv.insert(argv.end(), c.opciones.begin(), c.opciones.end());
        ChildProcess client(argv);
        ASSERT_TRUE(client.started());
        client.wait_exit(seconds(120));  // killed, with no exit code, when it does not end
        ASSERT_EQ(client.exit_code(), 0) << "the picture's run did not end by itself";

        // The picture comes after the warm-up, which the loading screen covered.
        const auto& ls = client.lines();
        const auto calor = std::find_if(ls.begin(), ls.end(), [](const std::string& l) {
            return l.rfind("[World] Precalentado en ", 0) == 0;
        });
        const auto foto = std::find(ls.begin(), ls.end(), "[World] Captura guardada en " + dada);
        ASSERT_NE(calor, ls.end());
        ASSERT_NE(foto, ls.end());
        EXPECT_LT(calor, foto);

        const fs::path archivo = user.path() / "capturas" / dada;
        std::ifstream in(archivo, std::ios::binary);
        const engine::Bytes png{std::istreambuf_iterator<char>(in), {}};
        engine::Image img;
        ASSERT_TRUE(img.load_from_memory(png, archivo.string()));
        EXPECT_EQ(img.get_width(), ANCHO);
        EXPECT_EQ(img.get_height(), ALTO);
        const Mirada m = mirar(img);
        EXPECT_LT(m.negro, 0.2);
        EXPECT_GT(m.colores, 20u);
        if (const char* carpeta = std::getenv("TOLVANE_CAPTURAS"); carpeta) {
            fs::create_directories(carpeta);
            fs::copy_file(archivo, fs::path(carpeta) / (std::string(c.zona) + ".png"),
                          fs::copy_options::overwrite_existing);
        }
    }
}

}  // namespace
