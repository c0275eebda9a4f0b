// The real client in a window hunting by itself (--cazar) on the quiet field "campos" (no players
// of the server's own to take its prey), with a burst of --shot pictures across its first fights:
// the hits' sparks and flashes, a death's smoke and the loot left behind. The run must end by
// itself with every picture of the burst, and the player must have killed a creature while the
// burst was taken. TOLVANE_CAPTURAS names a folder to copy the pictures to for a look.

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
constexpr int RAFAGA = 40;

TEST(FotosCazaTest, ABurstAcrossTheFirstFights) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    if (const std::string missing = test_support::devserver_missing(); !missing.empty())
        GTEST_SKIP() << missing;
    test_support::BootUpdates updates;
    if (updates.url().empty()) GTEST_SKIP() << "no development update service for the boot";
    test_support::DevServer server({"--zone", "campos", "--log"});
    ASSERT_NE(server.port(), 0);
    ConClave clave;
    test_support::TempDir user;

    ChildProcess client({TOLVANE_BINARY, "--user-dir=" + user.str(),
                         "--resolution=" + std::to_string(ANCHO) + "x" + std::to_string(ALTO), "--",
                         "--servidor=" + server.url(), "--actualizaciones=" + updates.url(),
                         "--user=cazadora", "--auto", "--cazar", "--shot=caza/pelea.png",
                         "--shot-delay=6", "--rafaga=" + std::to_string(RAFAGA),
                         "--rafaga-paso=0.2"});
    ASSERT_TRUE(client.started());
    // The server's log is read meanwhile: a full pipe would stop the server mid-fight.
    const auto hasta = std::chrono::steady_clock::now() + seconds(180);
    while (client.running() && std::chrono::steady_clock::now() < hasta) {
        server.process().read_for(std::chrono::milliseconds(20));
        client.read_for(std::chrono::milliseconds(20));
    }
    client.wait_exit(seconds(5));  // killed, with no exit code, when it does not end
    ASSERT_EQ(client.exit_code(), 0) << "the burst's run did not end by itself";
    EXPECT_TRUE(client.wait_for_text("[World] Captura guardada en caza/pelea.png", seconds(1)));

    server.process().read_for(std::chrono::milliseconds(200));
    long yo = -1;
    bool mato = false;
    for (const std::string& l : server.process().lines()) {
        if (devserver_line(l, "->", "enter_zone")) {
            const size_t at = l.find("\"eid\":");
            if (at != std::string::npos) yo = std::stol(l.substr(at + 6));
        }
        if (yo > 0 && devserver_line(l, "->", "damage") &&
            l.find("\"hp\":0,") != std::string::npos &&
            l.find("\"by\":" + std::to_string(yo) + "}") != std::string::npos)
            mato = true;
    }
    EXPECT_TRUE(mato) << "no creature fell to the player during the burst";

    const char* carpeta = std::getenv("TOLVANE_CAPTURAS");
    for (int i = 0; i < RAFAGA; ++i) {
        const std::string nombre = "pelea_" + std::to_string(i) + ".png";
        const fs::path archivo = user.path() / "capturas" / "caza" / nombre;
        const auto [ancho, alto] = medidas_png(archivo);
        EXPECT_EQ(ancho, uint32_t(ANCHO)) << nombre;
        EXPECT_EQ(alto, uint32_t(ALTO)) << nombre;
        if (carpeta && fs::exists(archivo)) {
            fs::create_directories(carpeta);
            fs::copy_file(archivo, fs::path(carpeta) / nombre,
                          fs::copy_options::overwrite_existing);
        }
    }
}

}  // namespace
