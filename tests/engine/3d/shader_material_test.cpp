#include <algorithm>

#include <gtest/gtest.h>

#include "engine/3d/shader_material.h"
#include "engine/render/shaders_3d.h"

using namespace engine;

TEST(ShaderMaterial, OwnValuesThenShaderDefaults) {
    auto shader = Shader::create("agua", "uniform float nivel;\nvoid fragment() {}\n");
    shader->set_default("nivel", 2.5);
    auto a = ShaderMaterial::create(shader), b = ShaderMaterial::create(shader);
    a->set_shader_parameter("nivel", 4.0);
    EXPECT_DOUBLE_EQ(a->get_shader_parameter("nivel").to_float(), 4.0);
    EXPECT_DOUBLE_EQ(b->get_shader_parameter("nivel").to_float(), 2.5);
    EXPECT_TRUE(b->get_shader_parameter("nada").is_nil());
    EXPECT_EQ(a->name, "agua");
    EXPECT_FALSE(shader->has_vertex_function());
    EXPECT_TRUE(Shader::create("x", "void vertex ( ) { VERTEX.y += 1.0; }")->has_vertex_function());
}

TEST(Shaders3D, StagesKeepTheGameTextsLinesAndOnlyTheirEntryPoint) {
    const std::string game =
        "uniform vec3 tinte;\n"
        "void vertex() {\n"
        "    VERTEX.y += sin(TIME);\n"
        "}\n"
        "void fragment() {\n"
        "    if (true) { ALBEDO = tinte; }\n"
        "}\n";
    const std::string vs = Shaders3D::vertex_stage(game), fs = Shaders3D::fragment_stage(game);
    EXPECT_EQ(vs.find("ALBEDO = tinte"), std::string::npos);
    EXPECT_NE(vs.find("vertex();"), std::string::npos);
    EXPECT_EQ(fs.find("sin(TIME)"), std::string::npos);
    EXPECT_NE(fs.find("fragment();"), std::string::npos);
    // After "#line 1" the game's lines keep their numbers: line 6 is still line 6.
    for (const std::string& stage : {vs, fs}) {
        size_t start = stage.find("#line 1\n");
        ASSERT_NE(start, std::string::npos);
        size_t at = stage.find("uniform vec3 tinte;");
        EXPECT_EQ(at, start + 8);
    }
    size_t start = fs.find("#line 1\n") + 8, albedo = fs.find("ALBEDO = tinte");
    EXPECT_EQ(std::count(fs.begin() + long(start), fs.begin() + long(albedo), '\n'), 5);
    EXPECT_EQ(Shaders3D::fragment_stage("uniform float x;\n").find("fragment();"),
              std::string::npos);
}

TEST(Shaders3D, SpecializeTurnsOnlyDeclaredBoolsIntoConstants) {
    const std::string game =
        "uniform bool plano;\n"
        "uniform  bool\tligero ;\n"
        "uniform bool planos;\n"
        "uniform float vetas;\n"
        "void fragment() { if (plano && ligero) ALBEDO = vec3(vetas); }\n";
    const std::string out =
        Shaders3D::specialize(game, {{"plano", true}, {"ligero", false}, {"vetas", true}});
    struct Case {
        const char* text;
        bool present;
    };
    const Case cases[] = {
        {"const bool plano = true;", true}, {"const bool ligero = false;", true},
        {"uniform bool planos;", true},  // another name that starts the same
        {"uniform float vetas;", true},  // not a bool: left alone
        {"uniform bool plano;", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(out.find(c.text) != std::string::npos, c.present) << c.text;
    // Line numbers of compile errors still match the game's text.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), std::count(game.begin(), game.end(), '\n'));
}
