// The update flow against the development update service itself (tools/update, Node): packs and
// a manifest built and signed by the tool, served with byte ranges by its server.

#include "engine/io/file_access.h"
#include "tests/core/actualizacion_test_kit.h"

namespace update_test {
namespace {

using UpdateServiceTest = ServicioTest;

TEST_F(UpdateServiceTest, DownloadsTheGroupsThenRestartsIntoANewerCodePack) {
    fuente(5);
    ASSERT_TRUE(construir());
    ASSERT_TRUE(servir());
    arrancar();
    ASSERT_TRUE(hasta_login());
    // Each group's pack holds one file whose text is the group's own name, so a pack mounted under
    // the wrong group shows up here.
    for (const char* g : Actualizacion::GRUPOS)
        EXPECT_EQ(engine::FileAccess::read_text(std::string("res://") + g + "/dato.txt"), g);

    // A newer build on the service: its code pack is fetched, recorded and restarted into.
    fuente(6);
    ASSERT_TRUE(construir());
    // The second start reuses the same update folder while the running program is still build 5,
    // so the service's build 6 counts as newer.
    arrancar();
    ASSERT_TRUE(correr([this] { return tree->quit_requested(); }));
    ASSERT_EQ(lanzados.size(), 1u);
    // Guards the two indexed reads below: the option sits at 1 and the pack's path at 2, after a
    // single engine argument.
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
    // The pack's name is known only after the build, so it is read back from the manifest to tell
    // the server which file to alter.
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
    // With the other three groups marked as carried by the build, `mundo` alone decides whether
    // the start succeeds.
    for (const char* g : {"criaturas", "equipo", "personajes"}) marcar(g, "x");

    ASSERT_TRUE(servir({"--tamper", mundo}));
    arrancar();
    ASSERT_TRUE(hasta_fase(Fase::FALTAN_RECURSOS));
    EXPECT_TRUE(mostrado("La descarga se cortó."));
    // A partial file kept here would make the next start resume past byte zero, which a server
    // that ignores ranges cannot satisfy.
    EXPECT_FALSE(fs::exists(carpeta() / (fs::path(mundo).filename().string() + ".part")));

    ASSERT_TRUE(servir({"--ignore-ranges"}));
    arrancar();
    ASSERT_TRUE(hasta_login());
    EXPECT_EQ(engine::FileAccess::read_text("res://mundo/dato.txt"), "mundo");
}

}  // namespace
}  // namespace update_test
