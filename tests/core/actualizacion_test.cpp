/*
 * Drives the whole update flow against an HTTP peer in the test, from the signed manifest through
 * downloads, digests and mounting to the login screen, a restart or a stop. A test usually
 * prepares packs with `paquetes_basicos`, serves them with `publicar`, starts the flow with
 * `arrancar` and runs it until a phase, the login or a quit request. The outcome is read from the
 * texts shown, the log, the peer's requests and the files in the update folder. The fixture's
 * folder and mounted packs survive a second `arrancar`, so tests use that to model a later start,
 * and loops clear them where cases must not affect each other.
 */
#include "core/actualizacion.h"

#include "engine/io/file_access.h"
#include "tests/core/actualizacion_test_kit.h"

namespace update_test {
namespace {

using engine::FileAccess;
using Mode = test_support::HttpTestPeer::Mode;

TEST_F(UpdateTest, FirstStartDownloadsEveryGroupMountsThemAndGoesToLogin) {
    paquetes_basicos();
    publicar();
    arrancar();
    ASSERT_TRUE(hasta_login());

    EXPECT_TRUE(log.contains("[Arranque] build 5"));
    EXPECT_TRUE(mostrado("Buscando actualizaciones…"));
    EXPECT_TRUE(mostrado("Descargando los recursos del juego…"));
    EXPECT_TRUE(mostrado("Comprobando…"));
    for (const char* g : Actualizacion::GRUPOS) {
        EXPECT_EQ(FileAccess::read_text(std::string("res://") + g + "/dato.txt"), g);
        // The pack is stored under its file name alone, without the platform folder that its path
        // in the manifest carries.
        EXPECT_TRUE(fs::exists(carpeta() / fs::path(paquetes[g].pck).filename())) << g;
    }
    // The code pack is not newer: never fetched.
    EXPECT_TRUE(rangos(paquetes["codigo"].pck).empty());
    // `grupos.json` is the record the next start relies on: it ties each group to the id of the
    // pack on disk, and a matching id is what saves the download checked below.
    const engine::Dictionary grupos =
        engine::JSON::parse(leer(carpeta() / "grupos.json")).to_dictionary();
    EXPECT_EQ(grupos.get("mundo", {}).to_dictionary().get("id", "").to_string(),
              paquetes["mundo"].id);
    ASSERT_FALSE(barras.empty());
    EXPECT_DOUBLE_EQ(barras.back(), 100.0);
    // Progress is counted over all the groups together. A bar that started again for each pack
    // would make the list fall back and fail the sort check.
    EXPECT_TRUE(std::is_sorted(barras.begin(), barras.end())) << "one run of the bar for the batch";

    // The next start finds everything current: only the manifest and its signature are asked.
    peer.clear_requests();
    arrancar();
    ASSERT_TRUE(hasta_login());
    // One request is for the manifest and one for its signature, so any pack fetched again would
    // raise the count to three or more.
    EXPECT_EQ(peer.requests().size(), 2u);
}

TEST_F(UpdateTest, AManifestWithoutAValidSignatureIsNotUsed) {
    paquetes_basicos();
    const std::string texto = publicar(6);
    test_support::TestKey otra(2048);
    const std::string buena = clave().sign_base64(texto);
    std::string manipulado = texto;
    // The replacement has the same length and leaves valid JSON, so only the signature check can
    // tell this manifest from the good one.
    manipulado.replace(manipulado.find("0.6.0"), 5, "0.7.0");
    struct Caso {
        const char* nombre;
        std::string manifiesto;
        std::string firma;  // "-" : not served
    } casos[] = {
        {"tampered byte", manipulado, buena},
        {"another key", texto, otra.sign_base64(texto)},
        {"truncated signature", texto,
         test_support::TestKey::base64(clave().sign_raw(texto).substr(0, 200))},
        {"truncated base64", texto, buena.substr(0, buena.size() - 4)},
        {"not base64", texto, "!!!" + buena},
        {"blank", texto, "  \n"},
        {"missing", texto, "-"},
    };
    // The build carries every group here, so a refused manifest costs the player nothing but the
    // notice. Without the marks the flow would end in missing resources.
    marcar_todos();
    for (const auto& c : casos) {
        log.clear();
        peer.clear_requests();
        peer.serve("manifest.json", c.manifiesto);
        // The peer still holds the signature served for the previous case, so the missing one has
        // to be removed explicitly.
        if (c.firma == "-")
            peer.remove("manifest.json.sig");
        else
            peer.serve("manifest.json.sig", c.firma);
        arrancar();
        ASSERT_TRUE(hasta_fase(Fase::AVISO)) << c.nombre;
        EXPECT_EQ(flujo->estado(),
                  "La actualización no está firmada correctamente: se juega con esta versión.");
        EXPECT_TRUE(log.contains("[Arranque] manifiesto sin firma válida: no se actualiza"))
            << c.nombre;
        // Taken on the manual clock at the moment the notice appears, so the difference measures
        // the notice's pause alone and not the requests before it.
        const double desde = engine::Clock::seconds();
        ASSERT_TRUE(hasta_login()) << c.nombre;
        EXPECT_NEAR(engine::Clock::seconds() - desde, Actualizacion::PAUSA_AVISO, 0.05) << c.nombre;
        // The signature is asked for even when it is missing, so the count is two in every case. A
        // third request would mean that something named in an unverified manifest was fetched.
        EXPECT_EQ(peer.requests().size(), 2u) << c.nombre << ": nothing of it is fetched";
        EXPECT_TRUE(lanzados.empty());
    }
}

TEST_F(UpdateTest, UnusableEntriesAreRefusedWhole) {
    paquetes_basicos();
    // Copies a valid entry and changes a single field, so each row fails or passes for that field
    // alone.
    auto con = [this](const char* g, const char* clave_, engine::Variant v) {
        engine::Dictionary e = entrada(paquetes[g]);
        e[clave_] = v;
        return e;
    };
    const std::string sha = paquetes["mundo"].sha;
    std::string mayusculas = sha;
    // The cast to `unsigned char` is required: `toupper` is undefined for negative values, which a
    // plain `char` can hold.
    for (char& ch : mayusculas) ch = char(std::toupper((unsigned char)ch));
    struct Caso {
        const char* nombre;
        const char* grupo;
        engine::Variant entrada;
        bool valido;
    } casos[] = {
        {"all good", "mundo", entrada(paquetes["mundo"]), true},
        {"upper-case digest", "mundo", con("mundo", "sha256", mayusculas), true},
        {"tamano 0", "mundo", con("mundo", "tamano", int64_t(0)), false},
        {"tamano a text", "mundo", con("mundo", "tamano", "12"), false},
        {"tamano with a fraction", "mundo", con("mundo", "tamano", 12.5), false},
        {"tamano a whole real", "mundo", con("mundo", "tamano", 12.0), true},
        {"short digest", "mundo", con("mundo", "sha256", sha.substr(1)), false},
        {"climbing path", "mundo", con("mundo", "pck", "windows/../mundo-0123456789abcdef.pck"),
         false},
        {"upper-case hex in name", "mundo",
         con("mundo", "pck", "windows/mundo-0123456789ABCDEF.pck"), false},
        {"other platform folder", "codigo",
         con("codigo", "pck", "linux/codigo-0123456789abcdef.pck"), false},
        {"trailing text", "codigo", con("codigo", "pck", "windows/codigo-0123456789abcdef.pck.exe"),
         false},
        {"not an object", "equipo", engine::Variant("windows/equipo-0123456789abcdef.pck"), false},
        {"missing", "codigo", engine::Variant(), false},
    };
    // Each round starts again from five valid entries and then replaces or erases one. `_validos`
    // judges the list as a whole, so one bad entry is enough to refuse the other four.
    for (const auto& c : casos) {
        engine::Dictionary lista;
        for (const char* g : {"codigo", "criaturas", "equipo", "personajes", "mundo"})
            lista[g] = entrada(paquetes[g]);
        // A nil variant stands for an absent key, which is a different case from a key holding a
        // value of the wrong type.
        if (c.entrada.is_nil())
            lista.erase(c.grupo);
        else
            lista[c.grupo] = c.entrada;
        EXPECT_EQ(Prueba::_validos(lista), c.valido) << c.nombre;
    }

    // Through the flow: each of these ends in the notice and play with this version.
    marcar_todos();
    struct Manifiesto {
        const char* nombre;
        std::string texto;
    } malos[] = {
        {"not JSON", "{\"build\": "},
        {"an array", "[1, 2]"},
        {"no platform", "{\"build\": 9, \"plataformas\": {\"linux\": {}}}"},
        {"mundo tamano 0", ""},
    };
    for (auto& m : malos) {
        // An empty text marks the case that needs a full manifest: it is published normally as
        // build 9 with one size set to 0. The others are signed as they stand, so they pass the
        // signature check and fail on their content.
        if (m.texto.empty()) {
            publicar(9, 0, [&](engine::Dictionary& d) {
                d["plataformas"]
                    .to_dictionary()["windows"]
                    .to_dictionary()["paquetes"]
                    .to_dictionary()["mundo"]
                    .to_dictionary()["tamano"] = int64_t(0);
            });
        } else {
            servir_manifiesto(m.texto, clave().sign_base64(m.texto));
        }
        log.clear();
        arrancar();
        ASSERT_TRUE(hasta_login()) << m.nombre;
        EXPECT_TRUE(mostrado("La actualización no es válida: se juega con esta versión."))
            << m.nombre;
        EXPECT_TRUE(
            log.contains("[Arranque] La actualización no es válida: se juega con esta versión."))
            << m.nombre;
    }
}

TEST_F(UpdateTest, WithoutTheServiceThePackagedOrDownloadedGroupsAreEnough) {
    paquetes_basicos();
    // Every request fails, the manifest's included, so this run shows what the flow does with what
    // is already on the machine.
    peer.set_mode(Mode::ERROR_500);
    // Carried by the build: the login screen at once, no notice.
    marcar_todos();
    arrancar();
    ASSERT_TRUE(hasta_login());
    EXPECT_FALSE(mostrado("La descarga se cortó."));
    // A failed manifest request is not retried with the pauses used for packs: the first of those
    // alone lasts 2 s, far over this limit.
    EXPECT_LT(engine::Clock::seconds(), 0.2);

    // A first start of a build that carries nothing: the missing-resources state.
    for (const char* g : Actualizacion::GRUPOS)
        fs::remove(dir.path() / "res" / "paquetes" / (std::string(g) + ".json"));
    Prueba* p = arrancar();
    ASSERT_TRUE(hasta_fase(Fase::FALTAN_RECURSOS));
    EXPECT_EQ(p->estado(),
              "Faltan recursos del juego y no se pudieron descargar.\nComprueba tu conexión a "
              "internet y vuelve a intentarlo.");
    EXPECT_EQ(p->boton(), Actualizacion::Boton::REINTENTAR);
    EXPECT_EQ(p->texto_boton(), "Reintentar");
    EXPECT_FALSE(p->barra_visible());
    // The condition is never true, so this simply runs three seconds of clock. The state must hold
    // until the player presses the button, not time out into the login.
    correr([] { return false; }, 3.0);
    EXPECT_FALSE(en_login());
}

TEST_F(UpdateTest, APackFailingItsDigestIsDeletedAndCountsAsFailed) {
    paquetes_basicos();
    publicar();
    // The upper-case digest passes the entry check but never matches.
    std::string mayusculas = paquetes["equipo"].sha;
    for (char& ch : mayusculas) ch = char(std::toupper((unsigned char)ch));
    // The altered digest goes into the fixture's own entry, so the `publicar` below signs a
    // manifest that carries it. The signature is good and only the check of the downloaded bytes
    // fails.
    paquetes["equipo"].sha = mayusculas;
    publicar();
    arrancar();
    ASSERT_TRUE(hasta_fase(Fase::FALTAN_RECURSOS));
    EXPECT_TRUE(mostrado("La descarga se cortó."));
    EXPECT_TRUE(log.contains("[Arranque] La descarga se cortó."));
    const std::string nombre = fs::path(paquetes["equipo"].pck).filename().string();
    // Both names are checked because a pack that failed its digest must not stay as a finished
    // file, nor as a partial one that the next start would take up again.
    EXPECT_FALSE(fs::exists(carpeta() / nombre));
    EXPECT_FALSE(fs::exists(carpeta() / (nombre + ".part")));
    // The group before it was recorded and stays.
    EXPECT_TRUE(fs::exists(carpeta() / fs::path(paquetes["criaturas"].pck).filename()));
    // The groups are recorded one by one as they pass. Writing the record only at the end of the
    // batch would lose `criaturas` when `equipo` fails, and it would be downloaded again.
    EXPECT_NE(leer(carpeta() / "grupos.json").find("criaturas"), std::string::npos);
}

TEST_F(UpdateTest, AnswersOfTheWrongSizeAreNeverMounted) {
    paquetes_basicos();
    marcar_todos();
    // Takes away the mark for `mundo` only, so this is the one group the flow has to download and
    // its failure cannot be hidden by a carried copy.
    fs::remove(dir.path() / "res" / "paquetes" / "mundo.json");
    // The true size of the pack. The cases announce one byte less, so the answer is too long, or
    // 100 bytes more, so it ends too soon.
    const int64_t tam = int64_t(paquetes["mundo"].bytes.size());
    struct Caso {
        const char* nombre;
        int64_t tamano;  // the manifest's "tamano" for "mundo"; 0: a manifest past its limit
    } casos[] = {
        {"manifest past its limit", 0},
        {"pack larger than its entry", tam - 1},
        {"pack smaller than its entry", tam + 100},
    };
    for (const auto& c : casos) {
        // Clears the downloads and the mounted packs of the previous case. A pack left from it
        // could satisfy the group or make its file visible.
        fs::remove_all(carpeta());
        engine::Paths::unmount_all();
        log.clear();
        if (c.tamano == 0) {
            // One byte over the limit, and correctly signed, so the size alone is the reason for
            // refusal.
            const std::string enorme(size_t(Actualizacion::LIMITE_MANIFIESTO) + 1, ' ');
            servir_manifiesto(enorme, clave().sign_base64(enorme));
        } else {
            publicar(5, 0, [&](engine::Dictionary& d) {
                d["plataformas"]
                    .to_dictionary()["windows"]
                    .to_dictionary()["paquetes"]
                    .to_dictionary()["mundo"]
                    .to_dictionary()["tamano"] = c.tamano;
            });
        }
        arrancar();
        ASSERT_TRUE(hasta_fase(Fase::FALTAN_RECURSOS)) << c.nombre;
        // With the oversized manifest no pack is ever asked for, so the text about an interrupted
        // download must not appear. In the other two cases it must.
        EXPECT_EQ(mostrado("La descarga se cortó."), c.tamano != 0) << c.nombre;
        EXPECT_FALSE(FileAccess::exists("res://mundo/dato.txt")) << c.nombre;
        EXPECT_FALSE(fs::exists(carpeta() / fs::path(paquetes["mundo"].pck).filename()))
            << c.nombre;
    }
}

TEST_F(UpdateTest, APackLargerThanTheFreeSpaceIsRefusedBeforeAnyByteIsAsked) {
    paquetes_basicos();
    marcar_todos();
    fs::remove(dir.path() / "res" / "paquetes" / "mundo.json");
    // The disk check is tried at its edge: `tam - 1` free bytes are refused, and exactly `tam` are
    // accepted at the end of the test.
    const int64_t tam = int64_t(paquetes["mundo"].bytes.size());
    struct Caso {
        const char* nombre;
        int64_t tamano;                 // the manifest's "tamano" for "mundo"
        std::optional<uint64_t> libre;  // none: the disk's own figure
    } casos[] = {
        {"a small disk", tam, uint64_t(tam - 1)},
        {"a size no disk holds", int64_t(1) << 60, std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        fs::remove_all(carpeta());
        engine::Paths::unmount_all();
        FileAccess::set_free_space_for_test(c.libre);
        publicar(5, 0, [&](engine::Dictionary& d) {
            d["plataformas"]
                .to_dictionary()["windows"]
                .to_dictionary()["paquetes"]
                .to_dictionary()["mundo"]
                .to_dictionary()["tamano"] = c.tamano;
        });
        peer.clear_requests();
        log.clear();
        arrancar();
        ASSERT_TRUE(hasta_fase(Fase::FALTAN_RECURSOS));
        // The refusal comes before the first request. Checking later would fill the disk with a
        // partial file that could never be completed.
        EXPECT_TRUE(rangos(paquetes["mundo"].pck).empty());
        EXPECT_TRUE(mostrado("La descarga se cortó."));
        EXPECT_TRUE(log.contains("[Arranque] " + paquetes["mundo"].pck + " necesita " +
                                 std::to_string(c.tamano) + " bytes y solo quedan"));
    }
    // With room enough the same pack comes down.
    FileAccess::set_free_space_for_test(uint64_t(tam));
    publicar();
    arrancar();
    ASSERT_TRUE(hasta_login());
    EXPECT_EQ(FileAccess::read_text("res://mundo/dato.txt"), "mundo");
}

TEST_F(UpdateTest, AVerifiedPackWithAnEntryOutsideItsRootIsNotMounted) {
    paquetes_basicos();
    marcar_todos();
    fs::remove(dir.path() / "res" / "paquetes" / "mundo.json");
    // The pack is built with a good file next to an entry that climbs out of the root, and its
    // entry in the manifest matches its bytes. Size and digest therefore pass, and the refusal can
    // only come from mounting.
    paquetes["mundo"] =
        hacer_paquete("mundo", {{"mundo/dato.txt", "mundo"}, {"../../fuera.txt", "fuera"}});
    publicar();
    arrancar();
    ASSERT_TRUE(hasta_fase(Fase::FALTAN_RECURSOS));
    EXPECT_TRUE(fs::exists(carpeta() / fs::path(paquetes["mundo"].pck).filename()))
        << "its digest matched";
    EXPECT_FALSE(FileAccess::exists("res://mundo/dato.txt"));
    // One bad entry discards the whole pack: the good file is not visible either, and no source is
    // left mounted.
    EXPECT_TRUE(engine::Paths::sources().empty());
    EXPECT_FALSE(log.warnings().empty());
}

TEST_F(UpdateTest, ResumesFromThePartialFileInRanges) {
    // Ranges are 8 MiB long. Resuming at 20 MiB (20971520) asks up to 28 MiB less one byte
    // (29360127), and a second range then takes the short rest up to `tam - 1`.
    const int64_t MiB = 1024 * 1024;
    paquetes_basicos();
    marcar_todos();
    // A 30 MiB group with 20 MiB already on disk.
    paquetes["mundo"] =
        hacer_paquete("mundo", {{"mundo/dato.txt", "mundo"}}, size_t(30 * MiB - 300));
    const Paquete& mundo = paquetes["mundo"];
    const int64_t tam = int64_t(mundo.bytes.size());
    fs::remove(dir.path() / "res" / "paquetes" / "mundo.json");
    publicar();
    // The partial file carries the pack's name plus `.part`. That name is how a later start finds
    // the bytes it can keep.
    const fs::path parte = carpeta() / (fs::path(mundo.pck).filename().string() + ".part");
    struct Caso {
        const char* nombre;
        int64_t en_disco;  // -1: a partial file longer than the pack
        std::vector<std::string> pedidos;
    } casos[] = {
        {"20 of 30 MiB",
         20 * MiB,
         {"bytes=20971520-29360127", "bytes=29360128-" + std::to_string(tam - 1)}},
        {"longer than the pack",
         -1,
         {"bytes=0-8388607", "bytes=8388608-16777215", "bytes=16777216-25165823",
          "bytes=25165824-" + std::to_string(tam - 1)}},
        {"exactly the pack", tam, {}},
    };
    for (const auto& c : casos) {
        // Wipes the folder and leaves the partial file alone in it. A negative `en_disco` writes
        // the pack plus five extra bytes, which cannot be a prefix of it, so the download must
        // begin again at 0.
        fs::remove_all(carpeta());
        put(parte,
            c.en_disco < 0 ? mundo.bytes + "sobra" : mundo.bytes.substr(0, size_t(c.en_disco)));
        peer.clear_requests();
        barras.clear();
        engine::Paths::unmount_all();
        arrancar();
        ASSERT_TRUE(hasta_login()) << c.nombre;
        // The exact ranges are compared, so a lost resume, a gap or an overlap all fail. A partial
        // file of exactly the pack's size needs no request: it only has to be checked and renamed.
        EXPECT_EQ(rangos(mundo.pck), c.pedidos) << c.nombre;
        EXPECT_EQ(FileAccess::read_text("res://mundo/dato.txt"), "mundo") << c.nombre;
        EXPECT_FALSE(fs::exists(parte)) << c.nombre;
        if (c.en_disco == 20 * MiB) {
            ASSERT_FALSE(barras.empty());
            // 20 of about 30 MiB is close to 66.7 percent. A bar starting at 0 would fail here.
            EXPECT_NEAR(barras.front(), 100.0 * double(20 * MiB) / double(tam), 0.5)
                << "a resumed download starts the bar at the part on disk";
        }
    }
}

TEST_F(UpdateTest, AServerIgnoringRangesIsAcceptedOnlyFromByteZero) {
    paquetes_basicos();
    marcar_todos();
    fs::remove(dir.path() / "res" / "paquetes" / "personajes.json");
    publicar();
    const Paquete& p = paquetes["personajes"];
    const fs::path parte = carpeta() / (fs::path(p.pck).filename().string() + ".part");

    // The peer answers each ranged request with the whole file. Asked from byte 0, that body is
    // the complete pack and can be used as it is.
    peer.set_mode(Mode::IGNORE_RANGES);
    arrancar();
    ASSERT_TRUE(hasta_login());
    EXPECT_EQ(FileAccess::read_text("res://personajes/dato.txt"), "personajes");

    // Resumed at byte 10, the whole pack again is no answer: five failures, the partial kept.
    fs::remove_all(carpeta());
    engine::Paths::unmount_all();
    // The ten bytes are a true beginning of the pack, so the flow resumes at 10. Appending a
    // whole-file answer there would repeat those bytes and spoil the pack.
    put(parte, p.bytes.substr(0, 10));
    peer.clear_requests();
    arrancar();
    ASSERT_TRUE(hasta_fase(Fase::FALTAN_RECURSOS));
    // Each refused answer counts as one attempt, so the number of requests equals `REINTENTOS`,
    // and the partial file must come out of all of them unchanged.
    EXPECT_EQ(rangos(p.pck).size(), size_t(Actualizacion::REINTENTOS));
    EXPECT_EQ(leer(parte), p.bytes.substr(0, 10));
}

TEST_F(UpdateTest, ShortAnswersAreRetriedAfterGrowingPausesThenGiveUp) {
    paquetes_basicos();
    marcar_todos();
    fs::remove(dir.path() / "res" / "paquetes" / "criaturas.json");
    publicar();
    const std::string pck = paquetes["criaturas"].pck;
    // The two counts sit on either side of the limit: after four short answers the fifth attempt
    // succeeds, and after five there are no attempts left.
    for (int cortas : {4, 5}) {
        fs::remove_all(carpeta());
        engine::Paths::unmount_all();
        peer.clear_requests();
        std::vector<double> llegadas;
        size_t vistos = 0;
        // Only the pack's requests come short.
        peer.set_mode(Mode::SHORT_BODY, cortas, pck);
        arrancar();
        const bool fin = correr([&] {
            const auto r = rangos(pck);
            // Runs at every step of the loop and stamps only the requests not seen before. Times
            // are therefore exact to about one step, which the 0.05 tolerance below allows for.
            for (; vistos < r.size(); ++vistos) llegadas.push_back(engine::Clock::seconds());
            // The login is tested first and `flujo` is checked before use, since the flow may no
            // longer exist once the login screen has taken its place.
            return en_login() || (flujo.get() && flujo->fase() == Fase::FALTAN_RECURSOS);
        });
        ASSERT_TRUE(fin) << cortas;
        std::vector<double> pausas;
        for (size_t i = 1; i < llegadas.size(); ++i)
            pausas.push_back(llegadas[i] - llegadas[i - 1]);
        // Five requests leave four gaps, each 2 s longer than the last, 20 s in all. The list is
        // the same for both counts because no further pause follows the fifth attempt.
        const std::vector<double> esperadas = {2, 4, 6, 8};
        ASSERT_EQ(pausas.size(), esperadas.size()) << cortas;
        for (size_t i = 0; i < pausas.size(); ++i)
            EXPECT_NEAR(pausas[i], esperadas[i], 0.05) << cortas;
        if (cortas == 4) {
            EXPECT_TRUE(en_login());
            EXPECT_EQ(FileAccess::read_text("res://criaturas/dato.txt"), "criaturas");
        } else {
            EXPECT_TRUE(mostrado("La descarga se cortó."));
            EXPECT_EQ(flujo->fase(), Fase::FALTAN_RECURSOS);
        }
    }
}

TEST_F(UpdateTest, AStalledAnswerCountsAsAFailure) {
    paquetes_basicos();
    marcar_todos();
    publicar();
    // Only the first answer stalls, and the first thing the flow asks for is the manifest.
    peer.set_mode(Mode::STALL, 1);
    arrancar();
    // The manifest never comes: no service, no notice, the carried groups are enough.
    ASSERT_TRUE(hasta_login());
    EXPECT_FALSE(mostrado("La actualización no es válida: se juega con esta versión."));
}

TEST_F(UpdateTest, AManifestThatCannotBeUsedLeavesALineSayingWhy) {
    paquetes_basicos();
    marcar_todos();
    const std::string demasiado = "manifest.json pasa de 4194304 bytes; no se usa.";
    // The 2 s cover the whole answer and not the silence between bytes. That is why the trickled
    // case, where data keeps arriving, ends with the same line as the stalled one.
    const std::string lento = "manifest.json no llegó entero en 2 s; no se usa.";
    struct Caso {
        const char* nombre;
        std::function<void()> preparar;
        std::string linea;
    } casos[] = {
        {"oversized",
         [&] {
             peer.serve("manifest.json", std::string(Actualizacion::LIMITE_MANIFIESTO + 1, ' '));
         },
         demasiado},
        {"endless", [&] { peer.set_mode(Mode::ENDLESS, -1, "manifest.json"); }, demasiado},
        {"stalled", [&] { peer.set_mode(Mode::STALL, -1, "manifest.json"); }, lento},
        {"trickled", [&] { peer.set_mode(Mode::TRICKLE, -1, "manifest.json"); }, lento},
        {"refused", [&] { peer.set_mode(Mode::ERROR_500); },
         "El servicio de actualizaciones respondió 500 a manifest.json."},
        {"signature stalled", [&] { peer.set_mode(Mode::STALL, -1, "manifest.json.sig"); },
         "manifest.json.sig no llegó entero en 2 s; no se usa."},
    };
    for (Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Publishing again in each round restores the manifest that the oversized case replaced,
        // and the return to normal mode undoes the mode of the previous case.
        publicar();
        peer.set_mode(Mode::NORMAL);
        c.preparar();
        log.clear();
        arrancar();
        ASSERT_TRUE(hasta_login());
        // Counted rather than just looked for: the reason must be logged once, not repeated by
        // each layer that sees the failure.
        EXPECT_EQ(log.count("[Arranque] " + c.linea), 1u);
        peer.set_mode(Mode::NORMAL);
    }

    // A boot that stops for missing resources says which group and why.
    for (const char* g : Actualizacion::GRUPOS)
        fs::remove(dir.path() / "res" / "paquetes" / (std::string(g) + ".json"));
    peer.set_mode(Mode::ERROR_500);
    log.clear();
    arrancar();
    ASSERT_TRUE(hasta_fase(Fase::FALTAN_RECURSOS));
    EXPECT_TRUE(
        log.contains("[Arranque] Faltan recursos del juego: el grupo criaturas no tiene un paquete "
                     "descargado."));
    engine::Dictionary grupos;
    for (const char* g : Actualizacion::GRUPOS) {
        const std::string pck = std::string(Actualizacion::CARPETA) + g + "-0000000000000000.pck";
        // These files exist and are recorded in `grupos.json`, but they are not archives. The flow
        // therefore gets past the search for a pack and fails at mounting, which has its own
        // message. `criaturas` is named because it is the first group.
        put(carpeta() / (std::string(g) + "-0000000000000000.pck"), "no es un zip");
        grupos[g] = engine::Dictionary{{"id", "x"}, {"pck", pck}};
    }
    put(carpeta() / "grupos.json", engine::JSON::stringify(grupos));
    log.clear();
    arrancar();
    ASSERT_TRUE(hasta_fase(Fase::FALTAN_RECURSOS));
    EXPECT_TRUE(log.contains(
        "[Arranque] Faltan recursos del juego: el paquete del grupo criaturas no se pudo montar."));
}

TEST_F(UpdateTest, AStateFileThatCannotBeWrittenKeepsThePreviousStateAndWarns) {
    paquetes_basicos();
    publicar();
    // The inner folder keeps `grupos.json` from being empty, so a file cannot be renamed over it
    // and a plain removal fails too.
    fs::create_directories(carpeta() / "grupos.json" / "ocupado");  // a folder where the file goes
    arrancar();
    ASSERT_TRUE(hasta_login());
    EXPECT_TRUE(log.contains("No se pudo guardar user://actualizacion/grupos.json"));
    // The failed write must leave what was there untouched, so the folder still stands.
    EXPECT_TRUE(fs::is_directory(carpeta() / "grupos.json"));
    // The verified packs are still used in this run.
    EXPECT_EQ(FileAccess::read_text("res://equipo/dato.txt"), "equipo");
}

TEST_F(UpdateTest, CleanUpKeepsOnlyTheRecordedPacks) {
    paquetes_basicos();
    publicar();
    for (const char* viejo :
         {"criaturas-00000000000000aa.pck", "criaturas-00000000000000aa.pck.part",
          "criaturas-00000000000000bb.pck.part", "codigo-00000000000000cc.pck", "otra-cosa.txt"})
        put(carpeta() / viejo, "viejo");
    // Cleaning goes by name and role: old packs and partial files of a group go, even a partial
    // with no pack beside it. The old code pack stays because this run adopts no new one, and a
    // file that is not a pack is left alone.
    arrancar();
    ASSERT_TRUE(hasta_login());
    std::vector<std::string> quedan;
    for (const auto& e : fs::directory_iterator(carpeta()))
        quedan.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so both lists are sorted before they are compared.
    std::sort(quedan.begin(), quedan.end());
    std::vector<std::string> esperados = {"codigo-00000000000000cc.pck", "grupos.json",
                                          "otra-cosa.txt"};
    for (const char* g : Actualizacion::GRUPOS)
        esperados.push_back(fs::path(paquetes[g].pck).filename().string());
    std::sort(esperados.begin(), esperados.end());
    EXPECT_EQ(quedan, esperados);
}

TEST_F(UpdateTest, StoredPathsOutsideTheUpdateFolderAreIgnored) {
    struct Caso {
        std::string ruta;
        bool dentro;
    } casos[] = {
        {"user://actualizacion/mundo-0123456789abcdef.pck", true},
        {"user://actualizacion//mundo.pck", true},
        {"user://actualizacion/../sesion.cfg", false},
        {"user://otra/mundo.pck", false},
        {"user://actualizacion/sub/mundo.pck", false},
        {"/etc/passwd", false},
        {"res://mundo.pck", false},
        {"user://actualizacion/", false},
    };
    // An empty result means the path is refused. A stored path must name a file directly inside
    // the update folder: going up, a subfolder, another root or a missing file name are all
    // rejected, while a doubled slash is accepted.
    for (const auto& c : casos)
        EXPECT_EQ(!Prueba::_ruta_guardada(c.ruta).empty(), c.dentro) << c.ruta;

    // A grupos.json pointing elsewhere counts as no stored pack.
    put(dir.path() / "fuera.pck", "x");
    put(carpeta() / "grupos.json",
        "{\"mundo\": {\"id\": \"x\", \"pck\": \"" + (dir.path() / "fuera.pck").string() + "\"}}");
    peer.set_mode(Mode::ERROR_500);
    // Three groups are carried by the build, which leaves `mundo` as the only one that could stop
    // the start.
    for (const char* g : {"criaturas", "equipo", "personajes"}) marcar(g, "x");
    arrancar();
    ASSERT_TRUE(hasta_fase(Fase::FALTAN_RECURSOS));
    EXPECT_TRUE(log.contains("fuera de la carpeta de actualizaciones"));
}

TEST_F(UpdateTest, FromTheDevelopmentEnvironmentNothingIsAsked) {
    // No group is marked or downloaded at this point, yet the login is reached: this feature skips
    // the check for missing resources as well as the requests.
    engine::OS::set_feature("editor", true);
    arrancar();
    ASSERT_TRUE(hasta_login());
    EXPECT_TRUE(peer.requests().empty());
    EXPECT_TRUE(engine::Paths::sources().empty());

    // Unless asked to.
    paquetes_basicos();
    marcar_todos();
    publicar();
    // The option brings back the normal flow although the feature is still set, hence the two
    // requests for the manifest and its signature.
    options({"--actualizar"});
    arrancar();
    ASSERT_TRUE(hasta_login());
    EXPECT_EQ(peer.requests().size(), 2u);
}

// ------------------------------------------------------------------------------ code packs

TEST_F(UpdateTest, ADesktopRestartsIntoANewCodePackWithTheSameOptions) {
    paquetes_basicos();
    marcar_todos();
    put(carpeta() / "codigo-00000000000000cc.pck", "viejo");
    publicar(6);
    // The first list holds the game's options and the second the engine's. They must come out on
    // their own sides of `--` in the new process.
    options({"--idioma=en", "--servidor=ws://x"}, {"--headless", "--user-dir=/tmp/u"});
    Prueba* p = arrancar();
    ASSERT_TRUE(correr([this] { return tree->quit_requested(); }));
    EXPECT_EQ(p->estado(), "Aplicando la actualización…");
    EXPECT_TRUE(mostrado("Descargando la versión 0.6.0…"));
    const std::string nombre = fs::path(paquetes["codigo"].pck).filename().string();
    const std::string destino = (carpeta() / nombre).string();
    ASSERT_EQ(lanzados.size(), 1u);
    // The order matters: engine options, then the pack, then `--` and the game's options. A
    // `--main-pack` placed after `--` would be read as an option of the game.
    const std::vector<std::string> esperados = {"--headless",  "--user-dir=/tmp/u",
                                                "--main-pack", destino,
                                                "--",          "--actualizaciones=" + peer.url(),
                                                "--idioma=en", "--servidor=ws://x"};
    EXPECT_EQ(lanzados[0], esperados);
    const engine::Dictionary actual =
        engine::JSON::parse(leer(carpeta() / "actual.json")).to_dictionary();
    EXPECT_EQ(actual.get("build", 0).to_int(), 6);
    // The default of -1 tells a missing key apart from a stored 0.
    EXPECT_EQ(actual.get("base_minima", -1).to_int(), 0);
    // Once the new pack is recorded the old one has no further use, unlike in a run that adopts no
    // code pack, where it is kept.
    EXPECT_FALSE(fs::exists(carpeta() / "codigo-00000000000000cc.pck"));
    EXPECT_TRUE(rangos(paquetes["criaturas"].pck).empty()) << "groups wait for the new code";
}

TEST_F(UpdateTest, AStoredNewerCodePackIsAppliedBeforeAskingTheService) {
    paquetes_basicos();
    marcar_todos();
    publicar();
    const std::string pack = (carpeta() / "codigo-00000000000000dd.pck").string();
    // The stored pack must be on disk as well as recorded in `actual.json`. Its build 6 is above
    // the running 5, while the service offers only 5, so a restart can only come from the stored
    // one.
    put(pack, paquetes["codigo"].bytes);
    put(carpeta() / "actual.json",
        "{\"build\": 6, \"pck\": \"user://actualizacion/codigo-00000000000000dd.pck\", "
        "\"base_minima\": 0}");
    struct Caso {
        const char* nombre;
        std::vector<std::string> motor;
        bool lanza_ok;
        bool reinicia;
    } casos[] = {
        {"restarts at once", {"--headless"}, true, true},
        {"already restarted into it", {"--headless", "--main-pack", pack}, true, false},
        {"cannot start the new process", {"--headless"}, false, false},
    };
    for (const auto& c : casos) {
        options({}, c.motor);
        // Makes the replaced process launcher succeed or fail. After a failure the program must
        // carry on in this version and not quit with nothing started in its place.
        lanza_ok = c.lanza_ok;
        lanzados.clear();
        peer.clear_requests();
        log.clear();
        arrancar();
        if (c.reinicia) {
            ASSERT_TRUE(correr([this] { return tree->quit_requested(); })) << c.nombre;
            // The restart is decided before any request, so a stored update also works without a
            // connection.
            EXPECT_TRUE(peer.requests().empty()) << c.nombre;
            ASSERT_EQ(lanzados.size(), 1u);
            EXPECT_EQ(lanzados[0][2], pack) << c.nombre;
        } else {
            ASSERT_TRUE(hasta_login()) << c.nombre;
            EXPECT_EQ(peer.requests().size(), 2u) << c.nombre << ": the flow went on";
            EXPECT_FALSE(log.warnings().empty()) << c.nombre;
        }
    }
    EXPECT_TRUE(mostrado("La descarga falló: se juega con esta versión."));
}

TEST_F(UpdateTest, ARestartIntoAPackThatLeftTheBuildBelowItDoesNotLoop) {
    // The pack claims build 6 in the manifest, but the program restarted into it still runs 5.
    paquetes_basicos();
    marcar_todos();
    publicar(6);
    const std::string nombre = fs::path(paquetes["codigo"].pck).filename().string();
    const std::string pack = (carpeta() / nombre).string();
    put(pack, paquetes["codigo"].bytes);
    put(carpeta() / "actual.json",
        "{\"build\": 6, \"pck\": \"user://actualizacion/" + nombre + "\", \"base_minima\": 0}");
    // The engine options say the program already runs from this very pack. That comparison, not
    // the build number, is what breaks the loop, since 6 is still above the 5 it reports.
    options({}, {"--headless", "--main-pack", pack});
    arrancar();
    ASSERT_TRUE(hasta_login());
    EXPECT_TRUE(lanzados.empty());
    EXPECT_TRUE(rangos(paquetes["codigo"].pck).empty()) << "not fetched again";
    // Two sources offer the same pack, the record on disk and the manifest, and each must be
    // stopped separately. Blocking only the first would still restart through the second.
    EXPECT_GE(log.warnings().size(), 2u) << "the stored pack and the manifest's are both skipped";
}

// A stand-in for the core services not built here yet: records the order in which they start.
class Servicio : public engine::Node {
public:
    Servicio(std::string nombre, std::vector<std::string>* orden)
        : engine::Node(nombre), _orden(orden) {}
    // The name is noted on entering the tree and not on construction, so the list shows the order
    // of starting even if the objects were made in another.
    void _ready() override { _orden->push_back(get_name()); }

private:
    // Not owned: the vector must still exist whenever one of these nodes becomes ready.
    std::vector<std::string>* _orden;
};

TEST_F(UpdateTest, APhoneMountsTheCodePackAndRestartsTheCoreServicesInOrder) {
    engine::OS::set_feature("mobile", true);
    paquetes_basicos();
    marcar_todos();
    // The second argument is the `base_minima` of the manifest. This phone accepts a pack that
    // asks for 3, and the next test shows the same phone refusing one that asks for 4.
    publicar(6, 3);
    std::vector<std::string> orden;
    // The real class is used for this service because the test reads the new build number from it.
    // It has no recording `_ready` of this file, so its factory notes the name instead.
    Actualizacion::registrar_servicio("GameConfig", [&orden] {
        orden.push_back("GameConfig");
        return std::make_unique<tolvane::GameConfig>();
    });
    for (const char* n : {"Protocol", "MsgPack", "GameClient", "Session"})
        Actualizacion::registrar_servicio(
            n, [n, &orden] { return std::make_unique<Servicio>(n, &orden); });

    tolvane::GameConfig* antes = nullptr;
    arrancar([&](Prueba&) { antes = tolvane::GameConfig::get(); });
    // Plain nodes stand as the running services to be replaced. They have to be in the tree before
    // the flow advances, since their places are what the new ones must take.
    for (const char* n : {"Protocol", "MsgPack", "GameClient", "Session"})
        tree->root()->add_child(std::make_unique<engine::Node>(n));
    ASSERT_TRUE(hasta_login());
    // The footer shows the version held in the mounted pack, so it proves that the configuration
    // was read again after mounting.
    EXPECT_EQ(pie, "v0.2.0 · build 6");
    EXPECT_EQ(orden, (std::vector<std::string>{"GameConfig", "Protocol", "MsgPack", "GameClient",
                                               "Session"}));
    EXPECT_NE(tolvane::GameConfig::get(), antes);
    EXPECT_EQ(tolvane::GameConfig::get()->version().get("build", 0).to_int(), 6);
    EXPECT_TRUE(lanzados.empty());
    // One of each, each in its old place, after the frees.
    std::vector<std::string> hijos;
    for (engine::Node* n : tree->root()->get_children()) hijos.push_back(n->get_name());
    const std::vector<std::string> esperados = {"GameConfig", "I18n",       "Protocol",
                                                "MsgPack",    "GameClient", "Session"};
    ASSERT_GE(hijos.size(), esperados.size());
    // `I18n` is not restarted and keeps second place. New services simply added at the end would
    // land after it and after the screens, so only the first six children are compared.
    EXPECT_EQ(std::vector<std::string>(hijos.begin(), hijos.begin() + 6), esperados);
}

TEST_F(UpdateTest, AnOldPhoneIsSentToInstallTheNewVersion) {
    engine::OS::set_feature("mobile", true);
    paquetes_basicos();
    marcar_todos();
    publicar(6, 4);
    // A stored pack with the same demand is not applied either.
    put(carpeta() / "codigo-00000000000000dd.pck", paquetes["codigo"].bytes);
    put(carpeta() / "actual.json",
        "{\"build\": 6, \"pck\": \"user://actualizacion/codigo-00000000000000dd.pck\", "
        "\"base_minima\": 4}");
    Prueba* p = arrancar();
    ASSERT_TRUE(hasta_fase(Fase::MOVIL_ANTIGUO));
    EXPECT_EQ(p->estado(),
              "Hay una versión nueva (0.6.0) que hay que instalar completa.\nDescárgala de nuevo "
              "para seguir jugando.");
    EXPECT_EQ(p->boton(), Actualizacion::Boton::DESCARGAR_VERSION);
    EXPECT_EQ(p->texto_boton(), "Descargar la versión nueva");
    // The condition never holds, so this lets five seconds pass to show that the state neither
    // times out into the login nor starts a retry.
    correr([] { return false; }, 5.0);
    EXPECT_FALSE(en_login());
    EXPECT_EQ(p->fase(), Fase::MOVIL_ANTIGUO);
    // Neither the stored pack nor the one in the manifest may be mounted: code made for a newer
    // base would run on one too old for it.
    EXPECT_TRUE(engine::Paths::sources().empty());

    // The page is the service's address with its last path part replaced by `descargar/`. A final
    // slash does not count as a part, so `/parches/v2` gives `/parches/descargar/`, and an address
    // with no path just gains `/descargar/`.
    struct Caso {
        const char* url;
        const char* pagina;
    } casos[] = {
        {"https://juego.example/actualizaciones/", "https://juego.example/descargar/"},
        {"http://127.0.0.1:27011/", "http://127.0.0.1:27011/descargar/"},
        {"https://juego.example/parches/v2", "https://juego.example/parches/descargar/"},
        {"http://127.0.0.1:27011", "http://127.0.0.1:27011/descargar/"},
    };
    for (const auto& c : casos) {
        // The address is read from the arguments at each call, so they can change under the same
        // running flow.
        engine::OS::set_args_for_test({"--", std::string("--actualizaciones=") + c.url});
        EXPECT_EQ(p->pagina_descarga(), c.pagina) << c.url;
    }
}

}  // namespace
}  // namespace update_test

namespace update_test {
namespace {

TEST_F(UpdateTest, ShownTextsAreTranslated) {
    // Copies the real English table into the test's resource folder, so a text changed in the code
    // but not in the table fails here.
    put_res("traducciones/en.json",
            leer(test_support::source_dir() / "assets" / "traducciones" / "en.json"));
    options({"--idioma=en"});
    // With the service failing and no group present, the flow passes through the search text and
    // stops at the missing-resources state, which covers a status, an error and a button in one
    // run.
    peer.set_mode(Mode::ERROR_500);
    Prueba* p = arrancar();
    ASSERT_TRUE(hasta_fase(Fase::FALTAN_RECURSOS));
    EXPECT_EQ(p->estado(),
              "Game resources are missing and could not be downloaded.\nCheck your internet "
              "connection and try again.");
    EXPECT_EQ(p->texto_boton(), "Retry");
    EXPECT_TRUE(mostrado("Checking for updates…"));
    // The footer is not translated.
    EXPECT_EQ(p->pie(), "v0.1.0 · build 5");
}

}  // namespace
}  // namespace update_test
