// The real client, headless, played by its development options against the development server:
// a new user signs in, creates a character and enters the field; --portal walks it through the
// portal into the town and back, and --cambiar leaves to the character screen. Every zone entry
// logs its warm-up, the server's log shows the portal and leave requests, and the client warns
// of nothing a player would call a fault.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

using std::chrono::seconds;
using test_support::ChildProcess;
using test_support::devserver_line;

namespace {

using test_support::ConClave;

// Letters only: the server makes the character's name from the user's.
constexpr const char* USUARIO = "caminantesur";

// Warnings that are about the build rather than play: the title font is not packaged.
const std::vector<std::string> AVISOS_DEL_PAQUETE = {
    "WARNING: [Estilo] Falta res://fuentes/Cinzel.ttf",
};

class ZonasBinaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string missing = test_support::devserver_missing(); !missing.empty())
            GTEST_SKIP() << missing;
        if (updates.url().empty()) GTEST_SKIP() << "no development update service for the boot";
        ASSERT_NE(server.port(), 0);
        // Portals cross without the confirmation a player answers with the mouse.
        std::ofstream(user.path() / "ajustes.cfg") << "[interfaz]\nconfirmar_portales=false\n";
    }

    std::unique_ptr<ChildProcess> cliente(const std::string& opcion) {
        return std::make_unique<ChildProcess>(std::vector<std::string>{
            TOLVANE_BINARY, "--headless", "--user-dir=" + user.str(), "--",
            "--servidor=" + server.url(), "--actualizaciones=" + updates.url(),
            std::string("--user=") + USUARIO, "--auto", opcion});
    }
    // Waits for the server's next line with that arrow and event; its payload, "" when none came.
    std::string siguiente(const std::string& flecha, const std::string& evento) {
        std::string hallada;
        server.process().wait_for(
            [&](const std::string& l) {
                if (!devserver_line(l, flecha, evento)) return false;
                hallada = l;
                return true;
            },
            seconds(90), _visto);
        for (size_t i = _visto; i < server.process().lines().size(); ++i)
            if (server.process().lines()[i] == hallada) {
                _visto = i + 1;
                break;
            }
        return hallada.substr(hallada.find(" " + evento + " ") + evento.size() + 2);
    }
    // Ends a headless run as closing its window would.
    static void terminar(ChildProcess& c) {
        c.signal(SIGTERM);
        c.wait_exit(seconds(20));
        EXPECT_EQ(c.exit_code(), 0);
    }
    static std::vector<std::string> avisos(const ChildProcess& c) {
        std::vector<std::string> out;
        for (const std::string& l : c.lines()) {
            if (l.rfind("WARNING:", 0) != 0) continue;
            bool del_paquete = false;
            for (const std::string& a : AVISOS_DEL_PAQUETE) del_paquete |= l.rfind(a, 0) == 0;
            if (!del_paquete) out.push_back(l);
        }
        return out;
    }
    // Until the client has logged its n-th warm-up line.
    static bool precalentados(ChildProcess& c, int n) {
        const std::regex linea(R"(^\[World\] Precalentado en \d+ ms$)");
        int vistos = 0;
        return c.wait_for(
            [&](const std::string& l) { return (vistos += std::regex_match(l, linea)) >= n; },
            seconds(30));
    }
    static std::string zona(const std::string& registro) {
        std::smatch m;
        return std::regex_search(registro, m, std::regex(R"re(^\{"zone":"([a-z]+)")re"))
                   ? m[1].str()
                   : "";
    }

    test_support::BootUpdates updates;
    test_support::DevServer server{{"--zone", "bosque", "--log", "--leave-seconds", "1"}};
    test_support::TempDir user;
    ConClave clave;

private:
    size_t _visto = 0;  // server lines already matched
};

TEST_F(ZonasBinaryTest, ANewUserCrossesIntoTheTownAndBackThenLeavesToTheCharacterScreen) {
    {
        auto c = cliente("--portal=1");
        ASSERT_TRUE(c->started());
        EXPECT_EQ(zona(siguiente("->", "enter_zone")), "bosque");
        // Each zone's first portal leads to the other one.
        EXPECT_EQ(siguiente("->", "portal_prompt").rfind(R"({"to":"ciudad")", 0), 0u);
        EXPECT_EQ(siguiente("<-", "portal_enter"), R"({"to":"ciudad"})");
        EXPECT_EQ(zona(siguiente("->", "enter_zone")), "ciudad");
        EXPECT_EQ(siguiente("<-", "portal_enter"), R"({"to":"bosque"})");
        EXPECT_EQ(zona(siguiente("->", "enter_zone")), "bosque");
        // The third entry's warm-up ends a few frames after its record came.
        ASSERT_TRUE(precalentados(*c, 3));
        terminar(*c);
        EXPECT_EQ(avisos(*c), std::vector<std::string>{});
    }
    {
        // The account and its character are there now: --auto enters the one character.
        auto c = cliente("--cambiar");
        ASSERT_TRUE(c->started());
        EXPECT_EQ(zona(siguiente("->", "enter_zone")), "bosque");
        EXPECT_EQ(siguiente("<-", "char_leave"), "{}");
        EXPECT_EQ(siguiente("->", "leave_state"), R"({"state":"wait","seconds":1})");
        EXPECT_EQ(siguiente("->", "char_list").rfind(R"({"chars":[{"id":1,)", 0), 0u);
        // Back on the character screen, which enters the character again.
        EXPECT_EQ(zona(siguiente("->", "enter_zone")), "bosque");
        ASSERT_TRUE(precalentados(*c, 2));
        terminar(*c);
        EXPECT_EQ(avisos(*c), std::vector<std::string>{});
    }
}

}  // namespace
