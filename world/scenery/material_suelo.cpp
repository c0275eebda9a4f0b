/*
 * Fills in the material that paints the ground. A table row, found by terrain name, gives each of
 * five layers a photograph set and a tint; the photographs come through a process-wide cache and
 * reach the shader as three texture arrays whose slice number is the layer number. On top of that,
 * a zone map's dictionary overrides colours and switches on the shore, the path, the heat and the
 * veins. Whatever no step sets falls back to the defaults stored in the shader, which keep the
 * optional effects off. The parameter strings here have to match the uniform names in CODIGO
 * exactly.
 */
#include "world/scenery/material_suelo.h"

#include <unordered_map>
#include <vector>

#include "core/game_config.h"
#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "engine/crypto/crypto.h"
#include "engine/io/file_access.h"
#include "engine/io/image.h"
#include "engine/io/paths.h"
#include "world/scenery/terreno.h"

namespace tolvane {

using engine::Color;
using engine::Dictionary;
using engine::ShaderMaterial;
using engine::Variant;

namespace {

// As a tint this multiplies a photograph by one and leaves it as it is. It also fills the tint
// slot of layers that a row lacks.
constexpr Color BLANCO{1.0f, 1.0f, 1.0f};

// Both lists of a row are positional and follow CAPAS: suelo, var, tierra, roca, losa; the two
// flags are recolorear, then manchas_giradas. With recolorear the shader keeps just the brightness
// of the suelo and var photographs, so their tints act as the colour itself: luminance 0.3 gives
// tint * (0.18 + 2.6 * 0.3) = tint * 0.96. The other layers multiply photograph and tint, and a
// component above 1 brightens. The "ciudad" row alone names a losa photograph, so a paved ground
// elsewhere gets the procedural flagstones.
const MaterialSuelo::Fila TEXTURAS[] = {
    {"bosque",
     {"rocky_terrain_02", "sparse_grass", "rocky_trail", "rock_face_03", nullptr},
     {BLANCO, BLANCO, BLANCO, BLANCO, BLANCO},
     false,
     false},
    {"canon",
     {"dry_ground_rocks", "brown_mud_dry", "rocky_trail", "rock_face_03", nullptr},
     {Color(1.12, 0.92, 0.78), BLANCO, Color(1.1, 0.88, 0.75), Color(1.15, 0.82, 0.68), BLANCO},
     false,
     false},
    {"ciudad",
     {"sparse_grass", "sparse_grass", "monastery_stone_floor", "marble_rock_01",
      "monastery_stone_floor"},
     {Color(0.3, 0.5, 0.18), Color(0.27, 0.45, 0.16), Color(0.8, 0.82, 0.86),
      Color(0.95, 0.88, 0.78), BLANCO},
     true,
     true},
    {"despertar",
     {"sparse_grass", "sparse_grass", "rocky_trail", "rock_face_03", nullptr},
     {Color(0.3, 0.5, 0.18), Color(0.27, 0.45, 0.16), BLANCO, BLANCO, BLANCO},
     true,
     true},
    {"mazmorra",
     {"rock_ground_02", "brown_mud_dry", "rocky_trail", "rock_face_03", nullptr},
     {Color(0.55, 0.47, 0.44), Color(0.35, 0.3, 0.28), Color(0.62, 0.52, 0.46),
      Color(0.4, 0.33, 0.3), BLANCO},
     false,
     false},
    {"desierto",
     {"sparse_grass", "rocky_terrain_02", "aerial_beach_01", "rock_face_03", nullptr},
     {Color(0.66, 0.14, 0.1), Color(0.45, 0.09, 0.08), Color(1.3, 1.05, 0.38),
      Color(0.75, 0.36, 0.3), BLANCO},
     true,
     true},
    {"vidrio",
     {"sparse_grass", "rocky_terrain_02", "aerial_beach_01", "rock_face_03", nullptr},
     {Color(0.66, 0.14, 0.1), Color(0.45, 0.09, 0.08), Color(1.3, 1.05, 0.38),
      Color(0.75, 0.36, 0.3), BLANCO},
     true,
     true},
    {"costa",
     {"sparse_grass", "rocky_terrain_02", "aerial_beach_01", "rock_face_03", nullptr},
     {Color(0.13, 0.3, 0.72), Color(0.09, 0.2, 0.52), Color(1.3, 1.05, 0.38),
      Color(0.6, 0.66, 0.82), BLANCO},
     true,
     true},
    {"templo",
     {"sparse_grass", "rocky_terrain_02", "aerial_beach_01", "rock_face_03", nullptr},
     {Color(0.13, 0.3, 0.72), Color(0.09, 0.2, 0.52), Color(1.3, 1.05, 0.38),
      Color(0.7, 0.74, 0.86), BLANCO},
     true,
     true},
    {"cienaga",
     {"sparse_grass", "brown_mud_dry", "rocky_trail", "rock_face_03", nullptr},
     {Color(0.09, 0.2, 0.17), Color(0.11, 0.1, 0.07), Color(1.25, 1.0, 0.5),
      Color(0.42, 0.46, 0.46), BLANCO},
     true,
     true},
    {"sepulcro",
     {"sparse_grass", "brown_mud_dry", "rocky_trail", "rock_face_03", nullptr},
     {Color(0.09, 0.2, 0.17), Color(0.11, 0.1, 0.07), Color(1.25, 1.0, 0.5),
      Color(0.42, 0.46, 0.46), BLANCO},
     true,
     true},
    {"selva",
     {"sparse_grass", "rocky_terrain_02", "rocky_trail", "rock_face_03", nullptr},
     {Color(0.07, 0.36, 0.16), Color(0.04, 0.2, 0.1), Color(1.2, 0.95, 0.5),
      Color(0.45, 0.62, 0.48), BLANCO},
     true,
     true},
    {"fortaleza",
     {"rock_ground_02", "dry_ground_rocks", "monastery_stone_floor", "rock_face_03", nullptr},
     {Color(0.2, 0.17, 0.23), Color(0.16, 0.13, 0.18), Color(0.3, 0.26, 0.33),
      Color(0.15, 0.12, 0.17), BLANCO},
     true,
     true},
    {"trono",
     {"rock_ground_02", "dry_ground_rocks", "monastery_stone_floor", "rock_face_03", nullptr},
     {Color(0.2, 0.17, 0.25), Color(0.14, 0.11, 0.18), Color(0.36, 0.31, 0.42),
      Color(0.13, 0.11, 0.16), BLANCO},
     true,
     true},
    {"caldera",
     {"dry_ground_rocks", "brown_mud_dry", "rocky_trail", "rock_face_03", nullptr},
     {Color(0.3, 0.27, 0.26), Color(0.22, 0.17, 0.15), Color(0.42, 0.36, 0.33),
      Color(0.17, 0.14, 0.14), BLANCO},
     true,
     true},
    {"ceniza",
     {"dry_ground_rocks", "brown_mud_dry", "rocky_trail", "rock_face_03", nullptr},
     {Color(0.3, 0.27, 0.26), Color(0.22, 0.17, 0.15), Color(0.42, 0.36, 0.33),
      Color(0.22, 0.17, 0.16), BLANCO},
     true,
     true},
    {"albaria",
     {"sparse_grass", "sparse_grass", "monastery_stone_floor", "marble_rock_01", nullptr},
     {Color(0.3, 0.5, 0.18), Color(0.27, 0.45, 0.16), Color(0.8, 0.82, 0.86),
      Color(0.95, 0.88, 0.78), BLANCO},
     true,
     true},
    {"montes",
     {"coast_sand_01", "rock_ground_02", "rocky_trail", "rock_face_03", nullptr},
     {Color(0.86, 0.9, 0.98), Color(0.76, 0.8, 0.88), Color(0.72, 0.72, 0.76),
      Color(0.62, 0.66, 0.74), BLANCO},
     true,
     true},
    {"cripta",
     {"coast_sand_01", "rock_ground_02", "rocky_trail", "rock_face_03", nullptr},
     {Color(0.84, 0.88, 0.96), Color(0.72, 0.76, 0.85), Color(0.66, 0.67, 0.72),
      Color(0.4, 0.43, 0.5), BLANCO},
     true,
     true},
    {"colinas",
     {"sparse_grass", "brown_mud_dry", "rocky_trail", "rock_face_03", nullptr},
     {Color(0.46, 0.42, 0.18), Color(0.46, 0.3, 0.16), Color(0.95, 0.8, 0.62),
      Color(0.68, 0.5, 0.4), BLANCO},
     true,
     true},
    {"nucleo",
     {"monastery_stone_floor", "monastery_stone_floor", "monastery_stone_floor", "rock_face_03",
      nullptr},
     {Color(0.72, 0.68, 0.84), Color(0.55, 0.5, 0.7), Color(0.8, 0.76, 0.9), Color(0.38, 0.3, 0.52),
      BLANCO},
     false,
     false},
    {"espesura",
     {"sparse_grass", "rocky_terrain_02", "rocky_trail", "rock_face_03", nullptr},
     {Color(0.07, 0.36, 0.16), Color(0.04, 0.2, 0.1), Color(1.2, 0.95, 0.5),
      Color(0.45, 0.62, 0.48), BLANCO},
     true,
     true},
    {"neo",
     {"sparse_grass", "rocky_terrain_02", "monastery_stone_floor", "rock_face_03", nullptr},
     {Color(0.55, 0.3, 0.92), Color(0.4, 0.2, 0.72), Color(1.15, 1.1, 1.25), Color(0.66, 0.6, 0.76),
      BLANCO},
     true,
     true},
    {"galerias",
     {"rock_ground_02", "brown_mud_dry", "rocky_trail", "rock_face_03", nullptr},
     {Color(0.52, 0.5, 0.5), Color(0.55, 0.36, 0.24), Color(0.6, 0.56, 0.52),
      Color(0.44, 0.45, 0.5), BLANCO},
     false,
     false},
};

// Colour parameters the palette may set (after its own key renames).
bool es_color_de_paleta(const std::string& p) {
    // Acts as an allow list: a palette key such as "plano" or "nivel_agua" is refused here, so map
    // data cannot flip the shader's modes through its colours.
    static const char* const NOMBRES[] = {"hierba", "hierba2",     "tierra",   "roca",
                                          "losa",   "sendero_col", "fuera_col"};
    for (const char* n : NOMBRES)
        if (p == n) return true;
    return false;
}

// Layer textures stay loaded for the process: zones share them. Keyed by the file they come from,
// so that another packaged folder is read afresh; a missing file is reported once.
engine::TextureRef cargar_textura(const std::string& ruta) {
    static std::unordered_map<std::string, engine::TextureRef> cache;
    const std::string clave = engine::Paths::globalize(ruta);
    auto it = cache.find(clave);
    // A stored null counts as a hit too, which is what limits the warning below to one per file.
    if (it != cache.end()) return it->second;
    engine::TextureRef tex;
    if (engine::FileAccess::exists(ruta)) {
        engine::Image img;
        // A file that exists but does not decode leaves tex null, and callers treat that like a
        // missing layer.
        if (img.load_from_memory(engine::FileAccess::read_bytes(ruta), ruta)) {
            tex = engine::Texture::create(std::move(img));
            tex->set_path(ruta);
            // The shader samples by world position, far outside 0..1: at x = 100 with a 4 m tile,
            // u is 25. Without repeat the picture would cover a single tile.
            tex->repeat = true;
            tex->mipmaps = true;
        }
    } else {
        engine::log_warning(engine::vformat("[Suelo] Falta la textura %s", ruta.c_str()));
    }
    // Failures are cached as well, so a file that turns up later under the same path is not picked
    // up until the process restarts.
    cache[clave] = tex;
    return tex;
}

}  // namespace

// Exact, case-sensitive match by linear search; with a duplicated key the first row would win. The
// pointer refers to static data, so callers may keep it and must not free it.
const MaterialSuelo::Fila* MaterialSuelo::fila(const std::string& clave) {
    for (const auto& f : TEXTURAS)
        if (clave == f.clave) return &f;
    return nullptr;
}

bool MaterialSuelo::modo_ligero() {
    auto* cfg = GameConfig::get();
    // Without a configuration object the answer is false, which means the full-quality path.
    return cfg && cfg->es_movil();
}

const engine::ShaderRef& MaterialSuelo::shader() {
    // The lambda runs on the first call alone; later calls return the same reference, so the
    // ground materials share one shader and differ just in their parameters.
    static engine::ShaderRef s = [] {
        auto sh = engine::Shader::create("suelo", CODIGO);
        // Extreme numbers stand for "off". The shader draws heat only while nivel_calor is above
        // -9999, so -100000 disables it, and roca_desde at 100000 lifts the high-rock band out of
        // reach. sendero_rect is a unit square so that the division by its size is harmless before
        // a path exists.
        const Dictionary defaults{
            {"plano", false},
            {"hierba", Color(0.27f, 0.36f, 0.17f)},
            {"hierba2", Color(0.36f, 0.42f, 0.2f)},
            {"tierra", Color(0.4f, 0.31f, 0.21f)},
            {"roca", Color(0.36f, 0.35f, 0.34f)},
            {"losa", Color(0.44f, 0.42f, 0.39f)},
            {"sendero_col", Color(0.48f, 0.39f, 0.28f)},
            {"fuera_col", Color(0.18f, 0.24f, 0.13f)},
            {"sendero_rect", engine::Array{0.0, 0.0, 1.0, 1.0}},
            {"usa_sendero", false},
            {"texturas", false},
            {"con_losa", false},
            {"manchas_giradas", false},
            {"recolorear", false},
            {"ligero", false},
            {"usa_playa", false},
            {"nivel_agua", 0.0},
            {"nivel_calor", -100000.0},
            {"usa_vetas", false},
            {"veta_col", Color(1.0f, 0.33f, 0.04f)},
            {"roca_desde", 100000.0},
            {"tinte_suelo", BLANCO},
            {"tinte_var", BLANCO},
            {"tinte_tierra", BLANCO},
            {"tinte_roca", BLANCO},
            {"tinte_losa", BLANCO},
        };
        for (const auto& [k, v] : defaults) sh->set_default(k.to_string(), v);
        // These are authored as sRGB and reach the shader linear. The tinte_ parameters are left
        // out on purpose of their role as plain factors: 1.3 has to arrive as 1.3. veta_col is not
        // converted either.
        for (const char* c : {"hierba", "hierba2", "tierra", "roca", "losa", "sendero_col",
                              "fuera_col", "capa_alb"})
            sh->set_srgb(c);
        // Each value of these switches selects a separately compiled variant, so the branches they
        // guard cost nothing per pixel. Flags left out, such as recolorear or usa_playa, stay
        // ordinary uniforms tested while drawing.
        for (const char* v : {"plano", "texturas", "con_losa", "ligero", "usa_vetas"})
            sh->set_specialized(v);
        return sh;
    }();
    return s;
}

std::shared_ptr<ShaderMaterial> MaterialSuelo::_material(const Terreno& terreno, bool es_plano) {
    auto m = ShaderMaterial::create(shader());
    m->name = "suelo";
    m->set_shader_parameter("plano", es_plano);
    // For a terrain without a row this changes nothing, and the shader's default of texturas =
    // false leaves the ground procedural.
    _texturas(terreno, *m);
    // The same values as the shader's defaults, now held by this material. sendero_col and
    // fuera_col are not set here and come from the defaults until a palette supplies them.
    m->set_shader_parameter("hierba", Color(0.27f, 0.36f, 0.17f));
    m->set_shader_parameter("hierba2", Color(0.36f, 0.42f, 0.2f));
    m->set_shader_parameter("tierra", Color(0.4f, 0.31f, 0.21f));
    m->set_shader_parameter("roca", Color(0.36f, 0.35f, 0.34f));
    m->set_shader_parameter("losa", Color(0.44f, 0.42f, 0.39f));
    return m;
}

void MaterialSuelo::_texturas(const Terreno& terreno, ShaderMaterial& m) {
    const Fila* f = fila(terreno.nombre());
    // Leaving here also skips "ligero", which does no harm: the procedural branch returns before
    // the shader looks at it.
    if (!f) return;
    static const char* const SUFIJOS[][2] = {
        {"_alb", "_diff.jpg"}, {"_nrm", "_nor.jpg"}, {"_rgh", "_rough.jpg"}};
    static_assert(std::size(SUFIJOS) == 3, "one texture array per map below: capa_alb, _nrm, _rgh");
    // string_view makes this compare the text at compile time; the elements of CAPAS are bare
    // pointers. It protects the c == 4 test below and the slice 4 that the shader reads for
    // paving.
    static_assert(std::string_view(CAPAS[4]) == "losa", "the paved layer is told by its index");
    bool suelo_cargado = false;
    // The shader reads the layers from three texture arrays (albedo, normal, roughness), one
    // slice per layer in CAPAS order: fifteen textures would not fit the units GL 3.3 promises.
    std::vector<engine::TextureRef> arrays[std::size(SUFIJOS)];
    // Sized up front with null entries, so a missing layer leaves a gap in its own slot and the
    // later layers keep their slice numbers.
    for (auto& a : arrays) a.resize(CAPAS.size());
    for (size_t c = 0; c < CAPAS.size(); ++c) {
        // A layer the row lacks also skips its tint, which then stays at the shader's white.
        if (!f->capas[c]) continue;
        const std::string capa = CAPAS[c];
        for (size_t k = 0; k < std::size(SUFIJOS); ++k) {
            auto tex = cargar_textura(std::string(CARPETA_TEX) + f->capas[c] + SUFIJOS[k][1]);
            // Each map stands alone: a lost normal or roughness picture does not drop the layer's
            // albedo.
            if (!tex) continue;
            m.set_shader_texture(capa + SUFIJOS[k][0], tex);
            arrays[k][c] = tex;
            if (k == 0 && c == 0) suelo_cargado = true;
            // Paving counts as available once its albedo (k == 0) is loaded, whatever became of
            // the other two maps.
            if (k == 0 && c == 4) m.set_shader_parameter("con_losa", true);
        }
        // Set even if the pictures failed to load, since it depends on the row and not on the
        // files.
        m.set_shader_parameter("tinte_" + capa, f->tintes[c]);
    }
    m.set_shader_texture_array("capa_alb", arrays[0]);
    m.set_shader_texture_array("capa_nrm", arrays[1]);
    m.set_shader_texture_array("capa_rgh", arrays[2]);
    // Without the ground cover's own picture the photographic mode would paint plain white;
    // the procedural mode is the visible default then.
    m.set_shader_parameter("texturas", suelo_cargado);
    m.set_shader_parameter("manchas_giradas", f->manchas_giradas);
    m.set_shader_parameter("recolorear", f->recolorear);
    // Read once, while the material is being filled; a later change of the configuration does not
    // reach it from here.
    m.set_shader_parameter("ligero", modo_ligero());
}

void MaterialSuelo::_aplicar_mapa(const Terreno& terreno, ShaderMaterial& m,
                                  const engine::Dictionary& mapa) {
    // A map without "paleta" yields an empty dictionary, so the loop does nothing and the earlier
    // colours remain.
    engine::Dictionary paleta = mapa.get("paleta", engine::Dictionary()).to_dictionary();
    for (const auto& [k, v] : paleta) {
        std::string nombre = k.to_string();
        // Maps may use the short names or the uniform names. If both forms of one colour are
        // present, the one iterated last wins.
        if (nombre == "sendero") nombre = "sendero_col";
        if (nombre == "fuera") nombre = "fuera_col";
        // Unknown keys and non-string values are passed over silently, leaving that colour as it
        // was.
        if (!es_color_de_paleta(nombre) || !v.is_string()) continue;
        m.set_shader_parameter(nombre, Color::html(v.as_string()->c_str()));
    }
    // Water brings a shore by default; a map opts out with "playa" set to false. The shader lays
    // the tierra layer fully up to 0.45 above the water and fades it out by 1.3: with "agua" at
    // 2.0, full up to 2.45 and gone at 3.3.
    if (mapa.has("agua") && mapa.get("playa", true).to_bool()) {
        m.set_shader_parameter("usa_playa", true);
        m.set_shader_parameter("nivel_agua", mapa.get("agua", 0.0).to_float());
    }
    if (mapa.has("sendero")) {
        Variant s = mapa.get("sendero", "");
        // The path mask travels inside the map as base64 image data. Any other type becomes an
        // empty buffer and so ends in the same warning as a broken image.
        engine::Bytes png =
            s.is_string() ? engine::Crypto::base64_decode(*s.as_string()) : engine::Bytes{};
        engine::Image img;
        if (!png.empty() && img.load_from_memory(png, "sendero")) {
            auto tex = engine::Texture::create(std::move(img));
            tex->filter_linear = true;
            // The mask covers the grid once. With repeat on, linear filtering at the border would
            // blend in texels from the opposite edge.
            tex->repeat = false;
            m.set_shader_texture("sendero_tex", tex);
            // Grid origin in x and z, then its extent; the shader turns world position into mask
            // coordinates with it. For origin -50 and extent 100, world x = 0 gives (0 + 50) / 100
            // = 0.5.
            m.set_shader_parameter(
                "sendero_rect", engine::Array{double(terreno.ox()), double(terreno.oz()),
                                              double(terreno.size().x), double(terreno.size().y)});
            // Switched on after the texture and its rectangle are in place; on failure it stays at
            // the default false and the mask is not sampled.
            m.set_shader_parameter("usa_sendero", true);
        } else {
            engine::log_warning("[Suelo] El sendero del mapa no se pudo leer; sin sendero");
        }
    }
}

void MaterialSuelo::parametros_mapa(ShaderMaterial& m, const engine::Dictionary& mapa) {
    engine::Dictionary abismo = mapa.get("abismo", engine::Dictionary()).to_dictionary();
    // Other kinds of abyss leave heat and veins alone.
    if (mapa.has("abismo") && abismo.get("tipo", "").to_string() == "magma") {
        // Without "nivel" the fallback is the "off" value, so the glow is absent while the veins
        // below are still enabled.
        m.set_shader_parameter("nivel_calor", abismo.get("nivel", -100000.0).to_float());
        m.set_shader_parameter("usa_vetas", true);
    }
    // The shader fades the rock in over 0.6 either side of this height: 20 means none at 19.4,
    // half at 20 and full at 20.6.
    if (mapa.has("roca_desde"))
        m.set_shader_parameter("roca_desde", mapa.get("roca_desde", 100000.0).to_float());
    Variant vetas = mapa.get("vetas", Variant());
    // A colour string turns the veins on by itself, with or without magma, and replaces the
    // default orange. Any other type leaves what the magma step decided.
    if (vetas.is_string()) {
        m.set_shader_parameter("usa_vetas", true);
        Color c = Color::html(vetas.as_string()->c_str());
        // Rebuilt from three components because veta_col is a vec3: an alpha given in the map's
        // string is dropped.
        m.set_shader_parameter("veta_col", Color(c.r, c.g, c.b));
    }
}

}  // namespace tolvane
