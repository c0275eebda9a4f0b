/*
 * Checks where a material's parameter values come from and how a game's shader text is turned into
 * stage code. A value set on the ShaderMaterial comes before the default held by its Shader, which
 * several materials can share. The Shaders3D functions take text and return text, so their results
 * are checked by searching for pieces of code and counting newlines. The last test joins both
 * halves: the slots that the Shader assigns steer the rewriting of the code as well as the packing
 * of each material's values.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "engine/3d/shader_material.h"
#include "engine/core/log.h"
#include "engine/render/shaders_3d.h"

using namespace engine;

TEST(ShaderMaterial, OwnValuesThenShaderDefaults) {
    auto shader = Shader::create("agua", "uniform float nivel;\nvoid fragment() {}\n");
    shader->set_default("nivel", 2.5);
    auto a = ShaderMaterial::create(shader), b = ShaderMaterial::create(shader);
    // Set on a alone: b uses the same shader and must still read the default of 2.5.
    a->set_shader_parameter("nivel", 4.0);
    EXPECT_DOUBLE_EQ(a->get_shader_parameter("nivel").to_float(), 4.0);
    EXPECT_DOUBLE_EQ(b->get_shader_parameter("nivel").to_float(), 2.5);
    EXPECT_TRUE(b->get_shader_parameter("nada").is_nil());
    EXPECT_EQ(a->name, "agua");
    EXPECT_FALSE(shader->has_vertex_function());
    // Spaces round the parentheses must not hide the entry point.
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
    // The body of the other stage's entry point has to go, since it uses names such as ALBEDO that
    // belong to that stage alone.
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
    // A text without fragment() must not get a call to it, as the call would name an undeclared
    // function.
    EXPECT_EQ(Shaders3D::fragment_stage("uniform float x;\n").find("fragment();"),
              std::string::npos);
}

TEST(Shaders3D, VaryingsBecomeTheStagesOutputsAndInputsFlatKept) {
    struct Case {
        const char* game;
        const char* vertex;
        const char* fragment;
    };
    // The third case mixes double spaces and a tab between the words. In the last one the keyword
    // is only the tail of a longer name, so the text must come back unchanged for both stages.
    const Case cases[] = {
        {"varying vec3 tinte;", "out vec3 tinte;", "in vec3 tinte;"},
        {"flat varying float corte;", "flat out float corte;", "flat in float corte;"},
        {"varying  flat\tint cual;", "flat out int cual;", "flat in int cual;"},
        {"float my_varying;", "float my_varying;", "float my_varying;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Shaders3D::varyings(c.game, true), c.vertex) << c.game;
        EXPECT_EQ(Shaders3D::varyings(c.game, false), c.fragment) << c.game;
    }
    // Lines stay where they were, so errors keep the game's line numbers.
    const std::string two = "varying vec2 a;\nflat varying vec4 b;\n";
    EXPECT_EQ(Shaders3D::varyings(two, true), "out vec2 a;\nflat out vec4 b;\n");
}

TEST(Shaders3D, SpecializeTurnsOnlyDeclaredBoolsIntoConstants) {
    const std::string game =
        "uniform bool plano;\n"
        "uniform  bool\tligero ;\n"
        "uniform bool planos;\n"
        "uniform float vetas;\n"
        "void fragment() { if (plano && ligero) ALBEDO = vec3(vetas); }\n";
    // vetas is requested although it is a float, and planos is a bool that isn't requested;
    // neither may change.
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
    // The semicolon in the searched text matters: "uniform bool plano;" isn't found inside
    // "uniform bool planos;", so the last case can be absent while the third is present.
    for (const auto& c : cases)
        EXPECT_EQ(out.find(c.text) != std::string::npos, c.present) << c.text;
    // Line numbers of compile errors still match the game's text.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), std::count(game.begin(), game.end(), '\n'));
}

TEST(ShaderMaterial, PerInstanceParametersTakeSlotsByTheirDeclaredType) {
    auto shader = Shader::create("rayo",
                                 "uniform vec4 color;\n"
                                 "uniform float fundido;  // = 1\n"
                                 "uniform float t;\n"
                                 "uniform vec4 otro;\n"
                                 "uniform bool activo;\n"
                                 "void fragment() { ALPHA = fundido * color.a; }\n");
    shader->set_srgb("color");
    LogCapture log;
    for (const char* n : {"color", "fundido", "t", "otro", "activo", "nada", "", "a b"})
        shader->set_instance_parameter(n);
    // Has to be checked before instance_slots() is called: these two warnings are for the empty
    // name and the one with a space, and that call brings the count to 4.
    EXPECT_EQ(log.warnings().size(), 2u) << "not names";
    const auto& slots = shader->instance_slots();
    ASSERT_EQ(slots.size(), 6u);
    // The first vec4 takes the single colour slot, and the floats take the components of the
    // values in turn: fundido x, t y. A name without a slot still has its entry in the list.
    const int want[] = {Shader::SLOT_COLOR, Shader::SLOT_VALUES, Shader::SLOT_VALUES + 1,
                        Shader::NO_SLOT,    Shader::NO_SLOT,     Shader::NO_SLOT};
    for (size_t i = 0; i < slots.size(); ++i) EXPECT_EQ(slots[i].slot, want[i]) << slots[i].name;
    EXPECT_EQ(log.warnings().size(), 4u) << "a second vec4 and a bool; not an undeclared name";

    // The stage reads them by name from the instance's values; line numbers are kept.
    const std::string code = Shaders3D::per_instance(shader->get_code(), slots);
    // The newline in front proves that "uniform" is gone and the name is now a plain global, which
    // the stage can assign.
    EXPECT_NE(code.find("\nfloat fundido;"), std::string::npos);
    EXPECT_NE(code.find("uniform vec4 otro;"), std::string::npos) << "left a uniform";
    EXPECT_EQ(std::count(code.begin(), code.end(), '\n'),
              std::count(shader->get_code().begin(), shader->get_code().end(), '\n'));
    const std::string fs = Shaders3D::fragment_stage(code, false, slots);
    EXPECT_NE(fs.find("color = v_param_color;"), std::string::npos);
    EXPECT_NE(fs.find("t = v_param_values.y;"), std::string::npos);

    // A material's values follow its own settings, then the shader's defaults; sRGB made linear.
    shader->set_default("fundido", 0.75);
    auto m = ShaderMaterial::create(shader);
    glm::vec4 c, v;
    m->instance_data(c, v);
    EXPECT_EQ(c, glm::vec4(0.0f)) << "no colour set or defaulted: zero, as a uniform reads";
    EXPECT_FLOAT_EQ(v.x, 0.75f);
    m->set_shader_parameter("color", Color(0.5f, 1.0f, 0.0f, 0.25f));
    m->set_shader_parameter("t", 2.0);
    m->instance_data(c, v);
    // 0.5 in sRGB is about 0.214 in linear light, while 1 stays 1. Alpha isn't a colour channel
    // and passes through unconverted.
    EXPECT_NEAR(c.r, 0.214f, 1e-3f);
    EXPECT_FLOAT_EQ(c.g, 1.0f);
    EXPECT_FLOAT_EQ(c.a, 0.25f);
    EXPECT_FLOAT_EQ(v.y, 2.0f);
    // Per-instance values leave the look alone; others change it.
    const uint64_t look = m->look_key();
    m->set_shader_parameter("fundido", 0.1);
    m->instance_data(c, v);
    EXPECT_FLOAT_EQ(v.x, 0.1f);
    // The key leaves out parameters that have a slot, so materials that differ only in those keep
    // equal keys. otro got no slot and remains a uniform, so setting it must change the key.
    EXPECT_EQ(m->look_key(), look);
    m->set_shader_parameter("otro", Color(1, 0, 0));
    EXPECT_NE(m->look_key(), look);
}
