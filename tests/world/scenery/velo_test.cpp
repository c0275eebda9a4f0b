// The veil material: which standard materials it stands for and what it takes from them, its
// cache, and the two global parameters it publishes.

#include "world/scenery/velo.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "engine/3d/camera_3d.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/log.h"
#include "engine/gfx/shader_globals.h"
#include "engine/io/image.h"

using engine::Color;
using engine::LogCapture;
using engine::ShaderGlobals;
using engine::ShaderMaterial;
using engine::StandardMaterial3D;
using engine::Variant;
using engine::Vector3;
using tolvane::Velo;

namespace {

// Each call makes a separate 2x2 texture, so comparing references tells which source slot a veil
// texture came from.
engine::TextureRef textura() {
    return engine::Texture::create(engine::Image::create(2, 2, engine::Image::FORMAT_RGBA8));
}

// One table row: `preparar` edits a fresh default material, then `espera` is read from the
// resulting veil. An entry holding an empty Variant means the veil must not have set that
// parameter itself. With `convierte` false the result must be null and `espera` is not looked at.
struct Caso {
    const char* nombre;
    std::function<void(StandardMaterial3D&)> preparar;
    // Parameters the veil must hold; empty when nothing converts.
    std::vector<std::pair<const char*, Variant>> espera;
    bool convierte = true;
};

TEST(VeloTest, ConvertsOnlyOpaqueOrCutoutStandardMaterials) {
    const engine::TextureRef alb = textura(), nor = textura(), rug = textura(), met = textura();
    const Caso casos[] = {
        {"plain",
         [](StandardMaterial3D& m) {
             m.albedo_color = Color(0.2f, 0.4f, 0.6f, 1.0f);
             m.roughness = 0.7f;
             m.metallic = 0.3f;
             m.uv1_scale = Vector3(2.0f, 3.0f, 1.0f);
             m.uv1_offset = Vector3(0.5f, 0.25f, 0.0f);
             m.emission_enabled = true;  // not carried over
         },
         {{"albedo", Color(0.2f, 0.4f, 0.6f, 1.0f)},
          {"rugosidad", 0.7},
          {"metalico", 0.3},
          {"uv_escala", Vector3(2.0f, 3.0f, 1.0f)},
          {"uv_desfase", Vector3(0.5f, 0.25f, 0.0f)},
          {"usa_recorte", Variant()},
          {"usa_albedo", Variant()},
          {"usa_normal", Variant()}}},
        {"scissor",
         [](StandardMaterial3D& m) {
             m.set_transparency(StandardMaterial3D::TRANSPARENCY_ALPHA_SCISSOR);
             m.alpha_scissor_threshold = 0.3f;
         },
         {{"usa_recorte", true}, {"recorte", 0.3}}},
        {"hash",
         [](StandardMaterial3D& m) {
             // The threshold is set to 0.3 on purpose: the expected 0.5 shows that hashed alpha
             // becomes a cutout without taking the scissor threshold, unlike the row above.
             m.set_transparency(StandardMaterial3D::TRANSPARENCY_ALPHA_HASH);
             m.alpha_scissor_threshold = 0.3f;
         },
         {{"usa_recorte", true}, {"recorte", 0.5}}},
        {"blend",
         [](StandardMaterial3D& m) { m.set_transparency(StandardMaterial3D::TRANSPARENCY_ALPHA); },
         {},
         false},
        {"additive",
         [](StandardMaterial3D& m) { m.blend_mode = engine::Material::BLEND_ADD; },
         {},
         false},
        {"textures",
         [&](StandardMaterial3D& m) {
             m.albedo_texture = alb;
             // The normal map counts only with this switch on; the last row sets the texture alone
             // and expects `usa_normal` to stay unset.
             m.normal_enabled = true;
             m.normal_texture = nor;
             m.normal_scale = 0.4f;
             m.roughness_texture = rug;
             m.metallic_texture = met;
         },
         {{"usa_albedo", true},
          {"usa_normal", true},
          {"normal_fuerza", 0.4},
          {"usa_rugosidad", true},
          {"usa_metal", true}}},
        {"normal map switched off",
         [&](StandardMaterial3D& m) { m.normal_texture = nor; },
         {{"usa_normal", Variant()}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A new source per row matters because veils are cached by source: a reused one would
        // return the veil built for an earlier row.
        auto fuente = StandardMaterial3D::create();
        c.preparar(*fuente);
        std::shared_ptr<ShaderMaterial> v = Velo::material_de(fuente);
        if (!c.convierte) {
            EXPECT_EQ(v, nullptr);
            continue;
        }
        // The lines below dereference the veil, so a null ends the whole test here and the
        // remaining rows do not run.
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(Velo::es_velo(v.get()));
        EXPECT_EQ(v->cull_mode, engine::Material::CULL_DISABLED);
        // Holds for the cutout rows too: scissor and hash sources still give a veil that counts as
        // opaque.
        EXPECT_FALSE(v->is_transparent());
        for (const auto& [nombre, valor] : c.espera) {
            SCOPED_TRACE(nombre);
            // Asking for the veil's own parameter first keeps a shader default from passing as a
            // copied value. A parameter that was not set reads as an empty Variant, which matches
            // the Variant() entries.
            const Variant tiene =
                v->has_own_parameter(nombre) ? v->get_shader_parameter(nombre) : Variant();
            // The source holds 32-bit floats and the table doubles: 0.7f widens to about
            // 0.69999999, so an exact comparison with 0.7 would fail.
            if (valor.type() == Variant::FLOAT)
                EXPECT_NEAR(tiene.to_float(), valor.to_float(), 1e-6);
            else
                EXPECT_EQ(tiene, valor);
        }
    }
    // Textures travel by name; the metallic texture is the packed one when both are set.
    auto fuente = StandardMaterial3D::create();
    // Index 5 is the "textures" row, so a row inserted before it must move this number.
    casos[5].preparar(*fuente);
    auto v = Velo::material_de(fuente);
    EXPECT_EQ(v->get_shader_texture("albedo_tex"), alb);
    EXPECT_EQ(v->get_shader_texture("normal_tex"), nor);
    EXPECT_EQ(v->get_shader_texture("rm_tex"), met);
}

TEST(VeloTest, OtherMaterialsAreNotConverted) {
    EXPECT_EQ(Velo::material_de(nullptr), nullptr);
    Velo::preparar();
    // Sharing the veil's shader is not enough to be converted: the source has to be a standard
    // material.
    EXPECT_EQ(Velo::material_de(ShaderMaterial::create(Velo::shader())), nullptr);
    EXPECT_FALSE(Velo::es_velo(StandardMaterial3D::create().get()));
}

TEST(VeloTest, OneVeilPerSourceHeldForTheProcess) {
    auto a = StandardMaterial3D::create();
    auto primero = Velo::material_de(a);
    EXPECT_EQ(Velo::material_de(a), primero);
    // A finish set through one model shows on every model that shares the source.
    primero->set_shader_parameter("cristal_fuerza", 1.4);
    // The exact comparison needs the value kept as a double; a trip through 32 bits would turn 1.4
    // into about 1.39999998.
    EXPECT_EQ(Velo::material_de(a)->get_shader_parameter("cristal_fuerza").to_float(), 1.4);
    // The cache keeps its sources: a source dropped by its model is never reborn at the same
    // address to pick up a veil made for another.
    std::weak_ptr<StandardMaterial3D> vigia = a;
    // This drops the test's last owning handle, so if `vigia` is still alive, something else holds
    // the source.
    a.reset();
    EXPECT_FALSE(vigia.expired());
    auto b = StandardMaterial3D::create();
    EXPECT_NE(Velo::material_de(b), primero);
    EXPECT_EQ(Velo::shader(), primero->get_shader());
}

TEST(VeloTest, TheProgramKnowsItsDefaults) {
    Velo::preparar();
    const engine::ShaderRef& s = Velo::shader();
    ASSERT_NE(s, nullptr);
    // Compared exactly, so the shader's default and the C++ constant have to change together.
    EXPECT_EQ(s->get_default("margen").to_float(), double(Velo::MARGEN));
    EXPECT_NEAR(s->get_default("cimientos").to_float(), 1.2, 1e-6);
    EXPECT_NEAR(s->get_default("detalle_escala").to_float(), 2.5, 1e-6);
    EXPECT_TRUE(s->is_srgb("albedo"));
    // The two points come from the global parameters, never from a material default.
    EXPECT_TRUE(s->get_default(Velo::JUGADOR).is_nil());
    EXPECT_TRUE(s->get_default(Velo::CAMARA).is_nil());
}

TEST(VeloTest, ActualizarPublishesCameraAndPlayer) {
    // The globals outlive a single test, so they are cleared here and again at the end to keep
    // values from leaking between tests.
    ShaderGlobals::clear();
    Velo::declarar_globales();
    EXPECT_EQ(ShaderGlobals::get(Velo::JUGADOR), Variant(Vector3(0.0f)));
    EXPECT_EQ(ShaderGlobals::get(Velo::CAMARA), Variant(Vector3(0.0f)));

    engine::Node3D raiz("Raiz");
    auto* cam = raiz.add_child<engine::Camera3D>("Camara");
    raiz.set_position({10.0f, 0.0f, 0.0f});
    // The camera's position is local to a parent at x = 10, so the published point must be (10,
    // 14, 11); publishing the local position would give x = 0.
    cam->set_position({0.0f, 14.0f, 11.0f});
    Velo::actualizar(cam, {10.0f, 0.5f, -2.0f});
    EXPECT_EQ(ShaderGlobals::get(Velo::CAMARA), Variant(Vector3(10.0f, 14.0f, 11.0f)));
    EXPECT_EQ(ShaderGlobals::get(Velo::JUGADOR), Variant(Vector3(10.0f, 0.5f, -2.0f)));

    constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();
    // Capturing starts after the valid update, so the single warning expected below belongs to the
    // NaN call, which must also leave the last good player position in place.
    LogCapture log;
    Velo::actualizar(cam, {NAN_F, 0.0f, 0.0f});
    EXPECT_EQ(log.warnings().size(), 1u);
    EXPECT_EQ(ShaderGlobals::get(Velo::JUGADOR), Variant(Vector3(10.0f, 0.5f, -2.0f)));
    Velo::actualizar(nullptr, {1.0f, 2.0f, 3.0f});  // no camera yet: only the player moves
    // Without a camera the last published point stays; it does not fall back to the declared zero.
    EXPECT_EQ(ShaderGlobals::get(Velo::CAMARA), Variant(Vector3(10.0f, 14.0f, 11.0f)));
    EXPECT_EQ(ShaderGlobals::get(Velo::JUGADOR), Variant(Vector3(1.0f, 2.0f, 3.0f)));
    ShaderGlobals::clear();
}

}  // namespace
