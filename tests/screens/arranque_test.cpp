// The boot screen against the development update service itself (tools/update): what the screen
// shows at each step, the notices, the missing-resources state and its button, and the switch to
// the login screen's scene.

#include "screens/arranque.h"

#include "core/estilo.h"
#include "engine/gui/button.h"
#include "engine/gui/label.h"
#include "engine/gui/progress_bar.h"
#include "engine/gui/theme.h"
#include "engine/io/file_access.h"
#include "engine/platform/windowed_gui.h"
#include "tests/core/actualizacion_test_kit.h"

namespace update_test {
namespace {

using tolvane::Arranque;

const std::string TXT_FALTAN =
    "Faltan recursos del juego y no se pudieron descargar.\nComprueba tu conexión a internet y "
    "vuelve a intentarlo.";

// Starts the screen through the scene registry and drives it frame by frame. What it shows reaches
// textos by two ways that meet in anotar(): the cambiado signal of the update flow and the label
// read after each frame in paso(). The hasta helpers call paso() until a condition holds, and the
// tests then compare the texts gathered on the way.
class ArranqueTest : public ServicioTest {
protected:
    void SetUp() override {
        ServicioTest::SetUp();
        // A skip in the base SetUp only leaves that function, so this one has to look for it and
        // stop too.
        if (IsSkipped()) return;
        engine::Theme::reset_default();
        // Every instance the registry builds (the first, and each "Reintentar") is set up alike.
        engine::SceneRegistry::register_scene(Arranque::ESCENA, [this] {
            auto a = std::make_unique<Arranque>(SIGUIENTE);
            // Short, so that a stalled service fails soon; the stalled case expects this figure in
            // its log line.
            a->actualizacion()->tiempo_limite = 2.0;
            // Replaces the launch of the program: the arguments are kept for the test to read and
            // no process is started.
            a->actualizacion()->lanzar = [this](const std::vector<std::string>& args) {
                lanzados.push_back(args);
                return 4242;
            };
            // Every text the flow shows, even one replaced before the next frame (a download
            // that ends within a frame under load).
            Actualizacion* act = a->actualizacion();
            act->cambiado.connect(act, [this, act] {
                if (!act->estado().empty())
                    anotar(act->estado());  // not the blank before it starts
            });
            ++construidas;
            return a;
        });
    }
    void TearDown() override {
        // The interface was built on the tree, so it goes before the base class cleans up.
        gui.reset();
        ServicioTest::TearDown();
        // The registered builder captures this fixture, so it must not stay in the registry after
        // the test.
        engine::SceneRegistry::unregister_scene(Arranque::ESCENA);
        engine::Theme::reset_default();
    }

    // An address where nothing listens.
    static std::string sin_servicio() {
        int port;
        {
            // Takes a port and gives it up at the end of the block, which leaves a number nobody
            // answers on.
            test_support::HttpTestPeer gone;
            port = gone.port();
        }
        return "http://127.0.0.1:" + std::to_string(port) + "/";
    }

    // The services the screen uses, the interface, and the screen itself as the program opens it.
    void mostrar() {
        // Also serves as a later start of the program in the same test: the old interface goes
        // first, then its tree, then both are built anew. Of the two text records only textos is
        // emptied; once a text is noted, the last entry of desde pairs with the last of textos
        // again.
        gui.reset();
        tree.reset();
        tree = std::make_unique<engine::SceneTree>();
        gui = std::make_unique<engine::WindowedGui>(*tree);
        gui->set_window_size({1280, 720});
        tree->root()->add_child(std::make_unique<tolvane::GameConfig>());
        tree->root()->add_child(std::make_unique<tolvane::I18n>());
        tree->root()->add_child(std::make_unique<tolvane::Estilo>());
        textos.clear();
        ASSERT_TRUE(tree->change_scene(Arranque::ESCENA));
        paso();
    }
    // Null once another scene, such as the login, is current; paso() and hasta_texto() rely on
    // that.
    Arranque* pantalla() const { return dynamic_cast<Arranque*>(tree->current_scene()); }

    // One frame, then what the screen shows is noted when it changed.
    void paso() {
        engine::Clock::advance(1.0 / 60.0);
        tree->frame(1.0 / 60.0);
        gui->update();
        // The engine clock has just moved by 1/60 s, but the service answers in real time; this
        // gives it some.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        Arranque* a = pantalla();
        if (!a) return;
        anotar(a->estado()->get_text());
        if (a->barra()->is_visible()) barras.push_back(a->barra()->get_value());
    }
    // Notes a text only when it differs from the last one, so the signal and the label reporting
    // the same text give one entry, while a text that comes back later is noted again: A, A, B, A
    // becomes A, B, A. desde gets the engine time of each entry.
    void anotar(const std::string& texto) {
        if (textos.empty() || textos.back() != texto) {
            textos.push_back(texto);
            desde.push_back(engine::Clock::seconds());
        }
    }
    bool hasta(const std::function<bool()>& hecho) {
        // A limit in real time, as the service works in real time too; without it a condition that
        // never comes true would hang the run. A condition already met costs no frame.
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!hecho()) {
            if (std::chrono::steady_clock::now() > fin) return false;
            paso();
        }
        return true;
    }
    bool hasta_login() {
        return hasta([this] { return tree->current_scene_name() == SIGUIENTE; });
    }
    bool hasta_texto(const std::string& t) {
        return hasta([this, t] { return pantalla() && pantalla()->estado()->get_text() == t; });
    }
    bool visto(const std::string& t) const {
        return std::find(textos.begin(), textos.end(), t) != textos.end();
    }
    // The shown texts, without the per-frame progress lines.
    std::vector<std::string> pasos() const {
        std::vector<std::string> out;
        // The space after the ellipsis matters: "Descargando… 0 / 0 MB" is dropped while
        // "Descargando los recursos del juego…" stays.
        for (const std::string& t : textos)
            if (!t.starts_with("Descargando… ") && !t.starts_with("Downloading… "))
                out.push_back(t);
        return out;
    }
    // Every text of the screen's labels.
    std::vector<std::string> etiquetas() const {
        std::vector<std::string> out;
        // A std::function because the lambda calls itself. It takes the parent first, then the
        // children in order, so the list follows the tree; visibility isn't looked at.
        std::function<void(engine::Node*)> bajar = [&](engine::Node* n) {
            if (auto* l = dynamic_cast<engine::Label*>(n)) out.push_back(l->get_text());
            for (engine::Node* h : n->get_children()) bajar(h);
        };
        bajar(pantalla());
        return out;
    }

    std::unique_ptr<engine::Gui> gui;
    std::vector<std::string> textos;
    std::vector<double> desde;
    int construidas = 0;
};

TEST_F(ArranqueTest, AFirstRunChecksDownloadsAndMountsTheGroupsThenOpensTheLogin) {
    fuente(5);
    ASSERT_TRUE(construir());
    ASSERT_TRUE(servir());
    mostrar();
    Arranque* a = pantalla();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(tree->current_scene_name(), Arranque::ESCENA);
    ASSERT_TRUE(hasta_login());

    // One check, then a download and a verification for each of the four groups: 1 + 4 * 2 = 9
    // texts.
    EXPECT_EQ(pasos(), (std::vector<std::string>{
                           "Buscando actualizaciones…", "Descargando los recursos del juego…",
                           "Comprobando…", "Descargando los recursos del juego…", "Comprobando…",
                           "Descargando los recursos del juego…", "Comprobando…",
                           "Descargando los recursos del juego…", "Comprobando…"}));
    EXPECT_TRUE(visto("Descargando… 0 / 0 MB"));
    // One bar over the four groups, from the start to the end.
    ASSERT_FALSE(barras.empty());
    EXPECT_TRUE(std::is_sorted(barras.begin(), barras.end()));
    EXPECT_DOUBLE_EQ(barras.back(), 100.0);
    EXPECT_TRUE(log.contains("[Arranque] build 5"));
    for (const char* g : Actualizacion::GRUPOS)
        EXPECT_EQ(engine::FileAccess::read_text(std::string("res://") + g + "/dato.txt"), g);

    // A second start finds every group current: nothing is downloaded.
    mostrar();
    ASSERT_TRUE(hasta_login());
    EXPECT_EQ(pasos(), (std::vector<std::string>{"Buscando actualizaciones…"}));
}

TEST_F(ArranqueTest, ShowsTheTitleTheColumnAndTheFooterWhereTheyBelong) {
    apuntar(sin_servicio());
    mostrar();
    Arranque* a = pantalla();
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->barra()->is_visible());
    EXPECT_FALSE(a->boton()->is_visible());
    ASSERT_TRUE(hasta_texto(TXT_FALTAN));
    EXPECT_EQ(a->pie()->get_text(), "v0.1.0 · build 5");
    EXPECT_FLOAT_EQ(a->pie()->get_modulate().a, 0.4f);
    const engine::Rect2 pie = a->pie()->get_global_rect();
    // The footer starts 200 to the left of the bottom right corner and 32 above it, at (1080,
    // 688).
    EXPECT_FLOAT_EQ(pie.position.x, 1280.0f - 200.0f);
    EXPECT_FLOAT_EQ(pie.position.y, 720.0f - 32.0f);
    EXPECT_GE(a->estado()->get_size().x, 460.0f);
    EXPECT_GE(a->boton()->get_size().x, 260.0f);
    EXPECT_GE(a->boton()->get_size().y, 52.0f);
    // Centred in the window.
    const engine::Rect2 b = a->boton()->get_global_rect();
    EXPECT_NEAR(b.position.x + b.size.x / 2, 640.0f, 1.0f);
    EXPECT_EQ(etiquetas(),
              (std::vector<std::string>{"TOLVANE WORLD", TXT_FALTAN, "v0.1.0 · build 5"}));
}

TEST_F(ArranqueTest, NoticesThenPlaysTheInstalledVersion) {
    fuente(6);
    struct Caso {
        const char* nombre;
        std::function<bool()> preparar;
        std::string aviso;  // "" : none, and the login comes at once
    } casos[] = {
        {"signed by another key",
         [this] {
             if (!construir("keys")) return false;  // the key the client trusts
             return construir("otras", false) && servir();
         },
         "La actualización no está firmada correctamente: se juega con esta versión."},
        {"manifest changed after signing",
         [this] {
             return construir() && servir({"--tamper", "manifest.json"});
         },
         "La actualización no está firmada correctamente: se juega con esta versión."},
        {"code pack cut short", [this] { return construir() && servir({"--short-body"}); },
         "La descarga falló: se juega con esta versión."},
        {"no service",
         [this] {
             apuntar(sin_servicio());
             return true;
         },
         ""},
    };
    // With its groups marked this way the game has what it needs, so a failed update costs at most
    // a notice and the login still opens.
    for (const char* g : Actualizacion::GRUPOS) marcar(g, "empaquetado");
    for (Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        servicio.stop();
        ASSERT_TRUE(c.preparar());
        log.clear();
        mostrar();
        ASSERT_TRUE(hasta_login());
        EXPECT_TRUE(lanzados.empty());
        if (c.aviso.empty()) {
            EXPECT_EQ(pasos(), (std::vector<std::string>{"Buscando actualizaciones…"}));
            continue;
        }
        ASSERT_TRUE(visto(c.aviso));
        // The notice is the last thing shown, and the check below asks for 1.5 s of it, or 90
        // frames; the 1e-6 absorbs the rounding of adding up 1/60.
        EXPECT_EQ(pasos().back(), c.aviso);
        EXPECT_TRUE(log.contains("[Arranque] " + c.aviso));
        // Long enough to be read before the login screen replaces it.
        EXPECT_GE(engine::Clock::seconds() - desde.back(), 1.5 - 1e-6);
    }
}

TEST_F(ArranqueTest, TheLogSaysWhyTheServiceWasNotUsedAndWhyTheBootStopped) {
    fuente(6);
    struct Caso {
        const char* nombre;
        std::function<bool()> preparar;
        std::string linea;
    } casos[] = {
        {"stalled", [this] { return construir() && servir({"--stall"}); },
         "[Arranque] manifest.json no llegó entero en 2 s; no se usa."},
        {"no service",
         [this] {
             apuntar(sin_servicio());
             return true;
         },
         "[Arranque] No se pudo conectar con el servicio de actualizaciones para pedir "
         "manifest.json."},
    };
    for (Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        servicio.stop();
        ASSERT_TRUE(c.preparar());
        log.clear();
        mostrar();
        // A build that carries no group, on a first start.
        ASSERT_TRUE(hasta_texto(TXT_FALTAN));
        EXPECT_EQ(log.count(c.linea), 1u);
        EXPECT_TRUE(log.contains(
            "[Arranque] Faltan recursos del juego: el grupo criaturas no tiene un paquete "
            "descargado."));
    }
}

TEST_F(ArranqueTest, MissingResourcesWaitForReintentarWhichStartsOver) {
    // A build that carries no group, a first start, and no service.
    apuntar(sin_servicio());
    mostrar();
    ASSERT_TRUE(hasta_texto(TXT_FALTAN));
    Arranque* a = pantalla();
    EXPECT_TRUE(a->boton()->is_visible());
    EXPECT_EQ(a->boton()->get_text(), "Reintentar");
    EXPECT_FALSE(a->barra()->is_visible());
    // Two seconds of frames with no input: nothing moves on by itself.
    for (int i = 0; i < 120; ++i) paso();
    EXPECT_EQ(tree->current_scene_name(), Arranque::ESCENA) << "it waits for the user";

    // The service comes back, but cuts every pack short: the notice, then the same state.
    fuente(5);
    ASSERT_TRUE(construir());
    ASSERT_TRUE(servir({"--short-body"}));
    const engine::Rect2 r = a->boton()->get_global_rect();
    engine::InputEventMouseButton e;
    e.position = r.position + r.size * 0.5f;
    e.button = engine::MouseButton::LEFT;
    e.pressed = true;
    // The pointer is moved onto the button before the press, and the same event object then serves
    // as the release, which completes the click.
    engine::InputEventMouseMotion m;
    m.position = e.position;
    tree->deliver_input(m);
    tree->deliver_input(e);
    e.pressed = false;
    e.handled = false;  // a delivered event comes back marked
    tree->deliver_input(e);
    // Drops what the first screen showed, so visto() below speaks for the new one.
    textos.clear();
    // One build came from mostrar() and the second comes from the button. a points at the first
    // screen and is of no use from here on, which is why pantalla() is asked again below.
    ASSERT_TRUE(hasta([this] { return construidas == 2 && pantalla() != nullptr; }));
    ASSERT_TRUE(hasta_texto(TXT_FALTAN));
    // The notice is logged; the missing-resources state replaces it in the same frame.
    EXPECT_TRUE(log.contains("[Arranque] La descarga se cortó."));
    EXPECT_TRUE(visto("Descargando los recursos del juego…"));

    // And then whole: "Reintentar" downloads everything and goes on.
    ASSERT_TRUE(servir());
    // Emits the signal directly; the way from the mouse to the button was covered by the click
    // above.
    pantalla()->boton()->pressed.emit();
    textos.clear();
    ASSERT_TRUE(hasta_login());
    EXPECT_EQ(construidas, 3);
    EXPECT_EQ(engine::FileAccess::read_text("res://mundo/dato.txt"), "mundo");
}

TEST_F(ArranqueTest, ANewerCodePackIsFetchedThenTheProgramStartsAgainIntoIt) {
    // The run is in English because of --idioma=en below, so its translation file has to be among
    // the resources.
    put_res("traducciones/en.json",
            leer(test_support::source_dir() / "assets" / "traducciones" / "en.json"));
    fuente(6);
    ASSERT_TRUE(construir());
    ASSERT_TRUE(servir());
    apuntar(url, {"--idioma=en"});
    mostrar();
    // This flow ends in a request to quit, not in the login, so hasta_login() would only time out.
    ASSERT_TRUE(hasta([this] { return tree->quit_requested(); }));
    EXPECT_EQ(pasos(),
              (std::vector<std::string>{"Checking for updates…", "Downloading version 0.6.0…",
                                        "Verifying…", "Applying the update…"}));
    ASSERT_EQ(lanzados.size(), 1u);
    const std::vector<std::string>& args = lanzados[0];
    // Keeps the reads of args[1], args[2] and the last three entries within the list.
    ASSERT_GE(args.size(), 5u);
    EXPECT_EQ(args[1], "--main-pack");
    EXPECT_EQ(fs::path(args[2]).parent_path(), carpeta());
    // The user's own options follow, in their order, after the separator.
    EXPECT_EQ(std::vector<std::string>(args.end() - 3, args.end()),
              (std::vector<std::string>{"--", "--actualizaciones=" + url, "--idioma=en"}));
}

TEST_F(ArranqueTest, AnOldPhoneIsToldToInstallTheNewVersion) {
    engine::OS::set_feature("mobile", true);
    fuente(6);
    ASSERT_TRUE(construir("keys", true, {"--base-minima", "4"}));
    ASSERT_TRUE(servir());
    mostrar();
    const std::string aviso =
        "Hay una versión nueva (0.6.0) que hay que instalar completa.\nDescárgala de nuevo para "
        "seguir jugando.";
    ASSERT_TRUE(hasta_texto(aviso));
    // Two seconds, longer than the 1.5 s a notice is kept up before the login, so a screen about
    // to move on would have done so.
    for (int i = 0; i < 120; ++i) paso();
    EXPECT_EQ(tree->current_scene_name(), Arranque::ESCENA) << "no way on to the login";
    EXPECT_TRUE(pantalla()->boton()->is_visible());
    EXPECT_EQ(pantalla()->boton()->get_text(), "Descargar la versión nueva");
    EXPECT_EQ(pantalla()->actualizacion()->pagina_descarga(), url + "descargar/");
}

}  // namespace
}  // namespace update_test
