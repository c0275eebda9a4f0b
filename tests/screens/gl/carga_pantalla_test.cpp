// The loading screen in a real window, mid-preload: the dark fill, the band with its gold line,
// the texts and the bar part filled. Checked for what it shows, not pixel by pixel;
// TOLVANE_CAPTURAS names a folder to keep the picture in for a look.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "core/estilo.h"
#include "core/game_config.h"
#include "core/i18n.h"
#include "engine/gui/label.h"
#include "engine/gui/progress_bar.h"
#include "engine/io/paths.h"
#include "engine/io/translation.h"
#include "engine/platform/os.h"
#include "screens/carga.h"
#include "tests/support/gl_window_test.h"
#include "tests/support/image_checks.h"
#include "tests/support/test_env.h"

using namespace engine;
using tolvane::Carga;

namespace {

constexpr Vector2i SIZE{1024, 600};

// Ten creature models: four loaded, one half read, the rest waiting.
class FuenteAMedias : public Carga::Fuente {
public:
    std::vector<std::string> modelos_de_zona(const std::string&) override { return {}; }
    std::vector<std::string> listar(const std::string& carpeta) override {
        if (carpeta != "res://criaturas/") return {};
        std::vector<std::string> v;
        for (int i = 0; i < 10; ++i) v.push_back("m" + std::to_string(i) + ".glb");
        return v;
    }
    bool existe(const std::string&) override { return true; }
    bool en_cache(const std::string&) override { return false; }
    bool pedir(const std::string&) override { return true; }
    Estado estado(const std::string& ruta, float* p) override {
        const int i = ruta[std::string("res://criaturas/m").size()] - '0';
        *p = i == 4 ? 0.5f : 0.0f;
        return i < 4 ? Estado::LOADED : Estado::IN_PROGRESS;
    }
    Recurso tomar(const std::string&) override { return std::make_shared<Resource>(); }
};

class CargaPantallaTest : public test_support::GuiWindowTest {
protected:
    void SetUp() override {
        Paths::set_user_root(user.path());
        Paths::set_res_root(test_support::source_dir() / "assets");
        TranslationServer::clear();
        TranslationServer::set_locale("es");
        if (!open_gui_window("carga", SIZE)) return;
        OS::set_args_for_test({"--", "--idioma=es"});
        _tree->root()->add_child(std::make_unique<tolvane::GameConfig>());
        _tree->root()->add_child(std::make_unique<tolvane::I18n>());
        _tree->root()->add_child(std::make_unique<tolvane::Estilo>());
    }
    void TearDown() override {
        GuiWindowTest::TearDown();
        OS::set_args_for_test({});
    }

    test_support::TempDir user;
};

}  // namespace

TEST_F(CargaPantallaTest, MidPreloadShowsTheBandTextsAndAPartBar) {
    auto* carga = static_cast<Carga*>(_tree->root()->add_child(std::make_unique<Carga>()));
    carga->fijar_fuente(std::make_unique<FuenteAMedias>());
    (void)carga->mostrar("Bosque de Tolvane");
    (void)carga->precargar("bosque");
    const Image shot = draw_frame(2);
    if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
        Paths::set_user_root(dir);
        EXPECT_TRUE(shot.save_png("user://carga_a_medias.png"));
        Paths::set_user_root(user.path());
    }
    EXPECT_EQ(carga->pct()->get_text(), "32 %");  // 0.7 x 4.5 / 10
    EXPECT_EQ(carga->sub()->get_text(), "Cargando la zona… 4 / 10");

    const float banda = float(SIZE.y) - Carga::ALTO_BANDA;
    // Above the band, the near-black fill (no packaged backdrop picture in the source tree).
    EXPECT_GT(
        test_support::count_pixels(shot, Rect2({0, 0}, {float(SIZE.x), 100}), Carga::FONDO, 0.05f),
        SIZE.x * 95);
    // The gold line along the band's top edge.
    EXPECT_GT(test_support::count_pixels(shot, Rect2({0, banda}, {float(SIZE.x), 3}),
                                         tolvane::Estilo::ORO, 0.08f),
              SIZE.x * 3 * 9 / 10);
    // The title's letters stand out in the band's upper part.
    const Rect2 titulo = carga->titulo()->get_global_rect();
    EXPECT_GT(test_support::count_pixels(shot, titulo, tolvane::Estilo::ORO, 0.25f), 200);

    // The bar is filled over its first 31.5 %: its left end differs from its right end.
    const Rect2 barra = carga->barra()->get_global_rect();
    EXPECT_NEAR(barra.size.x, Carga::TAMANO_BARRA.x, 0.5f);
    const int y = int(barra.position.y + barra.size.y / 2);
    const Color lleno = shot.get_pixel(int(barra.position.x + barra.size.x * 0.15f), y);
    const Color vacio = shot.get_pixel(int(barra.position.x + barra.size.x * 0.8f), y);
    const Color borde = shot.get_pixel(int(barra.position.x + barra.size.x * 0.30f), y);
    EXPECT_GT(test_support::color_distance(lleno, vacio), 0.2f);
    EXPECT_LT(test_support::color_distance(lleno, borde), 0.05f);
}
