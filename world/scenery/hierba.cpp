/*
 * Keeps a moving disc of grass planted around a followed node. preparar turns the map dictionary
 * into limits, colours, bands and a path mask, and builds the one mesh and material that the
 * chunks share; until it has run, _process does nothing. After that _process counts down and calls
 * _refrescar, which compares the planted chunks with those now in reach, asks _crear for the
 * missing ones and frees the rest. _crear scatters points from a seeded generator and filters them
 * through the terrain and the placement tests.
 */
#include "world/scenery/hierba.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/log.h"
#include "engine/crypto/crypto.h"
#include "world/scenery/material_suelo.h"
#include "world/scenery/terreno.h"
#include "world/scenery/velo.h"

namespace tolvane {

using engine::Color;
using engine::Dictionary;
using engine::Variant;

namespace {

constexpr double DOS_PI = 6.283185307179586;

// splitmix64: small, fast and the same on every platform, which is all a chunk needs.
class Azar {
public:
    explicit Azar(uint64_t semilla) : _s(semilla) {}
    uint64_t siguiente() {
        uint64_t z = (_s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double u() { return double(siguiente() >> 11) * 0x1.0p-53; }
    double entre(double a, double b) { return a + (b - a) * u(); }

private:
    uint64_t _s;
};

uint64_t semilla_de(int i, int k) {
    // The casts to uint32_t stop a negative k from spreading its sign bits over i: chunk (-1, 0)
    // packs to 0xFFFFFFFF00000000 and (0, -1) to 0x00000000FFFFFFFF, so no two chunks share a
    // packed value.
    Azar a((uint64_t(uint32_t(i)) << 32) | uint64_t(uint32_t(k)));
    return a.siguiente();
}

// A finite number of the map, or nothing (with a warning when it is there but is not one).
bool numero(const Dictionary& mapa, const char* clave, double& fuera) {
    if (!mapa.has(clave)) return false;
    const Variant v = mapa.get(clave, Variant());
    const double d = v.to_float();
    if (!(v.is_number() && std::isfinite(d))) {
        engine::log_warning(std::string("[Hierba] La clave ") + clave +
                            " del mapa no es un número; se ignora.");
        return false;
    }
    // Written on success alone, so a missing or bad key leaves the caller's default; _roca relies
    // on this to stay infinite.
    fuera = d;
    return true;
}

}  // namespace

// The vertex alpha is the blade's height weight: 0 at the root, which stays put and takes
// base_col, and up to 1 at the tip, bent by its square. With radio at 38 a tuft is full size up to
// 28 m from the player and gone at 36 m.
const char* const Hierba::CODIGO = R"GLSL(
uniform vec3 velo_jugador;
uniform float radio;
uniform vec3 base_col;
varying float peso;
varying vec3 tinte;

void vertex() {
    vec3 raiz = MODEL_MATRIX[3].xyz;
    float d = length(raiz.xz - velo_jugador.xz);
    // Full size well inside the range, gone before its edge, where chunks come and go: the
    // whole tuft shrinks, so no flattened blade lies on the ground as a speck.
    float encoge = 1.0 - smoothstep(radio - 10.0, radio - 2.0, d);
    float w = COLOR.a;
    float fase = dot(raiz.xz, vec2(0.31, 0.23));
    float onda = 0.6 * sin(TIME * 1.7 + fase) + 0.25 * sin(TIME * 2.9 + fase * 1.7 + 1.1);
    float curva = w * w * encoge;
    VERTEX *= encoge;
    VERTEX.x += onda * 0.176 * curva;
    VERTEX.z += onda * 0.082 * curva;
    NORMAL = vec3(0.0, 1.0, 0.0);
    peso = w;
    tinte = INSTANCE_CUSTOM.rgb;
}

void fragment() {
    ALBEDO = mix(base_col, tinte, clamp(peso / 0.85, 0.0, 1.0));
    ROUGHNESS = 0.9;
    SPECULAR = 0.2;
    BACKLIGHT = vec3(0.25 * peso);
}
)GLSL";

engine::MeshRef Hierba::_mata() {
    Azar azar(3);
    engine::MeshArrays a;
    for (int b = 0; b < MATAS; ++b) {
        const double ang = azar.entre(0.0, DOS_PI);
        const double r = azar.entre(0.0, 0.2);
        const double ancho = azar.entre(0.03, 0.05);
        const double h = azar.entre(0.55, 1.0);
        const double inclina = azar.entre(0.05, 0.2);
        const glm::dvec3 dir(std::cos(ang), 0.0, std::sin(ang));
        const glm::dvec3 lado(-std::sin(ang), 0.0, std::cos(ang));
        // The root offset and the lean share one direction, so the blades fan outward from the
        // tuft's centre.
        const glm::dvec3 base = dir * r;
        const glm::dvec3 punta = base + dir * inclina + glm::dvec3(0.0, h, 0.0);
        a.positions.push_back(engine::Vector3(base - lado * ancho));
        a.positions.push_back(engine::Vector3(base + lado * ancho));
        a.positions.push_back(engine::Vector3(punta));
        a.colors.push_back(Color(1.0f, 1.0f, 1.0f, 0.0f));
        a.colors.push_back(Color(1.0f, 1.0f, 1.0f, 0.0f));
        a.colors.push_back(Color(1.0f, 1.0f, 1.0f, float(h)));
        for (int v = 0; v < 3; ++v) a.normals.push_back({0.0f, 1.0f, 0.0f});
    }
    auto m = engine::Mesh::create("mata");
    m->add_surface(std::move(a));
    return m;
}

void Hierba::preparar(std::shared_ptr<Terreno> suelo, const Dictionary& mapa,
                      engine::Node3D* jugador) {
    _suelo = std::move(suelo);
    _jugador = jugador;
    _densidad = MaterialSuelo::modo_ligero() ? DENSIDAD * 0.5f : DENSIDAD;
    _espesor.set_frequency(0.045);

    const Dictionary paleta = mapa.get("paleta", Dictionary()).to_dictionary();
    const Variant h1 = paleta.get("hierba", Variant()), h2 = paleta.get("hierba2", Variant());
    // hierba2 counts only when hierba is a string too; alone it is ignored and both colours stay
    // as they were.
    if (h1.is_string()) {
        _color1 = Color::html(h1.as_string()->c_str());
        if (h2.is_string()) _color2 = Color::html(h2.as_string()->c_str());
    }
    double agua = 0.0;
    // Water at 2 puts the lower limit for grass at 3.25. Without a finite level, or with playa
    // false, _playa is left alone, and its initial minus infinity rejects nothing.
    if (numero(mapa, "agua", agua) && mapa.get("playa", true).to_bool()) _playa = agua + PLAYA;
    numero(mapa, "roca_desde", _roca);

    for (const Variant& s : mapa.get("sin_hierba", engine::Array()).to_array()) {
        const engine::Array seg = s.to_array();
        bool bien = seg.size() >= 5;
        double n[5] = {};
        for (size_t j = 0; bien && j < 5; ++j) {
            n[j] = seg[j].to_float();
            bien = seg[j].is_number() && std::isfinite(n[j]);
        }
        if (!bien) {
            engine::log_warning("[Hierba] Un tramo de sin_hierba no es [ax, az, bx, bz, ancho].");
            continue;
        }
        _tapas.push_back({n[0], n[1], n[2], n[3], n[4]});
    }

    _sendero = engine::Image();
    const Variant s = mapa.get("sendero", Variant());
    if (s.is_string()) {
        // A mask that does not decode is no mask: grass grows on the paths.
        const engine::Bytes png = engine::Crypto::base64_decode(*s.as_string());
        if (!png.empty()) _sendero.load_from_memory(png, "sendero");
    }

    _mata_malla = _mata();
    Velo::declarar_globales();  // the shader reads the player's feet from velo_jugador
    auto sh = engine::Shader::create("hierba", CODIGO);
    sh->set_default("radio", double(RADIO));
    sh->set_default("base_col", Color(_color1.r * 0.65f, _color1.g * 0.65f, _color1.b * 0.65f));
    sh->set_srgb("base_col");
    _material = engine::ShaderMaterial::create(sh);
    // A blade is a single triangle, so it has to be drawn from both sides.
    _material->cull_mode = engine::Material::CULL_DISABLED;
    _material->receive_shadows = false;
    _material->cast_shadow = false;
    _cuenta = 0.0;
}

void Hierba::_process(double delta) {
    _cuenta -= delta;
    if (_cuenta > 0.0 || !_suelo || !_jugador) return;
    // Set anew rather than added to, so one long frame leads to a single refresh, not a burst.
    _cuenta = REFRESCO;
    _refrescar();
}

void Hierba::_refrescar() {
    engine::Node3D* j = _jugador.get();
    if (!j || !_suelo || !_material) return;
    const engine::Vector3 p = j->get_global_position();
    // Far beyond any zone the chunk coordinates would not fit an int; NaN fails here too.
    if (!(std::abs(p.x) < 1e8f && std::abs(p.z) < 1e8f)) {
        if (!_avisado)
            engine::log_warning("[Hierba] El nodo seguido no tiene posición; se espera.");
        _avisado = true;
        return;
    }
    _avisado = false;
    // floor, not a plain cast, which rounds toward zero: x = -0.5 belongs to chunk -1, and a cast
    // would give 0.
    const int ci = int(std::floor(p.x / TROZO)), ck = int(std::floor(p.z / TROZO));
    const int span = int(std::ceil(RADIO / TROZO));
    std::map<Clave, engine::MultiMeshInstance3D*> quedan;
    for (int dx = -span; dx <= span; ++dx)
        for (int dz = -span; dz <= span; ++dz) {
            const Clave c{ci + dx, ck + dz};
            const double cx = double(c.first) * TROZO + TROZO * 0.5;
            const double cz = double(c.second) * TROZO + TROZO * 0.5;
            // ALCANCE is 50 m and a chunk's corner is about 11.3 m from its centre, so a chunk
            // left out has no tuft nearer than 38 m, where the shader has already shrunk it to
            // nothing.
            if (std::hypot(cx - p.x, cz - p.z) > ALCANCE) continue;
            auto it = _trozos.find(c);
            // A null result is stored as well, so a bare chunk is not tried again at each refresh
            // while it stays in reach.
            quedan[c] = it != _trozos.end() ? it->second : _crear(c.first, c.second);
            // Taking reused chunks out of the old table leaves there just those to be freed below.
            if (it != _trozos.end()) _trozos.erase(it);
        }
    for (auto& [c, n] : _trozos)
        if (n) n->queue_free();
    _trozos = std::move(quedan);
}

bool Hierba::_en_sendero(double x, double z) const {
    if (_sendero.is_empty()) return false;
    const double celda = _suelo->celda();
    const int w = _sendero.get_width(), h = _sendero.get_height();
    // One mask pixel per terrain cell. The inner clamp keeps the value within int range before the
    // conversion; the outer one gives points off the mask its edge pixel.
    const int col = std::clamp(int(std::clamp((x - _suelo->ox()) / celda, -1e9, 1e9)), 0, w - 1);
    const int fil = std::clamp(int(std::clamp((z - _suelo->oz()) / celda, -1e9, 1e9)), 0, h - 1);
    return _sendero.get_pixel(col, fil).r > 0.3f;
}

// Adds the height change over one metre along x to that along z, so diagonal slopes count for
// more: 0.3 on both axes gives 0.6 and exceeds CUESTA_MAX, though the true grade is about 0.42.
double Hierba::_cuesta(double x, double z) const {
    const Terreno& t = *_suelo;
    return std::abs(t.altura(x + 0.5, z) - t.altura(x - 0.5, z)) +
           std::abs(t.altura(x, z + 0.5) - t.altura(x, z - 0.5));
}

bool Hierba::_tapado(double x, double z) const {
    for (const Tapa& s : _tapas) {
        const double dx = s.bx - s.ax, dz = s.bz - s.az;
        const double l2 = dx * dx + dz * dz;
        // Nearest point of the band's centre line, held between its ends, which makes the ends
        // round. A band of zero length becomes a disc.
        const double t =
            l2 > 0.0 ? std::clamp(((x - s.ax) * dx + (z - s.az) * dz) / l2, 0.0, 1.0) : 0.0;
        if (std::hypot(x - (s.ax + dx * t), z - (s.az + dz * t)) <= s.ancho * 0.5) return true;
    }
    return false;
}

engine::MultiMeshInstance3D* Hierba::_crear(int i, int k) {
    Azar azar(semilla_de(i, k));
    const double ox = double(i) * TROZO, oz = double(k) * TROZO;
    const int intentos = int(std::floor(double(TROZO) * TROZO * _densidad));
    std::vector<glm::dvec2> puntos;
    for (int n = 0; n < intentos; ++n) {
        const double x = ox + TROZO * azar.u(), z = oz + TROZO * azar.u();
        // World coordinates feed the noise, so patches run on across chunk borders. A noise value
        // of 0 keeps about 55% of the points; 0.5 or more keeps them all.
        const double espesor = std::clamp(_espesor.get(x, z) * 0.9 + 0.55, 0.0, 1.0);
        // Each try takes three draws whether or not it passes, so a change in the tests leaves the
        // other candidate points where they were.
        if (azar.u() > espesor) continue;
        if (!_suelo->caminable(x, z) || _en_sendero(x, z) || _cuesta(x, z) > CUESTA_MAX) continue;
        const double y = _suelo->altura(x, z);
        if (y < _playa || y > _roca || _tapado(x, z)) continue;
        puntos.push_back({x, z});
    }
    if (puntos.empty()) return nullptr;

    auto mm = std::make_shared<engine::MultiMesh>();
    mm->set_mesh(_mata_malla);
    mm->set_instance_count(int(puntos.size()));
    for (size_t n = 0; n < puntos.size(); ++n) {
        const double e = azar.entre(0.45, 0.85);
        const double giro = azar.entre(0.0, DOS_PI);
        const float t = float(azar.u());
        const float l = float(azar.entre(0.0, 0.15));
        const auto [x, z] = std::pair{puntos[n].x, puntos[n].y};
        glm::mat4 m = glm::translate(glm::mat4(1.0f),
                                     {float(x), float(_suelo->altura(x, z) - 0.02), float(z)});
        m = glm::rotate(m, float(giro), {0.0f, 1.0f, 0.0f});
        m = glm::scale(m, {float(1.3 * e), float(e), float(1.3 * e)});
        mm->set_instance_transform(int(n), m);
        Color c = _color1.lerp(_color2, t);
        c = Color(c.r + (1.0f - c.r) * l, c.g + (1.0f - c.g) * l, c.b + (1.0f - c.b) * l);
        // The shader uses this data as albedo without converting it, so the conversion to linear
        // happens here, after the blending above.
        const Color lin = c.to_linear();
        mm->set_instance_custom_data(int(n), {lin.r, lin.g, lin.b, 0.0f});
    }
    // The table keeps a plain pointer to this child, so _refrescar must drop the entry in the same
    // pass that frees the node.
    auto* nodo = add_child<engine::MultiMeshInstance3D>("Trozo_" + std::to_string(i) + "_" +
                                                        std::to_string(k));
    nodo->set_multimesh(mm);
    nodo->set_material_override(_material);
    nodo->set_cast_shadows(false);
    return nodo;
}

}  // namespace tolvane
