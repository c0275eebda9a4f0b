// The update flow against the development update service itself (tools/update, Node): packs and
// a manifest built and signed by the tool, served with byte ranges by its server.

#include <cstdlib>
#include <sstream>

#include "engine/io/file_access.h"
#include "tests/core/actualizacion_test_kit.h"
#include "tests/e2e/child_process.h"

namespace update_test {
namespace {

std::string buscar_node() {
    std::stringstream path(engine::OS::get_environment("PATH"));
    for (std::string dir; std::getline(path, dir, ':');) {
        const fs::path node = fs::path(dir) / "node";
        if (!dir.empty() && ::access(node.c_str(), X_OK) == 0) return node.string();
    }
    return "";
}

class UpdateServiceTest : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        node = buscar_node();
        if (node.empty()) GTEST_SKIP() << "no node";
        script = (test_support::source_dir() / "tools" / "update" / "update.js").string();
    }

    void fuente(int build) {
        const fs::path src = dir.path() / "src";
        put(src / "codigo" / "version.json", "{\"version\": \"0." + std::to_string(build) +
                                                 ".0\", \"build\": " + std::to_string(build) +
                                                 ", \"base\": 3}");
        for (const char* g : Actualizacion::GRUPOS) put(src / g / g / "dato.txt", g);
    }
    bool construir() {
        test_support::ChildProcess tool(
            {node, script, "build", "--src", (dir.path() / "src").string(), "--out",
             (dir.path() / "www").string(), "--keys", (dir.path() / "keys").string()});
        const bool ok = tool.wait_for_text("[update] build", std::chrono::seconds(30));
        tool.wait_exit(std::chrono::seconds(10));
        tolvane::FirmaPublica::usar_en_pruebas(leer(dir.path() / "keys" / "public.pem"));
        return ok;
    }
    // Starts the server on a free port and points the client's options at it.
    bool servir(std::vector<std::string> extra = {}) {
        std::vector<std::string> argv = {
            node, script, "serve", "--dir", (dir.path() / "www").string(), "--port", "0"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        server = std::make_unique<test_support::ChildProcess>(argv);
        if (!server->wait_for_text("[update] serving", std::chrono::seconds(30))) return false;
        for (const std::string& line : server->lines()) {
            const size_t at = line.find("http://127.0.0.1:");
            if (at != std::string::npos) url = line.substr(at);
        }
        engine::OS::set_args_for_test({"--headless", "--", "--actualizaciones=" + url});
        return !url.empty();
    }

    std::string node, script, url;
    std::unique_ptr<test_support::ChildProcess> server;
};

TEST_F(UpdateServiceTest, DownloadsTheGroupsThenRestartsIntoANewerCodePack) {
    fuente(5);
    ASSERT_TRUE(construir());
    ASSERT_TRUE(servir());
    arrancar();
    ASSERT_TRUE(hasta_login());
    for (const char* g : Actualizacion::GRUPOS)
        EXPECT_EQ(engine::FileAccess::read_text(std::string("res://") + g + "/dato.txt"), g);

    // A newer build on the service: its code pack is fetched, recorded and restarted into.
    fuente(6);
    ASSERT_TRUE(construir());
    arrancar();
    ASSERT_TRUE(correr([this] { return tree->quit_requested(); }));
    ASSERT_EQ(lanzados.size(), 1u);
    ASSERT_GE(lanzados[0].size(), 3u);
    EXPECT_EQ(lanzados[0][1], "--main-pack");
    const std::string pack = lanzados[0][2];
    EXPECT_EQ(fs::path(pack).parent_path(), carpeta());
    EXPECT_TRUE(fs::exists(pack));
    const engine::Dictionary actual =
        engine::JSON::parse(leer(carpeta() / "actual.json")).to_dictionary();
    EXPECT_EQ(actual.get("build", 0).to_int(), 6);
}

TEST_F(UpdateServiceTest, ATamperedPackOrAServerIgnoringRangesBehaveAsTheyShould) {
    fuente(5);
    ASSERT_TRUE(construir());
    const engine::Dictionary m =
        engine::JSON::parse(leer(dir.path() / "www" / "manifest.json")).to_dictionary();
    const std::string mundo = m.get("plataformas", {})
                                  .to_dictionary()
                                  .get("windows", {})
                                  .to_dictionary()
                                  .get("paquetes", {})
                                  .to_dictionary()
                                  .get("mundo", {})
                                  .to_dictionary()
                                  .get("pck", "")
                                  .to_string();
    for (const char* g : {"criaturas", "equipo", "personajes"}) marcar(g, "x");

    ASSERT_TRUE(servir({"--tamper", mundo}));
    arrancar();
    ASSERT_TRUE(hasta_fase(Fase::FALTAN_RECURSOS));
    EXPECT_TRUE(mostrado("La descarga se cortó."));
    EXPECT_FALSE(fs::exists(carpeta() / (fs::path(mundo).filename().string() + ".part")));

    server.reset();
    ASSERT_TRUE(servir({"--ignore-ranges"}));
    arrancar();
    ASSERT_TRUE(hasta_login());
    EXPECT_EQ(engine::FileAccess::read_text("res://mundo/dato.txt"), "mundo");
}

}  // namespace
}  // namespace update_test
