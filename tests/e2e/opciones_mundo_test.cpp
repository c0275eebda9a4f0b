// The world's development options in the real client, headless, against the development server:
// picture names that would leave the screenshots folder, the jump demonstration in the town,
// talking to the quest giver and taking its quest, gathering, and two clients where one invites
// the other to a party and a trade and the other accepts. One field and one town server serve
// every case.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/mundo_binario.h"

namespace fs = std::filesystem;
using std::chrono::seconds;
using test_support::ChildProcess;
using test_support::contar;
using test_support::contiene;
using test_support::devserver_line;

namespace {

// Shares one update service and one server per zone across the suite, while each test gets its own
// password object, user folders and clients. A test usually starts a client with cliente(), waits
// in en_el_mundo(), watches either side's log and finishes with terminar(). Since accounts live on
// the shared servers, each client signs in under a user name of its own.
class OpcionesMundoBinario : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Returning here leaves the three pointers null; SetUp makes the same check and skips each
        // test before it touches them.
        if (!test_support::devserver_missing().empty()) return;
        arranque = new test_support::BootUpdates;
        campo = new test_support::DevServer({"--zone", "bosque", "--log"});
        pueblo = new test_support::DevServer({"--zone", "ciudad", "--log"});
    }
    static void TearDownTestSuite() {
        delete campo;
        delete pueblo;
        delete arranque;
        // Back to null, so that a repeated pass of the suite in the same process cannot reach or
        // delete the old objects again.
        campo = pueblo = nullptr;
        arranque = nullptr;
    }
    void SetUp() override {
        if (const std::string missing = test_support::devserver_missing(); !missing.empty())
            GTEST_SKIP() << missing;
        // Must come after the check above: arranque is null when the development server is
        // missing.
        if (arranque->url().empty()) GTEST_SKIP() << "no development update service for the boot";
        ASSERT_NE(campo->port(), 0);
        ASSERT_NE(pueblo->port(), 0);
    }

    // Always headless. The caller owns the client and must declare its folder first: locals are
    // destroyed in reverse order, so the folder then outlives the process using it.
    std::unique_ptr<ChildProcess> cliente(test_support::DevServer& servidor,
                                          const test_support::TempDir& carpeta,
                                          const std::string& usuario,
                                          const std::vector<std::string>& opciones) {
        return std::make_unique<ChildProcess>(
            test_support::argumentos_mundo(carpeta, servidor, *arranque, false, usuario, opciones));
    }
    // Until the world has been built (its warm-up line).
    static bool en_el_mundo(ChildProcess& c, test_support::DevServer& servidor) {
        // The scan begins at the client's first line, so a warm-up line that was already read
        // still counts.
        const bool dentro = test_support::leer_hasta(
            c, servidor,
            [](const std::string& l) { return contiene(l, "[World] Precalentado en"); },
            seconds(60));
        // What it said instead, to tell where it stopped.
        if (!dentro)
            for (const std::string& l : c.lines()) ADD_FAILURE() << l;
        return dentro;
    }
    // Reads both sides for a while: what must not happen has had its time.
    static void un_rato(ChildProcess& c, test_support::DevServer& servidor, seconds s) {
        // With no predicate, no line can end the wait: it lasts the whole time unless the client
        // ends sooner, which is why callers can check running() afterwards.
        test_support::leer_hasta(c, servidor, nullptr, s);
    }
    // Until a server line satisfies `hecho`, reading the clients too.
    static bool servidor_muestra(test_support::DevServer& servidor,
                                 const std::vector<ChildProcess*>& clientes,
                                 const std::function<bool(const std::string&)>& hecho,
                                 seconds tope) {
        const auto fin = std::chrono::steady_clock::now() + tope;
        // Each call starts again from the server's first line. An event logged while an earlier
        // wait was running is therefore still found, but two successful calls in a row do not
        // prove the order of their events.
        size_t visto = 0;
        ChildProcess& log = servidor.process();
        while (std::chrono::steady_clock::now() < fin) {
            for (; visto < log.lines().size(); ++visto)
                if (hecho(log.lines()[visto])) return true;
            // The server is drained in several reads that do not wait; the short reads of the
            // clients pace the loop and keep their pipes from filling.
            for (int i = 0; i < 8; ++i) log.read_for(std::chrono::milliseconds(0));
            for (ChildProcess* c : clientes) c->read_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    static void terminar(ChildProcess& c, test_support::DevServer& servidor) {
        // The exit code and the last log lines are settled only after the wait that follows, so
        // tests check them after this call.
        c.signal(SIGTERM);
        test_support::leer_hasta_el_fin(c, servidor, seconds(20));
    }

    static inline test_support::BootUpdates* arranque = nullptr;
    static inline test_support::DevServer* campo = nullptr;
    static inline test_support::DevServer* pueblo = nullptr;
    test_support::ClaveDesarrollo clave;
};

TEST_F(OpcionesMundoBinario, APictureNameOutsideTheScreenshotsFolderWritesNothingAndTheGameGoesOn) {
    test_support::TempDir fuera;
    const std::string absoluta = (fuera.path() / "fuera.png").string();
    // An absolute path, a plain climb, and a climb hidden behind a subfolder. From the screenshots
    // folder the last two both lead to fuera.png in the user folder: a/.. cancels out and the
    // second .. leaves.
    const std::vector<std::string> nombres = {absoluta, "../fuera.png", "a/../../fuera.png"};
    for (size_t i = 0; i < nombres.size(); ++i) {
        SCOPED_TRACE(nombres[i]);
        test_support::TempDir carpeta;
        // Character names are letters only.
        auto c = cliente(*campo, carpeta, std::string("fuera") + char('a' + i),
                         {"--shot=" + nombres[i], "--shot-delay=0"});
        ASSERT_TRUE(en_el_mundo(*c, *campo));
        un_rato(*c, *campo, seconds(2));
        EXPECT_TRUE(c->running()) << "the refused option must not end the run";
        terminar(*c, *campo);
        EXPECT_EQ(c->exit_code(), 0);
        EXPECT_EQ(contar(c->lines(), "[Captura] \"" + nombres[i] + "\" no vale"), 1u);
        EXPECT_EQ(contar(c->lines(), "[World] Captura guardada"), 0u);
        EXPECT_FALSE(fs::exists(absoluta));
        EXPECT_FALSE(fs::exists(carpeta.path() / "fuera.png"));
        // One level higher, where ../fuera.png would land if it were resolved from the user folder
        // instead.
        EXPECT_FALSE(fs::exists(carpeta.path().parent_path() / "fuera.png"));
        // The list is also empty when the folder was never created, so either outcome passes.
        EXPECT_EQ(test_support::archivos_bajo(carpeta.path() / "capturas"),
                  std::vector<std::string>{});
    }
}

TEST_F(OpcionesMundoBinario, TheJumpDemonstrationInTheTownSavesNothingAndTheGameGoesOn) {
    test_support::TempDir carpeta;
    auto c = cliente(*pueblo, carpeta, "saltopueblo", {"--demo-salto=salto"});
    ASSERT_TRUE(en_el_mundo(*c, *pueblo));
    un_rato(*c, *pueblo, seconds(5));  // past its 3 s
    EXPECT_TRUE(c->running());
    terminar(*c, *pueblo);
    EXPECT_EQ(contar(c->lines(), "[demo-salto]"), 0u);
    EXPECT_EQ(test_support::archivos_bajo(carpeta.path() / "capturas"), std::vector<std::string>{});
}

TEST_F(OpcionesMundoBinario, TalkingToTheQuestGiverTakesItsQuest) {
    test_support::TempDir carpeta;
    auto c = cliente(*pueblo, carpeta, "misionera", {"--hablar=misiones", "--aceptar-mision"});
    ASSERT_TRUE(en_el_mundo(*c, *pueblo));
    EXPECT_TRUE(servidor_muestra(
        *pueblo, {c.get()},
        [](const std::string& l) { return devserver_line(l, "<-", "npc_talk"); }, seconds(20)));
    EXPECT_TRUE(servidor_muestra(
        *pueblo, {c.get()},
        [](const std::string& l) {
            // The quotes are part of the match, so a longer id that merely contains the word does
            // not count.
            return devserver_line(l, "<-", "quest_accept") && contiene(l, "\"limpieza\"");
        },
        seconds(20)));
    // Taken: the server's quests record holds it as an active quest.
    EXPECT_TRUE(servidor_muestra(
        *pueblo, {c.get()},
        [](const std::string& l) {
            // Matches only when this quest is the first active one, as it is for a new character
            // that has taken nothing else.
            return devserver_line(l, "->", "quests") &&
                   contiene(l, "\"active\":[{\"id\":\"limpieza\"");
        },
        seconds(20)));
    terminar(*c, *pueblo);
    EXPECT_EQ(c->exit_code(), 0);
}

TEST_F(OpcionesMundoBinario, GatheringPicksTheNearestNodeAndTheServerGivesItsGoods) {
    test_support::TempDir carpeta;
    auto c = cliente(*campo, carpeta, "picadora", {"--picar"});
    ASSERT_TRUE(en_el_mundo(*c, *campo));
    // The client's own line comes first, at the very start of the text; the server's answer below
    // then shows that the gathering was completed.
    EXPECT_TRUE(test_support::leer_hasta(
        *c, *campo, [](const std::string& l) { return l.rfind("[picar] ", 0) == 0; }, seconds(20)));
    EXPECT_TRUE(servidor_muestra(
        *campo, {c.get()},
        [](const std::string& l) {
            return devserver_line(l, "->", "gather") && contiene(l, "\"state\":\"done\"");
        },
        seconds(20)));
    terminar(*c, *campo);
    EXPECT_EQ(c->exit_code(), 0);
}

TEST_F(OpcionesMundoBinario, OneClientInvitesTheOtherWhichAcceptsThePartyAndTheTrade) {
    test_support::TempDir carpeta_b, carpeta_a;
    // The guest enters first, so that it is already in the town when the host arrives and invites
    // it by name. Character names are Pj plus up to 12 letters of the user name: invitada has 8,
    // so it becomes Pjinvitada whole.
    auto invitada = cliente(*pueblo, carpeta_b, "invitada", {"--aceptar"});
    ASSERT_TRUE(en_el_mundo(*invitada, *pueblo));
    auto anfitriona = cliente(*pueblo, carpeta_a, "anfitriona", {"--invitar=Pjinvitada"});
    ASSERT_TRUE(en_el_mundo(*anfitriona, *pueblo));
    // Both clients are read during the waits, since the party and the trade need each of them to
    // keep running.
    const std::vector<ChildProcess*> ambas = {invitada.get(), anfitriona.get()};
    EXPECT_TRUE(servidor_muestra(
        *pueblo, ambas,
        [](const std::string& l) { return contiene(l, "party: Pjanfitriona, Pjinvitada"); },
        seconds(20)));
    EXPECT_TRUE(servidor_muestra(
        *pueblo, ambas,
        [](const std::string& l) { return contiene(l, "trade: Pjanfitriona and Pjinvitada"); },
        seconds(20)));
    terminar(*anfitriona, *pueblo);
    terminar(*invitada, *pueblo);
    EXPECT_EQ(anfitriona->exit_code(), 0);
    EXPECT_EQ(invitada->exit_code(), 0);
}

// The interface's tests drive the drag options through this run; with today's stand-in HUD the
// tests find no cells or icons and end, and the game goes on.
TEST_F(OpcionesMundoBinario, TheDragRunGivesBackTheWholeLogOfAWorldRun) {
    // The awaited line is not required: without it the run goes on for the 8 seconds and is then
    // ended the same way. The helper sets and clears the password itself, so the variable is unset
    // once it returns, even though the fixture's object is still alive.
    const test_support::RegistroCorrida r = test_support::correr_arrastre(
        *campo, *arranque, "arrastradora", {"--arrastrar", "--arrastrar-objeto"}, false,
        "[arrastre-obj] soltado en el mundo", seconds(8));
    EXPECT_EQ(r.salida, 0);
    // Exactly one of each shows that the log covers the run from its connection onwards, with a
    // single entry into the world.
    EXPECT_EQ(contar(r.lineas, "[World] Precalentado en"), 1u);
    EXPECT_EQ(contar(r.lineas, "[GameClient] Conectado a"), 1u);
}

}  // namespace
