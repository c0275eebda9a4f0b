// The real client in a window, as a developer takes its pictures: --quieto --shot=<name> on the
// login and the character screens, in Spanish and English, at interface scale 1 and in the touch
// layout (1.45). Each run must end by itself with its picture inside the user's screenshots
// folder. TOLVANE_CAPTURAS names a folder to copy the pictures to for a look.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace fs = std::filesystem;
using std::chrono::seconds;
using test_support::ChildProcess;
using test_support::devserver_line;

namespace {

using test_support::ConClave;
using test_support::medidas_png;

constexpr int ANCHO = 1280, ALTO = 800;
constexpr const char* USUARIO = "exploradoranorte";

class FotosPantallasTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
        if (const std::string missing = test_support::devserver_missing(); !missing.empty())
            GTEST_SKIP() << missing;
        if (updates.url().empty()) GTEST_SKIP() << "no development update service for the boot";
        ASSERT_NE(server.port(), 0);
    }

    std::vector<std::string> argumentos(const test_support::TempDir& user, bool ventana,
                                        const std::vector<std::string>& propias) {
        std::vector<std::string> argv = {TOLVANE_BINARY, "--user-dir=" + user.str()};
        if (ventana)
            argv.push_back("--resolution=" + std::to_string(ANCHO) + "x" + std::to_string(ALTO));
        else
            argv.push_back("--headless");
        argv.insert(argv.end(),
                    {"--", "--servidor=" + server.url(), "--actualizaciones=" + updates.url()});
        argv.insert(argv.end(), propias.begin(), propias.end());
        return argv;
    }

    test_support::BootUpdates updates;
    test_support::DevServer server{{"--zone", "bosque", "--log"}};
    ConClave clave;
};

TEST_F(FotosPantallasTest, LoginAndCharacterScreensInBothLanguagesAndScales) {
    // The account and its character, made the way a developer makes them.
    {
        test_support::TempDir user;
        ChildProcess preparar(
            argumentos(user, false, {std::string("--user=") + USUARIO, "--auto"}));
        ASSERT_TRUE(server.process().wait_for(
            [](const std::string& l) { return devserver_line(l, "->", "enter_zone"); },
            seconds(60)));
    }
    struct Caso {
        std::string nombre;
        const char* pantalla;  // the log tag of the screen pictured
        std::vector<std::string> opciones;
    };
    const std::vector<std::string> entra = {std::string("--user=") + USUARIO, "--auto"};
    std::vector<Caso> casos;
    for (const char* idioma : {"es", "en"})
        for (bool tactil : {false, true})
            for (bool personajes : {false, true}) {
                const std::string nombre = std::string(personajes ? "personajes_" : "login_") +
                                           idioma + (tactil ? "_145" : "_1");
                Caso c{nombre,
                       personajes ? "Personajes" : "Login",
                       {std::string("--idioma=") + idioma, "--quieto",
                        "--shot=pantallas/" + nombre + ".png"}};
                if (tactil) c.opciones.push_back("--tactil");
                if (personajes) c.opciones.insert(c.opciones.end(), entra.begin(), entra.end());
                casos.push_back(std::move(c));
            }

    for (const Caso& c : casos) {
        const std::string& nombre = c.nombre;
        SCOPED_TRACE(nombre);
        test_support::TempDir user;
        ChildProcess client(argumentos(user, true, c.opciones));
        ASSERT_TRUE(client.started());
        client.wait_exit(seconds(60));  // killed, with no exit code, when it does not end
        ASSERT_EQ(client.exit_code(), 0) << "the picture's run did not end by itself";

        const std::string dada = "pantallas/" + nombre + ".png";
        const fs::path archivo = user.path() / "capturas" / "pantallas" / (nombre + ".png");
        EXPECT_TRUE(client.wait_for_text(
            std::string("[") + c.pantalla + "] Captura " + dada + " al salir.", seconds(1)));
        EXPECT_TRUE(client.wait_for_text("[Renderer] Screenshot saved to user://capturas/" + dada,
                                         seconds(1)));
        const auto [ancho, alto] = medidas_png(archivo);
        EXPECT_EQ(ancho, uint32_t(ANCHO));
        EXPECT_EQ(alto, uint32_t(ALTO));
        if (const char* carpeta = std::getenv("TOLVANE_CAPTURAS"); carpeta && fs::exists(archivo)) {
            fs::create_directories(carpeta);
            fs::copy_file(archivo, fs::path(carpeta) / (nombre + ".png"),
                          fs::copy_options::overwrite_existing);
        }
    }
}

}  // namespace
