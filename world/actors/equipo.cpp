/*
 * Turns an equipment record into pieces hung under a skeleton and keeps them matched to later
 * records. aplicar compares the "visual/rarity" key of what is placed with what is wanted, drops
 * stale pieces through _quitar and builds new ones through _crear and _crear_extra, which hang
 * them on bones or let them float. The nodes belong to the scene; this object keeps weak
 * references and checks them before use. The constructor settles rig kind and scale, which later
 * placements rely on. The con_ flags and ocultar must be set before aplicar, which reads them,
 * while suelto and pico may come at any time.
 */
#include "world/actors/equipo.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/3d/bone_attachment_3d.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "engine/scene/tween.h"
#include "world/actors/cuerpo_modelos.h"
#include "world/actors/flotante.h"

namespace tolvane {

using engine::Node;
using engine::Node3D;
using engine::Quaternion;
using engine::Transform3D;
using engine::Vector3;

namespace {

// Returns a pointer into the table itself, or null when nothing matches. The tables passed here
// are static constants, so the pointer stays valid.
template <typename T, size_t N>
const T* buscar(const std::array<Equipo::Fila<T>, N>& tabla, std::string_view v) {
    for (const auto& [clave, valor] : tabla)
        if (clave == v) return &valor;
    return nullptr;
}

template <typename T, size_t N>
T o_bien(const std::array<Equipo::Fila<T>, N>& tabla, std::string_view v, T def) {
    const T* p = buscar(tabla, v);
    return p ? *p : def;
}

// The axis must have length 1, because angleAxis does not normalise it.
Quaternion sobre(Vector3 eje, float grados) {
    return glm::angleAxis(glm::radians(grados), eje);
}

// Scales first, then rotates, then moves, so escala does not affect pos. That is why callers that
// pass _k as the scale also multiply pos by it.
Transform3D colocar(Vector3 pos, Quaternion q, float escala = 1.0f) {
    return glm::scale(glm::translate(Transform3D(1.0f), pos) * glm::mat4_cast(q), Vector3(escala));
}

// A node this holder made goes away: at the end of the frame inside a tree, now outside one.
void soltar(Node* n) {
    // A node already queued is left alone, so a second release in the same frame does nothing.
    if (!n || n->is_queued_for_deletion()) return;
    if (n->is_inside_tree())
        n->queue_free();
    else if (Node* p = n->get_parent())
        p->remove_child(n);
}

// Position, rotation and scale of a transform, for moving between two of them.
struct Partes {
    Vector3 pos;
    Quaternion rot;
    Vector3 escala;
};

// Splits the matrix with a throwaway node, so the parts come from the same node type whose setters
// put them back in suelto.
Partes partes(const Transform3D& t) {
    Node3D n;
    n.set_transform(t);
    return {n.get_position(), n.get_rotation(), n.get_scale()};
}

constexpr std::string_view ARMA = "arma";

}  // namespace

float Equipo::medida(std::string_view v) {
    return o_bien(MEDIDA, v, 1.0f);
}
float Equipo::agarre(std::string_view v) {
    return o_bien(AGARRE, v, 0.15f);
}
float Equipo::inclinacion(std::string_view v) {
    return o_bien(INCLINACION, v, -50.0f);
}
float Equipo::inclinacion_mixamo(std::string_view v) {
    return o_bien(INCLINACION_MIXAMO, v, 10.0f);
}
Equipo::Giro Equipo::giro_mano(std::string_view v) {
    return o_bien(GIRO_MANO, v, Giro{0, 0, 0});
}
// No value means the visual has no loose pose, which _crear must tell apart from a loose pose with
// zero rotation.
std::optional<Equipo::Giro> Equipo::giro_suelto(std::string_view v) {
    const Giro* g = buscar(GIRO_SUELTO, v);
    return g ? std::optional<Giro>(*g) : std::nullopt;
}
// The rightmost factor acts first: z, then x, then y. Giro{90, 0, 90} takes +x to +y and then to
// +z.
Quaternion Equipo::rotacion(Giro g) {
    return sobre({0, 1, 0}, g.y) * sobre({1, 0, 0}, g.x) * sobre({0, 0, 1}, g.z);
}
const engine::Color& Equipo::brillo(int rareza) {
    // The upper bound follows the table's size: brillo(7) gives entry 4 and brillo(-1) gives entry
    // 0.
    return BRILLO[size_t(std::clamp(rareza, 0, int(BRILLO.size()) - 1))];
}
std::string_view Equipo::grado(int rareza) {
    return GRADO[size_t(std::clamp(rareza, 0, int(GRADO.size()) - 1))];
}

std::shared_ptr<Equipo> Equipo::crear(engine::Skeleton3D* esqueleto) {
    return std::make_shared<Equipo>(esqueleto);
}

Equipo::Equipo(engine::Skeleton3D* esqueleto) : _esqueleto(esqueleto) {
    if (!esqueleto) return;
    // The house hand bone wins: a skeleton that has both names is treated as a house skeleton and
    // keeps scale 1.
    _mixamo =
        esqueleto->find_bone("mano.R") < 0 && esqueleto->find_bone("mixamorig_RightHand") >= 0;
    if (!_mixamo) return;
    _correccion = glm::mat4_cast(sobre({1, 0, 0}, -90.0f));
    // The public-rig offsets were measured on a rig of known hip height; other sizes scale.
    const int cadera = esqueleto->find_bone("mixamorig_Hips");
    // Column 3 of the rest matrix is the translation, so this is the hip's height at rest. A
    // height of 0.5235 gives _k = 0.5235 / 1.047 = 0.5.
    const float y = cadera >= 0 ? esqueleto->get_bone_global_rest(cadera)[3].y : 0.0f;
    if (cadera < 0)
        engine::log_warning(
            "[Equipo] El esqueleto no tiene el hueso 'mixamorig_Hips'; se usa la escala 1.");
    else if (!(std::isfinite(y) && y > 0.0001f))
        engine::log_warning("[Equipo] La cadera no tiene una altura válida; se usa la escala 1.");
    else
        _k = y / CADERA_QUENOR;
}

// Removes no piece: what was hung stays under the skeleton when the holder goes.
Equipo::~Equipo() = default;

// A bone without an alias keeps the name it was given, on either rig.
std::string Equipo::_hueso(std::string_view hueso) const {
    if (_mixamo)
        if (const std::string_view* alias = buscar(ALIAS_MIXAMO, hueso)) return std::string(*alias);
    return std::string(hueso);
}

// The piece is taken over even on failure. A caller that keeps a raw pointer to it may use that
// pointer only when the result is not null.
Node3D* Equipo::_colgar(std::string_view hueso, std::unique_ptr<Node3D> pieza, const Transform3D& t,
                        bool correccion) {
    engine::Skeleton3D* sk = _esqueleto.get();
    if (!sk || !pieza) return nullptr;
    const std::string nombre = _hueso(hueso);
    if (sk->find_bone(nombre) < 0) {
        engine::log_warning("[Equipo] El esqueleto no tiene el hueso '" +
                            engine::escape_controls(nombre) + "'.");
        return nullptr;
    }
    Transform3D final = t;
    // Read from right to left: t, then the scale, then the hand correction. The offset inside t is
    // scaled as well, so callers asking for the correction pass unscaled metres. With _k 0.5 the
    // shield's offset (0, 0.06, 0) shrinks to (0, 0.03, 0) and is turned to (0, 0, -0.03).
    if (_mixamo && correccion) final = _correccion * glm::scale(Transform3D(1.0f), Vector3(_k)) * t;
    auto* union_ = sk->add_child<engine::BoneAttachment3D>("Equipo_" + nombre, nombre);
    pieza->set_transform(final);
    union_->add_child(std::move(pieza));
    return union_;
}

Node3D* Equipo::_colgar_esqueleto(std::string_view hueso, std::unique_ptr<Node3D> pieza,
                                  const Transform3D& lugar) {
    engine::Skeleton3D* sk = _esqueleto.get();
    if (!sk || !pieza) return nullptr;
    const std::string nombre = _hueso(hueso);
    const int b = sk->find_bone(nombre);
    if (b < 0) return nullptr;
    Transform3D l = lugar;
    if (_mixamo) l = glm::scale(Transform3D(1.0f), Vector3(_k)) * l;
    auto* union_ = sk->add_child<engine::BoneAttachment3D>("Equipo_" + nombre, nombre);
    // Cancels the bone's rest pose so that the piece stands at l while the bone rests, and follows
    // the bone from there. With an unrotated bone at height 1.2, a place at height 1.05 becomes a
    // local offset of -0.15.
    pieza->set_transform(glm::inverse(sk->get_bone_global_rest(b)) * l);
    union_->add_child(std::move(pieza));
    return union_;
}

void Equipo::aplicar(const engine::Dictionary& registro) {
    if (!_esqueleto) return;
    // Read the drawn slots; the others are not ours to judge.
    struct Entrada {
        std::string ranura, visual;
        int rareza;
    };
    std::vector<Entrada> entradas;
    for (const auto& [llave, valor] : registro) {
        const std::string* ranura = llave.as_string();
        if (!ranura || std::find(RANURAS_VISIBLES.begin(), RANURAS_VISIBLES.end(), *ranura) ==
                           RANURAS_VISIBLES.end())
            continue;
        const engine::Array* par = valor.as_array();
        const std::string* visual = par && par->size() >= 2 ? (*par)[0].as_string() : nullptr;
        // INT64_MIN stands for every malformed case: not a list, fewer than two elements, a visual
        // that is no string, or a rarity that is no integer. One test below then rejects them all.
        const int64_t r = visual && (*par)[1].is_number()
                              ? engine::record::integer((*par)[1], INT64_MIN)
                              : INT64_MIN;
        if (r == INT64_MIN) {
            engine::log_warning("[Equipo] La ranura '" + engine::escape_controls(*ranura) +
                                "' no es [visual, rareza]; se ignora.");
            continue;
        }
        // Clamped in 64 bits before narrowing. Narrowed first, 4294967297 would wrap to 1 instead
        // of ending at 4.
        int rareza = int(std::clamp<int64_t>(r, 0, 4));
        if (rareza != r)
            engine::log_warning("[Equipo] La rareza " + std::to_string(r) + " de '" +
                                engine::escape_controls(*ranura) + "' se lleva a " +
                                std::to_string(rareza) + ".");
        entradas.push_back({*ranura, *visual, rareza});
    }
    auto entrada = [&](std::string_view ranura) -> const Entrada* {
        for (const Entrada& e : entradas)
            if (e.ranura == ranura) return &e;
        return nullptr;
    };
    // Uses the clamped rarity, so a record that goes from rarity 9 to 4 keeps the key "espada/4"
    // and the placed weapon is not rebuilt.
    auto clave_de = [](const Entrada& e) { return e.visual + "/" + std::to_string(e.rareza); };

    // The placed weapon goes when the record drops it or names another piece.
    if (auto it = _colocadas.find(ARMA); it != _colocadas.end()) {
        const Entrada* e = entrada(ARMA);
        if (!e || clave_de(*e) != it->second.clave) _quitar(ARMA);
    }
    for (const Entrada& e : entradas) {
        // Stale weapons are gone by now, so a slot still present is unchanged and keeps its node
        // and grip state. Removal must therefore come before this loop.
        if (_colocadas.contains(e.ranura)) continue;
        auto nodos = _crear(e.ranura, e.visual, e.rareza);
        // A visual that yields no node is not recorded, so the next aplicar tries it again.
        if (!nodos.empty()) _colocadas[e.ranura] = {clave_de(e), std::move(nodos)};
    }

    const Entrada* arma = entrada(ARMA);
    // The extras share the weapon's rarity and are rebuilt when it changes. With no weapon in the
    // record, a wanted shield or book stays at rarity 0, while the quiver goes because it needs
    // "arco".
    const int r = arma ? arma->rareza : 0;
    _visual_arma = arma ? arma->visual : std::string();
    _extra("escudo", con_escudo, r);
    _extra("libro", con_libro, r);
    _extra("carcaj", con_carcaj && _visual_arma == "arco", r);
}

void Equipo::_extra(std::string_view tipo, bool quiere, int r) {
    const std::string clave = std::string(tipo) + "/" + std::to_string(r);
    auto it = _colocadas.find(tipo);
    // With "escudo/0" placed and r now 3, the old shield is removed here and "escudo/3" is built
    // below. An equal key falls through to the return.
    if (it != _colocadas.end() && (!quiere || it->second.clave != clave)) _quitar(tipo);
    if (!quiere || _colocadas.contains(tipo)) return;
    auto nodos = _crear_extra(tipo, r);
    if (!nodos.empty()) _colocadas[std::string(tipo)] = {clave, std::move(nodos)};
}

std::vector<engine::Weak<Node>> Equipo::_crear_extra(std::string_view tipo, int r) {
    std::vector<engine::Weak<Node>> nodos;
    if (tipo == "escudo") {
        auto q = sobre({0, 1, 0}, 90.0f) * sobre({1, 0, 0}, -90.0f);
        if (Node3D* n = _colgar("mano.L", _arma("escudo", r), colocar({0, 0.06f, 0}, q), true))
            nodos.emplace_back(n);
    } else if (tipo == "libro") {
        if (Node3D* n =
                _flotante("libro", r, {0.5f, 1.25f, 0.15f}, {1.0f, 0.85f, 0.45f}, 0.25f, 70.0f))
            nodos.emplace_back(n);
    } else if (tipo == "carcaj") {
        auto modelo = _arma_real("carcaj", r);
        if (!modelo) return nodos;
        // Slung across the back, leaning over one shoulder.
        modelo->set_rotation(sobre({0, 0, -1}, -25.0f) * sobre({1, 0, 0}, -90.0f));
        // _colgar_esqueleto overwrites the transform of the node it receives, so the tilt sits on
        // the model and this holder takes the placement.
        auto soporte = std::make_unique<Node3D>("Carcaj");
        soporte->add_child(std::move(modelo));
        if (Node3D* n = _colgar_esqueleto("pecho", std::move(soporte),
                                          colocar({0, 1.05f, -0.2f}, Quaternion(1, 0, 0, 0))))
            nodos.emplace_back(n);
    }
    return nodos;
}

std::vector<engine::Weak<Node>> Equipo::_crear(std::string_view ranura, std::string_view v, int r) {
    std::vector<engine::Weak<Node>> nodos;
    // An empty result covers other slots, an empty visual and visuals listed in ocultar.
    if (ranura != ARMA || v.empty() || ocultar.contains(v)) return nodos;
    Node3D* hecho = nullptr;
    if (_mixamo && v == "arco") {
        // A built bow lies along z; the packaged one is fitted the same way the offsets expect.
        const Quaternion base =
            _empaquetado("arco_basica.glb") ? Quaternion(1, 0, 0, 0) : sobre({1, 0, 0}, 90.0f);
        const Vector3 pos = Vector3(0.025f, 0.08f, 0.0f) * _k;
        auto pieza = _arma(v, r);
        // Read before the move, since pieza is empty afterwards.
        Node3D* p = pieza.get();
        hecho = _colgar("mano.L", std::move(pieza),
                        colocar(pos, rotacion(giro_mano("arco")) * base, _k), false);
        if (hecho) {
            // A new weapon starts gripped. The loose rotation is dereferenced unchecked, which
            // relies on "arco" having a row in GIRO_SUELTO. From {0, -60, 0} to {90, -60, 0} the
            // bow keeps its position and scale and only turns.
            _agarre = {p, colocar(pos, rotacion(giro_mano("arco")) * base, _k),
                       colocar(pos, rotacion(*giro_suelto("arco")) * base, _k), false, nullptr};
        }
    } else if (_mixamo && v == "orbe" && _empaquetado("orbe_basica.glb")) {
        // Without the packaged basic model this branch is skipped and the orb is held in the right
        // hand by the next one. A floating orb leaves _agarre empty, so suelto ignores it.
        hecho = _flotante("orbe", r, {-0.5f, 1.3f, 0.2f}, {0.55f, 0.75f, 1.0f}, 0.6f);
    } else if (_mixamo) {
        const Quaternion tilt = sobre({1, 0, 0}, inclinacion_mixamo(v));
        const Vector3 pos = Vector3(-0.025f, 0.08f, 0.0f) * _k;
        const Transform3D agarre = colocar(pos, rotacion(giro_mano(v)) * tilt, _k);
        auto pieza = _arma(v, r);
        Node3D* p = pieza.get();
        hecho = _colgar("mano.R", std::move(pieza), agarre, false);
        // Visuals without a loose rotation, such as "espada", leave _agarre empty and stay gripped
        // whatever suelto is told.
        if (hecho)
            if (auto g = giro_suelto(v))
                _agarre = {p, agarre, colocar(pos, rotacion(*g) * tilt, _k), false, nullptr};
    } else {
        hecho = _colgar("mano.R", _arma(v, r),
                        colocar({0, 0.07f, 0.02f}, sobre({1, 0, 0}, inclinacion(v))), false);
    }
    if (hecho) {
        nodos.emplace_back(hecho);
        // A weapon that arrives while the tool is out starts hidden; pico(false) shows it later.
        if (_con_pico) hecho->hide();
    }
    return nodos;
}

void Equipo::_quitar(std::string_view llave) {
    auto it = _colocadas.find(llave);
    if (it == _colocadas.end()) return;
    for (const auto& w : it->second.nodos) soltar(w.get());
    if (llave == ARMA) {
        // The running tween is stopped and the grip state cleared along with the weapon, so suelto
        // cannot act on a piece that is leaving.
        if (_agarre.tween) _agarre.tween->kill();
        _agarre = {};
    }
    _colocadas.erase(it);
}

void Equipo::suelto(bool si) {
    Node3D* pieza = _agarre.pieza.get();
    // Repeating the current state returns here, so a body that sends it again does not restart the
    // movement.
    if (!pieza || pieza->is_queued_for_deletion() || si == _agarre.suelto) return;
    _agarre.suelto = si;
    if (_agarre.tween) _agarre.tween->kill();
    _agarre.tween.reset();
    const Transform3D hacia = si ? _agarre.suelta : _agarre.agarre;
    if (!pieza->is_inside_tree()) {
        pieza->set_transform(hacia);
        return;
    }
    // Starts from where the piece is now rather than from the opposite pose, so reversing halfway
    // does not make it jump.
    const Partes a = partes(pieza->get_transform());
    const Partes b = partes(hacia);
    engine::Weak<Node3D> w(pieza);
    _agarre.tween = pieza->create_tween();
    // Position and scale are mixed linearly and rotation by slerp, because mixing whole matrices
    // would distort the piece midway. The weak reference covers a piece freed while the tween
    // still exists.
    _agarre.tween->tween_property<float>(
        pieza,
        [w, a, b](const float& u) {
            if (Node3D* n = w.get()) {
                n->set_position(glm::mix(a.pos, b.pos, u));
                n->set_rotation(glm::slerp(a.rot, b.rot, u));
                n->set_scale(glm::mix(a.escala, b.escala, u));
            }
        },
        0.0f, 1.0f, DURACION_SUELTO);
}

void Equipo::_mostrar_arma(bool si) {
    auto it = _colocadas.find(ARMA);
    if (it == _colocadas.end()) return;
    for (const auto& w : it->second.nodos)
        if (Node* n = w.get())
            if (auto* n3 = n->as<Node3D>()) n3->set_visible(si);
}

void Equipo::pico(bool si, std::string_view archivo) {
    // Stored even when no weapon is placed, because _crear reads it for weapons that come later.
    _con_pico = si;
    _mostrar_arma(!si);
    if (!si) {
        // The tool is hidden, not freed, so the next call with the same file reuses it.
        if (Node3D* h = _herramienta.get()) h->hide();
        return;
    }
    if (_herramienta && _archivo_herramienta != archivo) {
        // The tool hangs under its own bone attachment; both go.
        Node* h = _herramienta.get();
        soltar(h->get_parent() && h->get_parent()->is<engine::BoneAttachment3D>() ? h->get_parent()
                                                                                  : h);
        // Inside a tree the old node lives until the end of the frame. Without this reset the test
        // below would still find it and build no replacement.
        _herramienta.reset();
    }
    if (!_herramienta) {
        std::unique_ptr<Node3D> modelo;
        if (_empaquetado(archivo))
            if (auto escena =
                    CuerpoModelos::escena(std::string(CARPETA_ARMAS) + std::string(archivo));
                escena && !escena->empty())
                modelo = escena->instance();
        if (!modelo) modelo = _pico_codigo();
        Node3D* m = modelo.get();
        // Matches the pose _crear gives "espada" on either rig, but the tilts 10 and -50 are
        // written out here, so a change to the table defaults does not reach the tool.
        const Transform3D t =
            _mixamo ? colocar(Vector3(-0.025f, 0.08f, 0.0f) * _k,
                              rotacion(giro_mano("espada")) * sobre({1, 0, 0}, 10.0f), _k)
                    : colocar({0, 0.07f, 0.02f}, sobre({1, 0, 0}, -50.0f));
        if (!_colgar("mano.R", std::move(modelo), t, false)) return;
        _herramienta = m;
        _archivo_herramienta = std::string(archivo);
    }
    if (Node3D* h = _herramienta.get()) h->show();
}

void Equipo::reaccionar(std::string_view habilidad) {
    for (Flotante* f : flotantes()) f->reaccionar(habilidad);
}

std::vector<Flotante*> Equipo::flotantes() const {
    std::vector<Flotante*> vivos;
    // A replaced piece stays alive until the frame ends, so queued ones are left out; otherwise
    // the old and new book would both react.
    for (const auto& w : _flotantes)
        if (Flotante* f = w.get(); f && f->is_inside_tree() && !f->is_queued_for_deletion())
            vivos.push_back(f);
    return vivos;
}

Flotante* Equipo::_flotante(std::string_view v, int r, Vector3 lugar, engine::Color color,
                            float giro, float inclinacion) {
    engine::Skeleton3D* sk = _esqueleto.get();
    if (!sk) return nullptr;
    // Loaded before anything is added, so a missing model leaves no empty Flotante under the
    // skeleton.
    auto modelo = _arma_real(v, r);
    if (!modelo) return nullptr;
    // From rarity 2 the colour moves 60% of the way to the rarity's glow. For the book at rarity
    // 4, green goes from 0.85 toward 0.6 and ends at 0.70.
    if (r >= 2) color = color.lerp(brillo(r), 0.6f);
    auto* f = sk->add_child<Flotante>("Flotante_" + std::string(v));
    f->giro = giro;
    f->inclinacion = inclinacion;
    f->set_scale(Vector3(_k));
    // The place is split into a ground position and a height, both scaled. With _k 0.5 the book's
    // (0.5, 1.25, 0.15) becomes base (0.25, 0, 0.075) and altura 0.625.
    f->base = Vector3(lugar.x, 0.0f, lugar.z) * _k;
    f->altura = lugar.y * _k;
    f->preparar(std::move(modelo), color);
    // Pieces that left the tree are forgotten.
    std::erase_if(_flotantes, [](const engine::Weak<Flotante>& w) {
        return !w.get() || !w.get()->is_inside_tree();
    });
    _flotantes.emplace_back(f);
    return f;
}

std::string Equipo::clave(std::string_view llave) const {
    auto it = _colocadas.find(llave);
    return it == _colocadas.end() ? std::string() : it->second.clave;
}

Node3D* Equipo::nodo(std::string_view llave) const {
    auto it = _colocadas.find(llave);
    if (it == _colocadas.end()) return nullptr;
    // Skips references whose node has been freed, so a key can still be placed while this returns
    // null.
    for (const auto& w : it->second.nodos)
        if (Node* n = w.get())
            if (auto* n3 = n->as<Node3D>()) return n3;
    return nullptr;
}

}  // namespace tolvane
