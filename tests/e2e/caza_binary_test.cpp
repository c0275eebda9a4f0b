// The real client, headless, hunting by itself (--cazar) on the open field against the development
// server: with weak creatures and a level per kill it aims a cast at a creature, kills it, earns
// its experience and level and picks up loot; against deadly creatures it dies and gets up again.
// What the fights say is read from the server's log; the client must only say what a player would
// not call a fault.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

using std::chrono::seconds;
using test_support::ChildProcess;
using test_support::devserver_line;

namespace {

using test_support::ConClave;

// Warnings a run may give that no fight causes: the title font is not in the repository, and the
// opened chests of the server's players have no presentation yet.
const std::set<std::string> AVISOS_CONOCIDOS = {
    "WARNING: [Estilo] Falta res://fuentes/Cinzel.ttf; los títulos usan la fuente "
    "predeterminada.",
    "WARNING: [Presentacion] Nada dibuja \"chest\" todavía; se ignora.",
};

// A number field of a logged payload, as "\"id\":1003".
std::optional<long> campo(const std::string& line, const std::string& key) {
    std::smatch m;
    if (!std::regex_search(line, m, std::regex("\"" + key + "\":(-?\\d+)"))) return std::nullopt;
    return std::stol(m[1]);
}

class CazaBinaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string missing = test_support::devserver_missing(); !missing.empty())
            GTEST_SKIP() << missing;
        if (updates.url().empty()) GTEST_SKIP() << "no development update service for the boot";
    }

    // Starts the server with the switches and a hunting client; true once `hecho` holds for the
    // server's log (the timeout only guards against a hung run).
    bool cazar(const std::vector<std::string>& switches, const std::function<bool()>& hecho) {
        std::vector<std::string> todos = {"--zone", "bosque", "--log"};
        todos.insert(todos.end(), switches.begin(), switches.end());
        server.emplace(todos);
        if (server->port() == 0) return false;
        client.emplace(std::vector<std::string>{
            TOLVANE_BINARY, "--headless", "--user-dir=" + user.str(), "--",
            "--servidor=" + server->url(), "--actualizaciones=" + updates.url(), "--user=cazadora",
            "--auto", "--cazar"});
        if (!client->started()) return false;
        const bool ok = server->process().wait_for(
            [&](const std::string& l) {
                // Snapshots and inputs come 90 a second and decide nothing.
                return l.find(" -> snapshot ") == std::string::npos &&
                       l.find(" <- input ") == std::string::npos && hecho();
            },
            seconds(150));
        client->read_for(std::chrono::milliseconds(200));
        return ok;
    }

    const std::vector<std::string>& log() { return server->process().lines(); }
    // The own entity's id, from the zone record.
    long propio() {
        for (const std::string& l : log())
            if (devserver_line(l, "->", "enter_zone")) return campo(l, "eid").value_or(-1);
        return -1;
    }
    // Index of the first line from `desde` that is `arrow event` and passes `si`; -1 when none.
    long primera(const std::string& arrow, const std::string& event,
                 const std::function<bool(const std::string&)>& si = nullptr, long desde = 0) {
        for (size_t i = size_t(std::max(desde, 0L)); i < log().size(); ++i)
            if (devserver_line(log()[i], arrow, event) && (!si || si(log()[i]))) return long(i);
        return -1;
    }
    void sin_avisos() {
        EXPECT_TRUE(client->wait_for_text("[World] Precalentado en", seconds(1)));
        for (const std::string& l : client->lines()) {
            if (l.rfind("WARNING:", 0) == 0 || l.rfind("ERROR:", 0) == 0) {
                EXPECT_TRUE(AVISOS_CONOCIDOS.count(l)) << l;
            }
        }
    }

    test_support::BootUpdates updates;
    test_support::TempDir user;
    ConClave clave;
    std::optional<test_support::DevServer> server;
    std::optional<ChildProcess> client;
};

TEST_F(CazaBinaryTest, KillsACreatureLevelsUpAndTakesItsLoot) {
    auto de = [](long id) { return [id](const std::string& l) { return campo(l, "id") == id; }; };
    ASSERT_TRUE(cazar({"--weak-creatures", "--level-per-kill"}, [&] {
        const long yo = propio();
        return yo > 0 && primera("->", "level_up", de(yo)) >= 0 && primera("->", "loot") >= 0;
    })) << "no level and loot from the hunt";
    const long yo = propio();

    // The kill: a cast aimed at a creature, the player's blow that leaves it at 0, its death,
    // then the experience and the level, in that order.
    std::set<long> criaturas;
    for (const std::string& l : log())
        if (devserver_line(l, "->", "entity_spawn") &&
            l.find("\"kind\":\"mob\"") != std::string::npos)
            criaturas.insert(campo(l, "id").value_or(-1));
    const long golpe = primera("->", "damage", [&](const std::string& l) {
        return campo(l, "by") == yo && campo(l, "hp") == 0 && criaturas.count(*campo(l, "id"));
    });
    ASSERT_GE(golpe, 0) << "no creature killed by the player";
    const long presa = *campo(log()[size_t(golpe)], "id");
    const long lanzado =
        primera("<-", "cast", [&](const std::string& l) { return campo(l, "target") == presa; });
    ASSERT_GE(lanzado, 0) << "no cast aimed at creature " << presa;
    EXPECT_LT(lanzado, golpe);
    const long muerte = primera("->", "death", de(presa), golpe);
    EXPECT_GT(muerte, golpe);
    const long xp = primera("->", "xp", nullptr, muerte);
    EXPECT_GT(xp, muerte);
    EXPECT_GT(primera("->", "level_up", de(yo), xp), xp);

    // Loot comes of a pickup.
    const long recogida = primera("<-", "pickup");
    ASSERT_GE(recogida, 0);
    EXPECT_GT(primera("->", "loot", nullptr, recogida), recogida);
    sin_avisos();
}

TEST_F(CazaBinaryTest, DiesToDeadlyCreaturesAndGetsUpAgain) {
    long yo = -1;
    auto de_mi = [&](const std::string& l) { return campo(l, "id") == yo; };
    ASSERT_TRUE(cazar({"--deadly-creatures", "--auto-revive"}, [&] {
        yo = propio();
        const long muerte = yo > 0 ? primera("->", "death", de_mi) : -1;
        return muerte >= 0 && primera("->", "respawn", de_mi, muerte) >= 0;
    })) << "the player never died and got up";
    const long muerte = primera("->", "death", de_mi);
    EXPECT_NE(log()[size_t(muerte)].find("\"revive\":{"), std::string::npos)
        << "the death offers the revival choices";
    // The blow that killed: a creature's, leaving the player at 0.
    const long golpe = primera("->", "damage", [&](const std::string& l) {
        return campo(l, "id") == yo && campo(l, "hp") == 0;
    });
    ASSERT_GE(golpe, 0);
    EXPECT_LT(golpe, muerte);
    sin_avisos();
}

}  // namespace
