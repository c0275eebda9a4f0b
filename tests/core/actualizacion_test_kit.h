#pragma once
// Fixture for the update flow: a scene tree with GameConfig and I18n, res:// and user:// in a
// temporary folder, a test signing key in place of the built-in one, and an HTTP peer serving
// a signed update built from small packs.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/actualizacion.h"
#include "core/firma_publica.h"
#include "core/game_config.h"
#include "core/i18n.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/crypto/crypto.h"
#include "engine/io/file_access.h"
#include "engine/io/json.h"
#include "engine/io/paths.h"
#include "engine/io/translation.h"
#include "engine/platform/display.h"
#include "engine/platform/engine.h"
#include "engine/platform/os.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/http_test_peer.h"
#include "tests/support/test_env.h"
#include "tests/support/update_service.h"
#include "tests/support/update_test_kit.h"

namespace update_test {

namespace fs = std::filesystem;
using tolvane::Actualizacion;
using Fase = Actualizacion::Fase;

// Opens the flow's steps to the tests.
class Prueba : public Actualizacion {
public:
    using Actualizacion::_cargado;
    using Actualizacion::_limpiar;
    using Actualizacion::_ruta_guardada;
    using Actualizacion::_validos;
    bool ocupado() const { return _http && _http->is_busy(); }
};

inline const test_support::TestKey& clave() {
    static test_support::TestKey k(2048);
    return k;
}

struct Paquete {
    std::string grupo;
    std::string bytes;  // the zip archive
    std::string sha;
    std::string pck;  // "windows/<grupo>-<16 hex>.pck"
    std::string id;
};

class UpdateTest : public ::testing::Test {
protected:
    // The scene the flow is told to open when done: the login screen's in the program, a bare
    // node here.
    static constexpr const char* SIGUIENTE = "scenes/ui/Login";

    void SetUp() override {
        engine::Clock::use_manual();
        engine::Paths::set_user_root(dir.path() / "user");
        engine::Paths::set_res_root(dir.path() / "res");
        engine::Paths::unmount_all();
        engine::Display::set(std::make_unique<engine::HeadlessDisplay>());
        engine::OS::reset_features();
        engine::Engine::reset();
        engine::TranslationServer::clear();
        engine::TranslationServer::set_locale("es");
        tolvane::FirmaPublica::usar_en_pruebas(clave().public_pem());
        engine::SceneRegistry::register_scene(
            SIGUIENTE, [] { return std::make_unique<engine::Node>("Login"); });
        put_res("version.json", "{\"version\": \"0.1.0\", \"build\": 5, \"base\": 3}");
        options({});
    }
    void TearDown() override {
        tree.reset();
        tolvane::FirmaPublica::usar_en_pruebas("");
        engine::FileAccess::set_free_space_for_test(std::nullopt);
        engine::SceneRegistry::unregister_scene(SIGUIENTE);
        engine::Paths::unmount_all();
        Actualizacion::olvidar_servicios();
        engine::OS::set_args_for_test({});
        engine::OS::reset_features();
    }

    // The client's own options; the update address is the peer's.
    void options(std::vector<std::string> own,
                 std::vector<std::string> engine_args = {"--headless"}) {
        std::vector<std::string> all = engine_args;
        all.push_back("--");
        all.push_back("--actualizaciones=" + peer.url());
        all.insert(all.end(), own.begin(), own.end());
        engine::OS::set_args_for_test(all);
    }

    static void put(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // Sources for the development update service (tools/update): a code pack at this build and
    // one file "<grupo>/dato.txt" per group, under dir/src.
    void fuente(int build) {
        const fs::path src = dir.path() / "src";
        put(src / "codigo" / "version.json", "{\"version\": \"0." + std::to_string(build) +
                                                 ".0\", \"build\": " + std::to_string(build) +
                                                 ", \"base\": 3}");
        for (const char* g : Actualizacion::GRUPOS) put(src / g / g / "dato.txt", g);
    }
    void put_res(const std::string& rel, const std::string& text) {
        put(dir.path() / "res" / rel, text);
    }
    fs::path carpeta() const { return dir.path() / "user" / "actualizacion"; }
    void marcar(const std::string& grupo, const std::string& id) {
        put_res("paquetes/" + grupo + ".json", "{\"id\": \"" + id + "\"}");
    }
    void marcar_todos() {
        for (const char* g : Actualizacion::GRUPOS) marcar(g, paquetes[g].id);
    }

    // A pack holding the given files; extra_size bytes of noise make it as large as a test needs.
    Paquete hacer_paquete(const std::string& grupo,
                          std::vector<std::pair<std::string, std::string>> files,
                          size_t relleno = 0, const std::string& plataforma = "windows") {
        if (relleno > 0) {
            std::string ruido(relleno, '\0');
            uint32_t x = 2463534242u;
            for (char& c : ruido) {
                x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                c = char(x);
            }
            files.push_back({"relleno.bin", ruido});
        }
        const fs::path tmp = dir.path() / "zips" / (grupo + ".zip");
        EXPECT_TRUE(test_support::make_zip(tmp, files));
        std::ifstream in(tmp, std::ios::binary);
        Paquete p;
        p.grupo = grupo;
        p.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        p.sha = engine::Crypto::hex_encode(engine::Crypto::sha256(p.bytes));
        p.id = p.sha.substr(0, 16);
        p.pck = plataforma + "/" + grupo + "-" + p.id + ".pck";
        return p;
    }

    // Every group and the code pack, each with one file "<grupo>/dato.txt".
    void paquetes_basicos() {
        paquetes[Actualizacion::CODIGO] = hacer_paquete(
            "codigo", {{"version.json", "{\"version\": \"0.2.0\", \"build\": 6, \"base\": 3}"}});
        for (const char* g : Actualizacion::GRUPOS)
            paquetes[g] = hacer_paquete(g, {{std::string(g) + "/dato.txt", g}});
    }

    engine::Dictionary entrada(const Paquete& p) const {
        return engine::Dictionary{
            {"pck", p.pck}, {"sha256", p.sha}, {"tamano", int64_t(p.bytes.size())}, {"id", p.id}};
    }

    // The manifest for these packs, served with a good signature; returns its text.
    std::string publicar(int64_t build = 5, int64_t base_minima = 0,
                         std::function<void(engine::Dictionary&)> retocar = {}) {
        engine::Dictionary lista;
        for (const char* g : {"codigo", "criaturas", "equipo", "personajes", "mundo"})
            if (paquetes.count(g)) lista[g] = entrada(paquetes[g]);
        engine::Dictionary m{
            {"build", build},
            {"version", "0." + std::to_string(build) + ".0"},
            {"base_minima", base_minima},
            {"plataformas",
             engine::Dictionary{{"windows", engine::Dictionary{{"paquetes", lista}}},
                                {"android", engine::Dictionary{{"paquetes", lista}}}}}};
        if (retocar) retocar(m);
        const std::string texto = engine::JSON::stringify(m, "  ");
        servir_manifiesto(texto, clave().sign_base64(texto) + "\n");
        for (auto& [g, p] : paquetes) peer.serve(p.pck, p.bytes);
        return texto;
    }
    void servir_manifiesto(const std::string& texto, const std::string& firma) {
        peer.serve("manifest.json", texto);
        peer.serve("manifest.json.sig", firma);
    }

    // Builds the tree with its services and the boot flow under a stand-in boot scene.
    Prueba* arrancar(std::function<void(Prueba&)> antes = {}) {
        tree.reset();  // one tree at a time
        tree = std::make_unique<engine::SceneTree>();
        tree->root()->add_child(std::make_unique<tolvane::GameConfig>());
        tree->root()->add_child(std::make_unique<tolvane::I18n>());
        auto pantalla = std::make_unique<engine::Node>("Arranque");
        auto act = std::make_unique<Prueba>();
        act->tiempo_limite = 2.0;
        act->siguiente = SIGUIENTE;
        act->lanzar = [this](const std::vector<std::string>& args) {
            lanzados.push_back(args);
            return lanza_ok ? 4242 : -1;
        };
        vistas.clear();
        act->cambiado.connect(nullptr, [this, a = act.get()] {
            if (vistas.empty() || vistas.back().estado != a->estado() ||
                vistas.back().fase != a->fase())
                vistas.push_back({a->fase(), a->estado()});
            if (a->barra_visible()) barras.push_back(a->barra());
            pie = a->pie();
        });
        if (antes) antes(*act);
        Prueba* p = act.get();
        flujo = p;
        pantalla->add_child(std::move(act));
        tree->change_scene_to(std::move(pantalla));
        return p;
    }

    // Steps frames until done() or the flow's own end; manual time stands still while a request
    // is on the wire, so waits are measured exactly.
    bool correr(std::function<bool()> done, double max_seconds = 200.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const double start = engine::Clock::seconds();
        while (!done()) {
            if (std::chrono::steady_clock::now() > end ||
                engine::Clock::seconds() - start > max_seconds)
                return false;
            Prueba* p = flujo.get();
            const bool ocupado = p && p->ocupado();
            const double dt = ocupado ? 0.0 : 1.0 / 60.0;
            if (ocupado) std::this_thread::sleep_for(std::chrono::microseconds(300));
            engine::Clock::advance(dt);
            tree->frame(dt);
        }
        return true;
    }
    bool en_login() const { return tree && tree->current_scene_name() == SIGUIENTE; }
    bool hasta_login() {
        return correr([this] { return en_login(); });
    }
    bool hasta_fase(Fase f) {
        return correr([this, f] { return flujo.get() && flujo->fase() == f; });
    }
    bool mostrado(const std::string& texto) const {
        for (const auto& v : vistas)
            if (v.estado == texto) return true;
        return false;
    }
    std::vector<std::string> rangos(const std::string& path) const {
        std::vector<std::string> out;
        for (const auto& r : peer.requests())
            if (r.path == path) out.push_back(r.range);
        return out;
    }
    static std::string leer(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    struct Vista {
        Fase fase;
        std::string estado;
    };

    test_support::TempDir dir;
    test_support::HttpTestPeer peer;
    std::map<std::string, Paquete> paquetes;
    std::unique_ptr<engine::SceneTree> tree;
    engine::Weak<Prueba> flujo;
    std::vector<Vista> vistas;
    std::vector<double> barras;
    std::string pie;
    std::vector<std::vector<std::string>> lanzados;
    bool lanza_ok = true;
    engine::LogCapture log;
};

// The same, against the development update service (tools/update) instead of the peer.
class ServicioTest : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        if (!servicio.available()) GTEST_SKIP() << "no node";
    }

    // Packs and a signed manifest from dir/src (fuente); the client trusts the key in `claves`
    // unless told otherwise.
    bool construir(const std::string& claves = "keys", bool confiar = true,
                   std::vector<std::string> extra = {}) {
        const bool ok =
            servicio.build(dir.path() / "src", dir.path() / "www", dir.path() / claves, extra);
        if (!ok)
            for (const std::string& line : servicio.log()) ADD_FAILURE() << "update.js: " << line;
        if (confiar)
            tolvane::FirmaPublica::usar_en_pruebas(leer(dir.path() / claves / "public.pem"));
        return ok;
    }
    // Serves the update on a free port and points the client's options at it.
    bool servir(std::vector<std::string> extra = {}) {
        if (!servicio.serve(dir.path() / "www", extra)) return false;
        url = servicio.url();
        apuntar(url);
        return true;
    }
    void apuntar(const std::string& direccion, std::vector<std::string> propias = {}) {
        std::vector<std::string> args = {"--headless", "--", "--actualizaciones=" + direccion};
        args.insert(args.end(), propias.begin(), propias.end());
        engine::OS::set_args_for_test(args);
    }

    test_support::UpdateService servicio;
    std::string url;
};

}  // namespace update_test
