// vista_vitrina: the turntable preview over a patterned panel, with buttons that change the
// class, the gender and the rarity of the equipment shown. Drag across it to turn the
// character.
//
//   vista_vitrina [engine arguments] -- [--shot=archivo.png [--shot-delay=segundos]]
//
// With --shot the frame --shot-delay seconds in (3 unless given) is saved as PNG (a user://,
// res:// or relative path) and the program ends; the clock then steps 1/30 s per frame unless
// --fixed-fps says otherwise, so a picture shows the same moment on any machine.

#include <memory>
#include <string>

#include "engine/gui/box_container.h"
#include "engine/gui/button.h"
#include "engine/gui/texture_rect.h"
#include "engine/io/image.h"
#include "engine/platform/os.h"
#include "engine/platform/windowed_gui.h"
#include "engine/scene/scene_tree.h"
#include "world/actors/vitrina.h"
#include "world/scenery/dev/vista.h"

namespace {

constexpr const char* CLASES[] = {"guardian", "tirador", "arcanista", "clerigo"};
// Each class's weapon, so the dressing shows.
constexpr const char* ARMAS[] = {"espada", "arco", "baston", "cetro"};

class VistaVitrina : public engine::Node {
public:
    explicit VistaVitrina(const tolvane::vista::Foto& foto) : Node("VistaVitrina"), _foto(foto) {}

protected:
    void _ready() override {
        _gui = std::make_unique<engine::WindowedGui>(*get_tree());
        // A checked panel, so what shows through the preview is plain to see.
        engine::Image img = engine::Image::create(64, 64, engine::Image::FORMAT_RGBA8);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                img.set_pixel(x, y,
                              ((x / 32 + y / 32) % 2) ? engine::Color(0.32f, 0.27f, 0.22f)
                                                      : engine::Color(0.22f, 0.25f, 0.3f));
        auto tex = engine::Texture::create(std::move(img));
        tex->repeat = true;
        tex->filter_linear = false;
        auto* panel = add_child<engine::TextureRect>();
        panel->set_texture(tex);
        panel->set_stretch_mode(engine::TextureRect::STRETCH_TILE);
        panel->set_size({1280, 720});

        _vitrina = add_child<tolvane::Vitrina>();
        _vitrina->set_position({390, 40});
        _vitrina->set_size({500, 560});

        auto* fila = add_child<engine::HBoxContainer>();
        fila->set_position({390, 620});
        auto boton = [&](const char* texto, auto al_pulsar) {
            auto* b = fila->add_child<engine::Button>(std::string(texto));
            b->pressed.connect(this, al_pulsar);
        };
        boton("Clase", [this] {
            _clase = (_clase + 1) % 4;
            _mostrar();
        });
        boton("Genero", [this] {
            _genero = 1 - _genero;
            _mostrar();
        });
        boton("Rareza", [this] {
            _rareza = (_rareza + 1) % 5;
            _mostrar();
        });
        _mostrar();
    }

    void _process(double delta) override {
        _t += delta;
        _foto.tocar(*this, _t, "VistaVitrina");
    }

private:
    void _mostrar() {
        engine::Array arma;
        arma.push_back(std::string(ARMAS[_clase]));
        arma.push_back(int64_t(_rareza));
        engine::Dictionary equip;
        equip["arma"] = arma;
        _vitrina->mostrar(CLASES[_clase], equip, _genero);
    }

    tolvane::vista::Foto _foto;
    std::unique_ptr<engine::WindowedGui> _gui;
    tolvane::Vitrina* _vitrina = nullptr;
    int _clase = 0, _genero = 0, _rareza = 2;
    double _t = 0.0;
};

}  // namespace

int main(int argc, char** argv) {
    engine::EngineArgs args = tolvane::vista::iniciar(argc, argv);
    const tolvane::vista::Foto foto = tolvane::vista::Foto::leer(3.0f, "VistaVitrina");
    if (!foto.archivo.empty() && args.fixed_fps <= 0) args.fixed_fps = 30;
    return tolvane::vista::ejecutar(args, "Vitrina", "VistaVitrina",
                                    [&] { return std::make_unique<VistaVitrina>(foto); });
}
