// vista_cuerpos: a row of bodies on a zone's ground going through their states, to look at the
// assembled bodies before the world scene exists.
//
//   vista_cuerpos [engine arguments] -- [zona] [--momento=segundos --captura=archivo.png]
//
// The zone defaults to "ciudad". In front: every class in both builds, dressed with its weapon
// (the rarity steps 0, 2, 4 on each round), the first three behind a wall that shows their
// silhouette. Behind: an NPC at work with its tool, a townsperson with a sword, each generated
// creature and a key without a model (its capsule). Every 2 s all of them move on to the next
// state: reposo, andar, atacar, morir, revivir, gesto; each attack also flashes the body. With
// --captura the frame `--momento` seconds in (3 unless given) is saved as PNG (a user://, res://
// or relative path) and the program ends; the clock then steps 1/30 s per frame unless
// --fixed-fps says otherwise, so a capture shows the same moment on any machine.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/3d/label_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "engine/io/paths.h"
#include "engine/platform/engine_args.h"
#include "engine/platform/main_loop.h"
#include "engine/platform/os.h"
#include "engine/platform/sdl_display.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "world/actors/cuerpo.h"
#include "world/scenery/dev/vista.h"
#include "world/scenery/terreno.h"
#include "world/scenery/vista_suelo.h"

namespace {

using tolvane::Cuerpo;

struct Opciones {
    std::string zona = "ciudad";
    std::string captura;
    float momento = 3.0f;
};

constexpr double FASE = 2.0;
constexpr const char* FASES[] = {"reposo", "andar", "atacar", "morir", "revivir", "gesto"};
constexpr int RAREZAS[] = {0, 2, 4};
constexpr float PI = 3.14159265f;

struct Jugador {
    const char* clase;
    const char* arma;
};
constexpr Jugador JUGADORES[] = {
    {"guardian", "espada"},
    {"tirador", "arco"},
    {"arcanista", "baston"},
    {"clerigo", "cetro"},
};

engine::Dictionary equipo(const char* arma, int rareza) {
    engine::Dictionary d;
    engine::Array par;
    par.push_back(std::string(arma));
    par.push_back(int64_t(rareza));
    d["arma"] = par;
    return d;
}

class VistaCuerpos : public tolvane::VistaSuelo {
public:
    explicit VistaCuerpos(const Opciones& o)
        : VistaSuelo(o.zona), _captura(o.captura), _momento(o.momento) {}

protected:
    void _ready() override {
        const float cx = terreno()->plano() ? 0.0f : terreno()->ox() + terreno()->size().x * 0.5f;
        const float cz = terreno()->plano() ? 0.0f : terreno()->oz() + terreno()->size().y * 0.5f;
        _centro = {cx, 0.0f, cz};
        // Bodies are added to the tree before they are prepared, as their owners do.
        int i = 0;
        for (const Jugador& j : JUGADORES)
            for (int genero : {0, 1}) {
                const float x = -7.0f + 2.0f * float(i++);
                Cuerpo* c = poner({x, 0.0f, 0.0f}, std::string(j.clase) + (genero ? " m" : " h"));
                c->preparar_jugador(j.clase, genero);
                c->vestir(equipo(j.arma, RAREZAS[0]));
                // The wall in front of the first three shows it through.
                c->silueta(engine::Color(0.35f, 0.75f, 1.0f, 0.6f));
                _jugadores.push_back({c, j.arma});
            }
        struct Otro {
            const char* nombre;
            std::function<void(Cuerpo&)> preparar;
        };
        const Otro otros[] = {
            {"herrero",
             [](Cuerpo& c) {
                 c.preparar_npc("kp_caballero", "golpe_abajo", "martillo_herrero.glb");
             }},
            {"vecino", [](Cuerpo& c) { c.preparar_vecino("kp_explorador", true); }},
            {"lobo", [](Cuerpo& c) { c.preparar_monstruo("lobo"); }},
            {"esqueleto", [](Cuerpo& c) { c.preparar_monstruo("esqueleto"); }},
            {"goblin", [](Cuerpo& c) { c.preparar_monstruo("goblin"); }},
            {"pilar_forja", [](Cuerpo& c) { c.preparar_monstruo("pilar_forja", 0.5); }},
            {"dron", [](Cuerpo& c) { c.preparar_monstruo("dron"); }},
            {"grifo (cápsula)", [](Cuerpo& c) { c.preparar_monstruo("grifo"); }},
        };
        i = 0;
        for (const Otro& o : otros) {
            // Right of the wall's shadow and between the front row's bodies, so both rows show.
            Cuerpo* c = poner({-1.6f + 1.6f * float(i++), 0.0f, -3.0f}, o.nombre);
            o.preparar(*c);
            _otros.push_back(c);
        }
        auto mat = engine::StandardMaterial3D::create();
        mat->albedo_color = engine::Color(0.45f, 0.4f, 0.36f);
        auto* pared = add_child<engine::MeshInstance3D>("Pared");
        pared->set_mesh(engine::PrimitiveMeshes::mesh(
            engine::PrimitiveMeshes::box({5.5f, 1.6f, 0.3f}), mat, "pared"));
        pared->set_position(en_suelo({-3.75f, 0.0f, 4.0f}) + engine::Vector3(0.0f, 0.8f, 0.0f));
        camara()->set_position(en_suelo({0.0f, 0.0f, 12.0f}) + engine::Vector3(0.0f, 2.2f, 0.0f));
        camara()->look_at(en_suelo({0.0f, 0.0f, -1.5f}) + engine::Vector3(0.0f, 1.0f, 0.0f));
    }

    void _process(double delta) override {
        _t += delta;
        const int fase = int(std::floor(_t / FASE));
        if (fase != _fase) {
            _fase = fase;
            pasar_a(FASES[fase % std::size(FASES)], fase / int(std::size(FASES)));
        }
        if (_captura.empty() || _pedida || _t < _momento) return;
        _pedida = true;
        tolvane::vista::capturar(*this, _captura, "VistaCuerpos");
    }

private:
    engine::Vector3 en_suelo(engine::Vector3 p) const {
        p += _centro;
        p.y = float(terreno()->altura(p.x, p.z));
        return p;
    }

    // The back row's names stand higher, clear of the front row's.
    Cuerpo* poner(engine::Vector3 donde, const std::string& nombre) {
        Cuerpo* c = add_child<Cuerpo>(nombre);
        c->set_position(en_suelo(donde));
        c->set_rotation(glm::angleAxis(PI, engine::Vector3(0.0f, 1.0f, 0.0f)));
        auto* l = add_child<engine::Label3D>("Nombre");
        l->text = nombre;
        l->font_size = 48;
        l->set_position(en_suelo(donde) +
                        engine::Vector3(0.0f, donde.z < 0.0f ? 2.9f : 2.2f, 0.0f));
        return c;
    }

    void pasar_a(std::string_view fase, int ronda) {
        std::vector<Cuerpo*> todos = _otros;
        for (const auto& [c, arma] : _jugadores) todos.push_back(c);
        for (Cuerpo* c : todos) {
            if (fase == "andar") {
                c->estado("andar", 1.6);
            } else if (fase == "atacar") {
                c->estado("reposo");
                c->atacar();
                c->destello();
            } else if (fase == "revivir") {
                c->estado("revivir");
                // Owners set the heading; here every body faces the camera.
                c->set_rotation(glm::angleAxis(PI, engine::Vector3(0.0f, 1.0f, 0.0f)));
            } else if (fase == "gesto") {
                c->gesto("saludar");
            } else {
                c->estado(fase);
            }
        }
        if (fase == "reposo" && ronda > 0)
            for (const auto& [c, arma] : _jugadores)
                c->vestir(equipo(arma, RAREZAS[ronda % std::size(RAREZAS)]));
    }

    std::string _captura;
    float _momento = 3.0f;
    bool _pedida = false;
    double _t = 0.0;
    int _fase = -1;
    engine::Vector3 _centro{0.0f};
    std::vector<std::pair<Cuerpo*, const char*>> _jugadores;
    std::vector<Cuerpo*> _otros;
};

Opciones leer_opciones() {
    Opciones o;
    for (const std::string& a : engine::OS::user_args()) {
        if (a.rfind("--captura=", 0) == 0) {
            o.captura = a.substr(10);
        } else if (a.rfind("--momento=", 0) == 0) {
            if (auto v = tolvane::vista::numero(a, 10, 0.0, 1e6, "VistaCuerpos", "Momento",
                                                "se usa 3 s"))
                o.momento = float(*v);
        } else if (!a.empty() && a[0] != '-') {
            o.zona = a;
        } else {
            engine::log_warning("[VistaCuerpos] Opción desconocida: " + engine::escape_controls(a) +
                                "; se ignora.");
        }
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    engine::EngineArgs args = tolvane::vista::iniciar(argc, argv);
    const Opciones o = leer_opciones();
    if (!o.captura.empty() && args.fixed_fps <= 0) args.fixed_fps = 30;
    return tolvane::vista::ejecutar(args, "Cuerpos: " + o.zona, "VistaCuerpos",
                                    [&] { return std::make_unique<VistaCuerpos>(o); });
}
