// Entidad: the spawn record by kind, the height, the name plate and the quest mark.
#include "world/actors/entidad.h"

#include <algorithm>
#include <cmath>

#include "core/i18n.h"
#include "core/session.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "world/actors/cuerpo.h"
#include "world/actors/cuerpo_tablas.h"
#include "world/actors/objetos.h"
#include "world/scenery/terreno.h"

namespace tolvane {

namespace rec = engine::record;
using engine::Color;
using engine::Dictionary;
using engine::Variant;

namespace {

constexpr Color BLANCO{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Color COLOR_ADMIN{1.0f, 0.45f, 0.35f, 1.0f};
constexpr Color COLOR_RECURSO{1.0f, 0.75f, 0.45f, 1.0f};
constexpr Color COLOR_MONEDAS{1.0f, 0.85f, 0.35f, 1.0f};
constexpr Color COLOR_MARCA{1.0f, 0.85f, 0.2f, 1.0f};

// Searched from start to end by _preparar_npc. A role with no row keeps COLOR_ROL_OTRO, so a new
// role works without an entry here.
struct ColorRol {
    std::string_view rol;
    Color color;
};
constexpr auto COLOR_ROL = std::to_array<ColorRol>({
    {"comerciante", {1.0f, 0.85f, 0.4f, 1.0f}},
    {"misiones", {0.6f, 0.9f, 1.0f, 1.0f}},
    {"arena", {1.0f, 0.45f, 0.4f, 1.0f}},
    {"piedra", {0.55f, 0.95f, 1.0f, 1.0f}},
    {"tablon", {1.0f, 0.85f, 0.4f, 1.0f}},
});
constexpr Color COLOR_ROL_OTRO{0.85f, 0.85f, 0.85f, 1.0f};

struct AltoRol {
    std::string_view rol;
    double alto;
};
// Roles without a row stand 2.0 m tall. With its 2.6 the "tablon" gets its plate at 2.95 m and its
// mark at 3.55 m.
constexpr auto ALTO_ROL = std::to_array<AltoRol>({{"piedra", 3.6}, {"tablon", 2.6}});

// A creature key missing from the table: the plate height's own fallback, not the body's.
constexpr double ALTO_SIN_FILA = 1.5;
constexpr double FLOTA_SIN_FILA = 0.3;
constexpr double SOBRE_CRIATURA = 0.2;
constexpr double ESCALA_MIN = 0.05, ESCALA_MAX = 20.0;

}  // namespace

// Control characters would let a name forge a plate line of its own; a Label3D interprets no
// markup, so brackets and tags stay as typed.
std::string Entidad::llano(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // The cast matters where char is signed: a byte of an accented letter would be negative,
        // pass the test against 0x20 and be dropped.
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7f) continue;
        // C1 controls are U+0080..U+009F, encoded C2 80..C2 9F.
        if (c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xa0) {
            // Moves onto the second byte of the pair; the loop's own step then goes past it.
            ++i;
            continue;
        }
        out.push_back(char(c));
    }
    return out;
}

namespace {

// Lower case for the rarity names the chest's name embeds: ASCII and the Latin-1 capitals
// (É, Ó, Ñ...), which covers the texts of both languages.
std::string minusculas(std::string_view s) {
    std::string out(s);
    for (size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = char(c + 32);
        } else if (c == 0xc3 && i + 1 < out.size()) {
            const auto d = static_cast<unsigned char>(out[i + 1]);
            // É is C3 89 and becomes C3 A9. Second byte 97 is the multiplication sign, which has
            // no lower case, and 9F is ß, which is lower case already.
            if (d >= 0x80 && d <= 0x9e && d != 0x97) out[i + 1] = char(d + 32);
            ++i;
        }
    }
    return out;
}

}  // namespace

Entidad::Entidad(std::string name) : Blanco(std::move(name)) {}
Entidad::~Entidad() = default;

// preparar relies on these checks to index "pos" without repeating them, so a check relaxed here
// must be added there.
std::optional<int64_t> Entidad::id_valido(const Dictionary& spawn) {
    const Variant* id = spawn.find("id");
    if (!id || !id->is_number()) return std::nullopt;
    // A real with a fraction is no id; record::integer would give the default for it.
    const int64_t n = rec::integer(*id, INT64_MIN);
    // INT64_MIN doubles as the "not an integer" answer, so a record carrying that very number as
    // its id is refused too.
    if (n == INT64_MIN) return std::nullopt;
    const Variant* pos = spawn.find("pos");
    if (!pos) return std::nullopt;
    if (pos->type() == Variant::VECTOR3) {
        const engine::Vector3 p = pos->to_vector3();
        if (!std::isfinite(p.x) || !std::isfinite(p.z)) return std::nullopt;
        return n;
    }
    const engine::Array* a = pos->as_array();
    // The middle element is not examined, because the height comes from the terrain and preparar
    // never reads it.
    if (!a || a->size() < 3 || !(*a)[0].is_number() || !(*a)[2].is_number()) return std::nullopt;
    if (!std::isfinite((*a)[0].to_float()) || !std::isfinite((*a)[2].to_float()))
        return std::nullopt;
    return n;
}

bool Entidad::preparar(const Dictionary& s, std::shared_ptr<const Terreno> suelo) {
    // A non-null body is what marks the entity as built. A refused record returns before the body
    // exists, so a later call with a good record can still succeed.
    if (cuerpo) {
        engine::log_warning("[Entidad] La entidad ya estaba preparada; se ignora.");
        return false;
    }
    const std::optional<int64_t> id = id_valido(s);
    if (!id) {
        engine::log_warning(
            "[Entidad] Aparición sin \"id\" o \"pos\" válidos; no se crea la entidad.");
        return false;
    }
    _suelo = std::move(suelo);
    eid = *id;
    kind = rec::text(s, "kind");
    nivel = _nivel_valido(rec::integer(s, "level", 1));
    hp_max = rec::integer(s, "hp_max", 1);
    hp = rec::integer(s, "hp", 1);
    // An hp_max of 0 with hp of -5 becomes 1 and 0. Zero hp is a valid value and by itself does
    // not kill: only "dead" in the record leads to morir here.
    if (hp_max < 1 || hp < 0) {
        _avisar(F_VIDA, "[Entidad] Vida fuera de rango en la aparición; se ajusta.");
        hp_max = std::max<int64_t>(hp_max, 1);
        hp = std::max<int64_t>(hp, 0);
    }
    // Players choose their own names: one called like a source text must not come out
    // translated. Creatures, NPCs and nodes are named by the server in source texts.
    const std::string nombre_crudo = rec::text(s, "name", "?");
    // Translation comes before cleaning, since the lookup needs the source text exactly as the
    // server sent it.
    nombre = kind == "player" ? llano(nombre_crudo) : llano(t(nombre_crudo));

    // The node tree owns the body and this pointer only borrows it. It has to exist before the
    // branches below, which dress or shape it.
    cuerpo = static_cast<Cuerpo*>(add_child(std::make_unique<Cuerpo>()));
    // A kind that no branch names keeps the body as constructed and gets no plate, but it is still
    // placed in the world below.
    if (kind == "player")
        _preparar_jugador(s);
    else if (kind == "mob")
        _preparar_monstruo(s);
    else if (kind == "npc")
        _preparar_npc(s);
    else if (kind == "node") {
        rol = rec::text(s, "type");
        // Set before the plate is made, because _crear_placa reads it: the plate hangs at 1.35 m.
        alto = 1.0;
        cuerpo->preparar_recurso(rol);
        _crear_placa(COLOR_RECURSO, 18);
    } else if (kind == "chest")
        _preparar_cofre(s);
    else if (kind == "loot")
        _preparar_botin(s);

    const Variant pos = s.get("pos", Variant());
    double x, z;
    if (pos.type() == Variant::VECTOR3) {
        x = pos.to_vector3().x;
        z = pos.to_vector3().z;
    } else {
        const engine::Array a = pos.to_array();
        x = a[0].to_float();
        z = a[2].to_float();
    }
    const double yaw = rec::real(s, "yaw", 0.0);
    set_position(engine::Vector3(float(x), float(_altura(x, z)), float(z)));
    // The heading goes to the body and not to this node, as dibujar does on later frames.
    cuerpo->set_rotation_euler(engine::Vector3(0.0f, float(yaw), 0.0f));
    // Gives the first drawn frame a starting point for its speed. Left at the origin, an entity
    // standing at x = 40 would seem to cover 40 m in one frame, 2500 m/s at a dt of 0.016.
    _suelo_previo = {x, z};

    const Variant v_abierto = s.get("opened", false);
    // Only a real boolean counts: a number or a text in "opened" leaves the chest closed.
    if (kind == "chest" && v_abierto.is_bool() && v_abierto.to_bool()) marcar_abierto(false);
    const Variant muerto = s.get("dead", false);
    // Comes after the heading is set, because a dead body tips over about it and dibujar no longer
    // turns the body once the entity is dead.
    if (muerto.is_bool() && muerto.to_bool()) morir();
    return true;
}

void Entidad::_preparar_jugador(const Dictionary& s) {
    clase = rec::text(s, "class");
    cuerpo->preparar_jugador(clase, rec::integer(rec::map(s, "look"), "genero", 0));
    cuerpo->vestir(rec::map(s, "equip"));
    _gremio = llano(rec::text(s, "guild"));
    // Kept as the untranslated key; _texto_jugador translates it each time the plate text is
    // built.
    _titulo = rec::text(s, "title");
    const Variant admin = s.get("admin", false), v_pvp = s.get("pvp", false);
    _admin = admin.is_bool() && admin.to_bool();
    pvp = v_pvp.is_bool() && v_pvp.to_bool();
    _crear_placa(_color_propio(), 24);
    // _crear_placa writes the bare name, and this replaces it with the full text. The guild, title
    // and flags must be filled in by now.
    _refrescar_placa();
}

void Entidad::_preparar_monstruo(const Dictionary& s) {
    const std::string modelo = rec::text(s, "model");
    double escala = rec::real(s, "scale", 1.0);
    // Written as a negated range so that NaN, which fails both comparisons, is caught as well.
    if (!(escala >= ESCALA_MIN && escala <= ESCALA_MAX)) {
        _avisar(F_ESCALA, "[Entidad] Escala de criatura fuera de rango; se ajusta.");
        // 50 becomes 20 and 0.01 becomes 0.05, while zero, negatives and NaN fall back to 1.
        escala = escala > ESCALA_MAX ? ESCALA_MAX : escala > 0.0 ? ESCALA_MIN : 1.0;
    }
    cuerpo->preparar_monstruo(modelo, escala);
    const Variant v_jefe = s.get("boss", false);
    jefe = v_jefe.is_bool() && v_jefe.to_bool();
    tipo = rec::text(s, "type");
    const auto& fila = CuerpoTablas::criatura(modelo);
    // A miss is recognised by address, so the row must stay a reference: a copy would never match.
    const bool sin_fila = &fila == &CuerpoTablas::CRIATURA_DEFECTO;
    // Scale stretches the height but not the hover. An unknown model at scale 2 gives 1.5 * 2 +
    // 0.3 + 0.2 = 3.5 m.
    alto = (sin_fila ? ALTO_SIN_FILA : fila.alto) * escala +
           (sin_fila ? FLOTA_SIN_FILA : fila.flota) + SOBRE_CRIATURA;
}

void Entidad::_preparar_npc(const Dictionary& s) {
    rol = rec::text(s, "role");
    clave = rec::text(s, "key");
    if (rol == "piedra") {
        constexpr std::string_view PREFIJO = "piedra_";
        std::string id = clave;
        // "piedra_norte" is looked up as "norte"; a key without the prefix is used whole.
        if (id.starts_with(PREFIJO)) id.erase(0, PREFIJO.size());
        const Session* sesion = Session::get();
        // With no session the stone is shown as not yet known.
        cuerpo->preparar_piedra(sesion && sesion->conoce_piedra(id));
    } else if (rol == "tablon") {
        cuerpo->tipo = "tablon";
    } else {
        cuerpo->preparar_npc(rec::text(s, "model"), rec::text(s, "anim", "reposo"),
                             rol == "herrero" ? "martillo_herrero.glb" : "");
    }
    alto = 2.0;
    for (const auto& [r, a] : ALTO_ROL)
        if (r == rol) alto = a;
    Color color = COLOR_ROL_OTRO;
    for (const auto& [r, c] : COLOR_ROL)
        if (r == rol) color = c;
    // The height must be final here, as plate and mark take their positions from it once, when
    // they are created.
    _crear_placa(color, 24);
    _crear_marca();
}

void Entidad::_preparar_cofre(const Dictionary& s) {
    const int64_t r = rec::integer(s, "rarity", 0);
    rareza = std::clamp<int64_t>(r, 0, Objetos::RAREZA_MAX);
    if (rareza != r) _avisar(F_RAREZA, "[Entidad] Rareza de cofre fuera de rango; se ajusta.");
    // Objetos works on item records, so a record holding just the rarity is enough to get its
    // colour and name.
    const Dictionary obj{{"rareza", rareza}};
    const Color color = Objetos::color(obj);
    cuerpo->preparar_cofre(int(rareza), color);
    // Replaces the name taken from the spawn record; a chest is called after its rarity.
    nombre = engine::vformat(t("Cofre %s"), minusculas(Objetos::nombre_rareza(obj)));
    alto = 0.9;
    _crear_placa(color, 17);
}

void Entidad::_preparar_botin(const Dictionary& s) {
    // An empty item means coins: the name from the record stays and the plate takes COLOR_MONEDAS.
    objeto = rec::map(s, "item");
    cuerpo->preparar_botin(objeto);
    if (!objeto.empty()) {
        // A negative rarity would index no colour; the item model reads it as common.
        if (rec::integer(objeto, "rareza", 0) < 0)
            _avisar(F_RAREZA, "[Entidad] Rareza de botín negativa; se toma común.");
        nombre = llano(Objetos::nombre(objeto));
    }
    alto = 0.6;
    _crear_placa(objeto.empty() ? COLOR_MONEDAS : Objetos::color(objeto), 17);
}

engine::Label3D* Entidad::_crear_placa(const Color& color, int tam) {
    auto l = std::make_unique<engine::Label3D>("Placa");
    l->pixel_size = 0.0011f;
    l->font_size = tam;
    l->outline_size = 8;
    l->modulate = color;
    l->billboard = true;
    l->no_depth_test = true;
    l->fixed_size = true;
    l->text = nombre;
    l->set_position(engine::Vector3(0.0f, float(alto + SOBRE_PLACA), 0.0f));
    auto* p = static_cast<engine::Label3D*>(add_child(std::move(l)));
    // Held weakly because the tree owns the label; users must check for null, as _refrescar_placa
    // does.
    _placa = engine::Weak<engine::Label3D>(p);
    return p;
}

void Entidad::_crear_marca() {
    auto l = std::make_unique<engine::Label3D>("Marca");
    l->pixel_size = 0.0022f;
    l->font_size = 40;
    l->outline_size = 12;
    l->modulate = COLOR_MARCA;
    l->billboard = true;
    l->no_depth_test = true;
    l->fixed_size = true;
    l->set_position(engine::Vector3(0.0f, float(alto + SOBRE_MARCA), 0.0f));
    // Starts hidden and without text, so an NPC shows no mark until one is set.
    l->set_visible(false);
    _marca = engine::Weak<engine::Label3D>(static_cast<engine::Label3D*>(add_child(std::move(l))));
}

// A hostile-flagged Ana of level 12 in guild LOBOS reads "[PvP] [LOBOS] Ana  [12]", with a title
// on a line of its own above. Name, guild and title have passed through llano, so that line break
// is the only one.
std::string Entidad::_texto_jugador() const {
    const std::string titulo =
        _titulo.empty() ? std::string() : engine::vformat("«%s»\n", llano(t(_titulo)));
    const std::string gremio = _gremio.empty() ? std::string() : engine::vformat("[%s] ", _gremio);
    return engine::vformat("%s%s%s%s%s  [%d]", titulo, _admin ? "[Admin] " : "",
                           pvp ? "[PvP] " : "", gremio, nombre, nivel);
}

Color Entidad::_color_propio() const {
    return _admin ? COLOR_ADMIN : BLANCO;
}

void Entidad::_refrescar_placa() {
    engine::Label3D* l = _placa.get();
    // Other kinds keep the text their plate was created with.
    if (l && kind == "player") l->text = _texto_jugador();
}

// Level 0 is accepted as it is; 12000 becomes 9999 and -3 becomes 0.
int64_t Entidad::_nivel_valido(int64_t n) {
    if (n >= 0 && n <= NIVEL_MAX) return n;
    _avisar(F_NIVEL, "[Entidad] Nivel fuera de rango; se ajusta.");
    return std::clamp<int64_t>(n, 0, NIVEL_MAX);
}

void Entidad::_avisar(Fallo f, std::string_view linea) {
    // Each kind of fault has its own bit, so bad values repeated in later messages log one line
    // per entity and do not hide a different fault.
    if (_avisados & f) return;
    _avisados |= f;
    engine::log_warning(std::string(linea));
}

}  // namespace tolvane
