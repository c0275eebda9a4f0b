// The real client, headless, through its front-end screens against the development server: with
// --user and --auto it signs in (registering the unknown account), creates a character and asks
// to enter the field, as a developer starting it from a script would.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/variant.h"
#include "engine/io/json.h"
#include "tests/e2e/e2e_support.h"

using std::chrono::seconds;
using test_support::ChildProcess;
using test_support::devserver_line;

namespace {

using test_support::ConClave;

constexpr const char* CLAVE = "clave-de-prueba-larga";

// The development password reaches the client only through its environment.
engine::Dictionary leer_json(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return engine::JSON::parse(text).to_dictionary();
}

// The events of the server's log, in order: "<- login", "-> auth_error", …
std::vector<std::string> intercambio(const ChildProcess& server) {
    std::vector<std::string> out;
    const std::vector<std::string> interesan = {"login",      "auth_error", "register",
                                                "auth_ok",    "char_list",  "char_create",
                                                "char_error", "char_enter", "enter_zone"};
    for (const std::string& l : server.lines())
        for (const char* arrow : {"<-", "->"})
            for (const std::string& e : interesan)
                if (devserver_line(l, arrow, e)) out.push_back(std::string(arrow) + " " + e);
    return out;
}

std::string linea(const ChildProcess& server, const std::string& arrow, const std::string& e) {
    for (const std::string& l : server.lines())
        if (devserver_line(l, arrow, e)) return l;
    return "";
}

TEST(PantallasBinaryTest, UserAndAutoRegisterCreateAndEnterTheField) {
    if (const std::string missing = test_support::devserver_missing(); !missing.empty())
        GTEST_SKIP() << missing;
    test_support::BootUpdates updates;
    if (updates.url().empty()) GTEST_SKIP() << "no development update service for the boot";
    test_support::DevServer server({"--zone", "bosque", "--log"});
    ASSERT_NE(server.port(), 0);
    test_support::TempDir user;
    ConClave clave;
    // Longer than the 12 letters of the user name that a created character's name takes.
    const std::string usuario = "exploradoranorte";
    ChildProcess client({TOLVANE_BINARY, "--headless", "--user-dir=" + user.str(), "--",
                         "--servidor=" + server.url(), "--actualizaciones=" + updates.url(),
                         "--user=" + usuario, "--auto", "--clase=arcanista"});
    ASSERT_TRUE(client.started());

    ASSERT_TRUE(server.process().wait_for(
        [](const std::string& l) { return devserver_line(l, "->", "enter_zone"); }, seconds(60)))
        << "the client never asked to enter";
    // Past the zone's preload the client goes on to the world scene (or, in a build without it,
    // stays under the loading screen and says so).
    EXPECT_TRUE(client.wait_for(
        [](const std::string& l) {
            return l.find("[Personajes] No hay escena del mundo") != std::string::npos ||
                   l.rfind("[World]", 0) == 0;
        },
        seconds(30)));

    EXPECT_EQ(intercambio(server.process()),
              (std::vector<std::string>{"<- login", "-> auth_error", "<- register", "-> auth_ok",
                                        "<- char_list", "-> char_list", "<- char_create",
                                        "-> char_list", "<- char_enter", "-> enter_zone"}));
    EXPECT_NE(linea(server.process(), "->", "auth_error").find("bad_credentials"),
              std::string::npos);
    EXPECT_NE(linea(server.process(), "<-", "register")
                  .find("\"email\":\"" + usuario + "@dev.tolvane.test\",\"terms\":true"),
              std::string::npos);
    EXPECT_NE(linea(server.process(), "<-", "char_create")
                  .find(R"("name":"Pjexploradoran","class":"arcanista")"),
              std::string::npos);
    EXPECT_NE(linea(server.process(), "->", "enter_zone").find(R"("zone":"bosque")"),
              std::string::npos);

    // The server's store holds the account and its one character.
    const engine::Dictionary store = leer_json(server.data_dir() / "accounts.json");
    const engine::Array cuentas = store.get("accounts", engine::Array()).to_array();
    const engine::Array personajes = store.get("characters", engine::Array()).to_array();
    ASSERT_EQ(cuentas.size(), 1u);
    EXPECT_EQ(cuentas[0].to_dictionary().get("username", "").to_string(), usuario);
    ASSERT_EQ(personajes.size(), 1u);
    EXPECT_EQ(personajes[0].to_dictionary().get("name", "").to_string(), "Pjexploradoran");
    EXPECT_EQ(personajes[0].to_dictionary().get("class", "").to_string(), "arcanista");

    // The password shows nowhere: not in the client's output, not in the server's log.
    for (const ChildProcess* p : {&client, &server.process()})
        for (const std::string& l : p->lines()) EXPECT_EQ(l.find(CLAVE), std::string::npos) << l;
}

}  // namespace
