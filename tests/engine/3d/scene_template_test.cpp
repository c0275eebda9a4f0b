/*
 * Imports models from the assets folder and tiny glTF files built in memory, then checks the
 * bones, meshes, materials, clips and warnings that come out. The tiny files start in triangle(),
 * which lays out the vertex bytes and edits a JSON text, and glb() wraps both into one binary. A
 * test varies a position, a joint index, a vertex count or a material and keeps the rest valid, so
 * a failure points at that one change. Where warnings matter, a LogCapture is made before the
 * import so that it sees them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <string>

#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/scene_template.h"
#include "engine/3d/skeleton_3d.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/log.h"
#include "tests/support/test_env.h"

using namespace engine;

namespace {

// A file that can't be opened gives empty Bytes and no error here; the test then fails on its
// first check of the template.
Bytes asset(const std::string& name) {
    std::ifstream in(test_support::source_dir() / "assets" / name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes the low byte first whatever the host's byte order, as binary glTF requires: 12 becomes 0C
// 00 00 00.
void put_u32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A binary glTF of one JSON chunk and one binary chunk.
Bytes glb(std::string json, Bytes bin) {
    while (json.size() % 4) json += ' ';
    while (bin.size() % 4) bin.push_back(0);
    // The padding comes first because the lengths written below must count it. JSON is padded with
    // spaces, which a parser skips, and the binary chunk with zeros.
    Bytes out;
    put_u32(out, 0x46546C67);  // "glTF"
    put_u32(out, 2);
    // The total counts the 12-byte header and the 8 bytes of length and type before each chunk:
    // 400 bytes of JSON and 96 of data give 12 + 8 + 400 + 8 + 96 = 524.
    put_u32(out, uint32_t(12 + 8 + json.size() + 8 + bin.size()));
    put_u32(out, uint32_t(json.size()));
    put_u32(out, 0x4E4F534A);  // "JSON"
    out.insert(out.end(), json.begin(), json.end());
    put_u32(out, uint32_t(bin.size()));
    put_u32(out, 0x004E4942);  // "BIN"
    out.insert(out.end(), bin.begin(), bin.end());
    return out;
}

// One skinned triangle: three positions (the first given) and one joint index per vertex; the
// position accessor claims `count` vertices.
Bytes triangle(float x0, uint8_t joint, const char* count = "3", const std::string& material = "") {
    // Three blocks in a row: 3 positions of 3 floats (36 bytes), 3 sets of 4 one-byte joints (12)
    // and 3 sets of 4 float weights (48). The offsets 0, 36 and 48 and the total of 96 are
    // repeated in the JSON's buffer views, so both must change together.
    Bytes bin(36 + 12 + 48, 0);
    const float pos[9] = {x0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::memcpy(bin.data(), pos, 36);
    // Sets bytes 36, 40 and 44, the first joint of each vertex. The weights 1, 0, 0, 0 make that
    // joint the only one that counts.
    for (int v = 0; v < 3; ++v) bin[size_t(36 + v * 4)] = joint;
    for (int v = 0; v < 3; ++v) {
        const float w[4] = {1, 0, 0, 0};
        std::memcpy(bin.data() + 48 + v * 16, w, 16);
    }
    // The skin lists a single joint, node 1, so 0 is the only joint index that is in range.
    std::string json = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0,1]}],
      "nodes":[{"name":"cuerpo","mesh":0,"skin":0},{"name":"raiz"}],
      "skins":[{"name":"Skeleton3D","joints":[1]}],
      "meshes":[{"primitives":[{"attributes":{"POSITION":0,"JOINTS_0":1,"WEIGHTS_0":2}}]}],
      "buffers":[{"byteLength":96}],
      "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},
                     {"buffer":0,"byteOffset":36,"byteLength":12},
                     {"buffer":0,"byteOffset":48,"byteLength":48}],
      "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},
                   {"bufferView":1,"componentType":5121,"count":3,"type":"VEC4"},
                   {"bufferView":2,"componentType":5126,"count":3,"type":"VEC4"}]})";
    // find() stops at the first match, which is the position accessor, so the joints and weights
    // keep their count of 3. The count is passed as text and can hold a number too large for an
    // int.
    json.replace(json.find("\"count\":3"), 9, std::string("\"count\":") + count);
    if (!material.empty()) {
        // The 14 characters replaced end with the brace that closes the attributes, so the
        // material index lands beside them in the primitive.
        json.replace(json.find("\"WEIGHTS_0\":2}"), 14, "\"WEIGHTS_0\":2},\"material\":0");
        // Goes in just before the root's closing brace. The text isn't checked, so a caller can
        // close the materials list itself and open further lists, leaving the last one for the
        // bracket added here.
        json.insert(json.size() - 1, ",\"materials\":[" + material + "]");
    }
    return glb(json, bin);
}

// The node is picked by name and the cast is unchecked, so that name must belong to a skeleton. A
// null result stays null through the cast, which is why callers assert on it first.
Skeleton3D* skeleton_of(Node& root) {
    return static_cast<Skeleton3D*>(root.find_child("Skeleton3D", true));
}

// Matrices are indexed by column and then row, so column 3, the translation, must be zero as well.
// The tolerance absorbs the rounding of the multiplied matrices.
void expect_identity(const Transform3D& m, const std::string& what) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(m[c][r], c == r ? 1.0f : 0.0f, 1e-4f) << what;
}

}  // namespace

TEST(SceneTemplate, ImportsTheWarriorsBonesMeshAndBox) {
    LogCapture log;
    auto t = SceneTemplate::load_from_memory(asset("personajes/guerrero_h.glb"), "guerrero_h.glb");
    ASSERT_FALSE(t->empty());
    EXPECT_TRUE(log.warnings().empty());

    const auto& bones = t->get_bones();
    ASSERT_EQ(bones.size(), 28u);
    // A missing name gives -2 because -1 already means "no parent"; otherwise a misspelt parent
    // would match a root bone.
    auto index = [&](const std::string& name) {
        for (size_t i = 0; i < bones.size(); ++i)
            if (bones[i].name == name) return int(i);
        return -2;
    };
    EXPECT_EQ(bones[size_t(index("mixamorig_Hips"))].parent, -1);
    const std::pair<const char*, const char*> parents[] = {
        {"mixamorig_Spine", "mixamorig_Hips"},
        {"mixamorig_Head", "mixamorig_Neck"},
        {"mixamorig_LeftHand", "mixamorig_LeftForeArm"},
        {"mixamorig_RightUpLeg", "mixamorig_Hips"},
        {"dedos1.R", "mixamorig_RightHand"},
        {"pulgar.L", "mixamorig_LeftHand"}};
    for (auto [bone, parent] : parents) {
        // Must stay an ASSERT: the next line uses the index, and -2 turned into a size_t would
        // read far out of bounds.
        ASSERT_GE(index(bone), 0) << bone;
        EXPECT_EQ(bones[size_t(index(bone))].parent, index(parent)) << bone;
    }
    // This forces bone 0 to be a root, and lets a single forward pass work out global transforms.
    for (size_t i = 0; i < bones.size(); ++i) EXPECT_LT(bones[i].parent, int(i));  // parents first
    EXPECT_NEAR(bones[size_t(index("mixamorig_Hips"))].rest[3].y, 0.95f, 1e-5f);

    // The skeleton of an instance: the file's binds undo the T pose's global rest.
    auto body = t->instance();
    Skeleton3D* sk = skeleton_of(*body);
    ASSERT_NE(sk, nullptr);
    ASSERT_EQ(sk->get_bone_count(), 28);
    for (int b = 0; b < sk->get_bone_count(); ++b)
        expect_identity(sk->get_bone_inverse_bind(b) * sk->get_bone_global_rest(b),
                        sk->get_bone_name(b));
    // The rig's frames: a bone's +y points at its first child, and a hand's +z, across the
    // knuckles, to the front.
    const std::pair<const char*, const char*> toward[] = {
        {"mixamorig_Spine", "mixamorig_Spine1"},
        {"mixamorig_RightHand", "dedos1.R"},
        {"mixamorig_LeftHand", "dedos1.L"},
        {"mixamorig_LeftLeg", "mixamorig_LeftFoot"},
        {"mixamorig_RightFoot", "mixamorig_RightToeBase"}};
    for (auto [bone, child] : toward) {
        // Column 3 of a global rest is the bone's origin and column 1 its +y axis. A dot product
        // above 0.9999 between unit vectors allows an angle of about 0.8 degrees.
        const Transform3D g = sk->get_bone_global_rest(sk->find_bone(bone));
        const Vector3 to = Vector3(sk->get_bone_global_rest(sk->find_bone(child))[3] - g[3]);
        EXPECT_GT(glm::dot(glm::normalize(Vector3(g[1])), glm::normalize(to)), 0.9999f) << bone;
    }
    for (const char* hand : {"mixamorig_RightHand", "mixamorig_LeftHand"})
        EXPECT_GT(Vector3(sk->get_bone_global_rest(sk->find_bone(hand))[2]).z, 0.9999f) << hand;

    ASSERT_EQ(t->get_meshes().size(), 1u);
    const Mesh& mesh = *t->get_meshes()[0];
    EXPECT_EQ(mesh.get_surface_count(), 8);
    size_t vertices = 0;
    for (int s = 0; s < mesh.get_surface_count(); ++s) {
        const auto& a = mesh.get_surface(s).arrays;
        vertices += a.vertex_count();
        EXPECT_EQ(a.joints.size(), a.vertex_count());
        EXPECT_EQ(a.weights.size(), a.vertex_count());
        EXPECT_EQ(a.normals.size(), a.vertex_count());
        for (const auto& j : a.joints) EXPECT_LT(j.x, 28);
        ASSERT_NE(mesh.get_surface(s).material, nullptr);
    }
    EXPECT_EQ(vertices, 888u);
    // The eight surfaces added up and the template's own list of positions must reach the same
    // 888, so a surface missing from either one shows.
    EXPECT_EQ(t->get_positions().size(), 888u);
    EXPECT_NEAR(t->get_aabb().position.y, 0.0f, 1e-4f);
    EXPECT_NEAR(t->get_aabb().end().y, 1.8266f, 1e-3f);
}

TEST(SceneTemplate, ImportsTheSharedClips) {
    LogCapture log;
    auto t = SceneTemplate::load_from_memory(asset("animaciones/humanoide.res"), "humanoide.res");
    // A file with bones and clips but no mesh still counts as not empty.
    ASSERT_FALSE(t->empty());
    EXPECT_TRUE(log.warnings().empty());
    EXPECT_TRUE(t->get_meshes().empty());
    EXPECT_EQ(t->get_bones().size(), 28u);
    const auto& lib = *t->get_animations();
    EXPECT_EQ(lib.size(), 55u);
    const std::pair<const char*, float> lengths[] = {
        {"reposo", 3.0f}, {"correr", 0.7f}, {"morir", 1.6f}, {"andar", 1.0f}};
    for (auto [name, length] : lengths) {
        ASSERT_TRUE(lib.has_animation(name)) << name;
        EXPECT_NEAR(lib.get_animation(name)->get_length(), length, 1e-5f) << name;
    }
    // The hips' turn in the walk, at its second key and halfway to it.
    auto andar = lib.get_animation("andar");
    int hips = -1;
    // The path alone isn't enough, since a position track of the same bone could share it; the
    // type picks the rotation. If nothing matches, hips stays -1 and the ASSERT stops the test
    // before sampling.
    for (int i = 0; i < andar->get_track_count(); ++i)
        if (andar->get_track_path(i) == "Skeleton3D:mixamorig_Hips" &&
            andar->get_track_type(i) == Animation::TRACK_ROTATION)
            hips = i;
    ASSERT_GE(hips, 0);
    Quaternion q = andar->sample_rotation(hips, 0.0625f);
    EXPECT_NEAR(q.y, 0.02004f, 1e-5f);
    EXPECT_NEAR(q.w, 0.9998f, 1e-4f);
    // Half of 0.02004 is 0.01002: the first key's y is about zero, and for so small a turn
    // interpolating the rotation halves y almost exactly.
    EXPECT_NEAR(andar->sample_rotation(hips, 0.03125f).y, 0.01002f, 1e-4f);
}

TEST(SceneTemplate, InstancesShareMeshesButNotPoses) {
    auto t = SceneTemplate::load_from_memory(asset("personajes/guerrero_h.glb"), "guerrero_h.glb");
    auto a = t->instance();
    auto b = t->instance();
    // The root takes the source name without its extension.
    EXPECT_EQ(a->get_name(), "guerrero_h");
    Skeleton3D* sa = skeleton_of(*a);
    Skeleton3D* sb = skeleton_of(*b);
    ASSERT_TRUE(sa && sb);
    EXPECT_NE(sa, sb);
    const int head = sa->find_bone("mixamorig_Head");
    sa->set_bone_pose_rotation(head, glm::angleAxis(1.0f, Vector3(0, 1, 0)));
    // w is the cosine of half the angle. Were the pose shared, the turn of 1 radian would show
    // here as cos(0.5), about 0.88, instead of 1.
    EXPECT_NEAR(sb->get_bone_pose(head).rotation.w, 1.0f, 1e-6f);

    std::vector<const Mesh*> meshes;
    for (Node* root : {static_cast<Node*>(a.get()), static_cast<Node*>(b.get())})
        for (Node* n : root->get_children())
            if (auto* mi = dynamic_cast<MeshInstance3D*>(n)) meshes.push_back(mi->get_mesh().get());
    // Only direct children of the two roots were searched, so one mesh instance is expected right
    // under each of them.
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0], meshes[1]);
    EXPECT_EQ(meshes[0], t->get_meshes()[0].get());
}

TEST(SceneTemplate, AHandMadeTriangleImports) {
    LogCapture log;
    auto t = SceneTemplate::load_from_memory(triangle(-1.0f, 0), "tri.glb");
    ASSERT_FALSE(t->empty());
    EXPECT_TRUE(log.warnings().empty());
    ASSERT_EQ(t->get_bones().size(), 1u);
    EXPECT_EQ(t->get_bones()[0].name, "raiz");
    // Counter-clockwise in the file, clockwise here.
    const auto& idx = t->get_meshes()[0]->get_surface(0).arrays.indices;
    // The file has no indices, so the import numbers the vertices 0, 1, 2 itself and swaps the
    // last two to reverse the winding.
    EXPECT_EQ(idx, (std::vector<uint32_t>{0, 2, 1}));
    // The given x of -1 is the smallest of the three (-1, 1 and 0), so it sets the low side of the
    // box.
    EXPECT_NEAR(t->get_aabb().position.x, -1.0f, 1e-6f);
}

TEST(SceneTemplate, MaterialsFollowMetalRoughness) {
    LogCapture log;
    auto t = SceneTemplate::load_from_memory(
        triangle(0.0f, 0, "3",
                 R"({"name":"capa","pbrMetallicRoughness":{"baseColorFactor":[0.5,0.25,1,0.75],
                     "metallicFactor":0.2,"roughnessFactor":0.6},"emissiveFactor":[1,0.5,0],
                     "doubleSided":true,"alphaMode":"MASK","alphaCutoff":0.3,
                     "extensions":{"KHR_materials_specular":{"specularFactor":1.6}}})"),
        "capa.glb");
    ASSERT_FALSE(t->empty());
    EXPECT_TRUE(log.warnings().empty());
    auto m =
        std::dynamic_pointer_cast<StandardMaterial3D>(t->get_meshes()[0]->get_surface(0).material);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, "capa");
    EXPECT_EQ(m->albedo_color, Color(0.5f, 0.25f, 1.0f, 0.75f));
    EXPECT_FLOAT_EQ(m->metallic, 0.2f);
    EXPECT_FLOAT_EQ(m->roughness, 0.6f);
    // The file's 1.6 is halved to 0.8, so the highlight may go above the default of 0.5.
    EXPECT_FLOAT_EQ(m->specular, 0.8f) << "glTF's factor 1 is our 0.5";
    EXPECT_TRUE(m->emission_enabled);
    EXPECT_EQ(m->emission, Color(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(m->cull_mode, Material::CULL_DISABLED);
    EXPECT_EQ(m->transparency, StandardMaterial3D::TRANSPARENCY_ALPHA_SCISSOR);
    // A cut-out material keeps or drops whole pixels and isn't blended, so it must not be marked
    // transparent; the BLEND material below must be.
    EXPECT_FALSE(m->transparent);
    EXPECT_FLOAT_EQ(m->alpha_scissor_threshold, 0.3f);

    // This material gives nothing but its alpha mode, so the other checks on it pin the defaults:
    // specular 0.5, no emission, back faces culled.
    auto blend = SceneTemplate::load_from_memory(triangle(0.0f, 0, "3", R"({"alphaMode":"BLEND"})"),
                                                 "velo.glb");
    auto b = std::dynamic_pointer_cast<StandardMaterial3D>(
        blend->get_meshes()[0]->get_surface(0).material);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->transparent);
    EXPECT_FLOAT_EQ(b->specular, 0.5f);
    EXPECT_FALSE(b->emission_enabled);
    EXPECT_EQ(b->cull_mode, Material::CULL_BACK);
}

// glTF packs roughness in the green channel and metalness in the blue one of a single image, so
// both slots must hold the same texture and differ only in the channel they read.
TEST(SceneTemplate, APackedMetalRoughnessTextureAndANormalMapImport) {
    // One 1 x 1 PNG as every texture of the material (the helper closes the list of images
    // as the one of materials).
    const std::string material =
        R"({"name":"piedra","pbrMetallicRoughness":{"metallicRoughnessTexture":{"index":0}},
            "normalTexture":{"index":0,"scale":0.5}}],
            "textures":[{"source":0}],
            "images":[{"mimeType":"image/png","uri":"data:image/png;base64,)"
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+"
        "M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="
        R"("})";
    LogCapture log;
    auto t = SceneTemplate::load_from_memory(triangle(0.0f, 0, "3", material), "piedra.glb");
    // front() is evaluated only when the assertion fails, and then the list has at least one
    // entry.
    ASSERT_TRUE(log.warnings().empty()) << log.warnings().front();
    ASSERT_FALSE(t->empty());
    auto m =
        std::dynamic_pointer_cast<StandardMaterial3D>(t->get_meshes()[0]->get_surface(0).material);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->roughness_texture, nullptr);
    EXPECT_EQ(m->metallic_texture, m->roughness_texture) << "one texture serves both";
    EXPECT_EQ(m->roughness_texture_channel, StandardMaterial3D::CHANNEL_GREEN);
    EXPECT_EQ(m->metallic_texture_channel, StandardMaterial3D::CHANNEL_BLUE);
    EXPECT_TRUE(m->normal_enabled);
    // The normal map refers to the same index 0, so it must reuse the texture object already made
    // for that index.
    EXPECT_EQ(m->normal_texture, m->roughness_texture);
    EXPECT_FLOAT_EQ(m->normal_scale, 0.5f);
}

TEST(SceneTemplate, BadFilesGiveAWarningAndAnEmptyTemplate) {
    const Bytes warrior = asset("personajes/guerrero_h.glb");
    Bytes garbage(300);
    // A fixed pattern that starts 11, 48, 85, 122 gives the same bytes on every run and doesn't
    // begin with the "glTF" mark.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 37 + 11);
    // Each entry breaks one rule. Ten bytes are less than the 12-byte header; joint 3 doesn't
    // exist in a skin of one; 4 positions need 48 bytes where the view has 36. The enormous count
    // is 2^62, and 2^62 times 12 bytes is 3 times 2^64, which wraps to 0 in 64 bits, so a size
    // check that multiplies first would let it through.
    const struct {
        const char* source;
        Bytes data;
    } cases[] = {
        {"cortado.glb", Bytes(warrior.begin(), warrior.begin() + long(warrior.size() / 2))},
        {"cabecera.glb", Bytes(warrior.begin(), warrior.begin() + 10)},
        {"basura.glb", garbage},
        {"vacio.glb", {}},
        {"hueso_fuera.glb", triangle(0.0f, 3)},
        {"nan.glb", triangle(std::numeric_limits<float>::quiet_NaN(), 0)},
        {"infinito.glb", triangle(std::numeric_limits<float>::infinity(), 0)},
        {"cuenta.glb", triangle(0.0f, 0, "4")},
        {"cuenta_enorme.glb", triangle(0.0f, 0, "4611686018427387904")},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps the count at exactly one warning per file.
        LogCapture log;
        auto t = SceneTemplate::load_from_memory(c.data, c.source);
        EXPECT_TRUE(t->empty()) << c.source;
        ASSERT_EQ(log.warnings().size(), 1u) << c.source;
        EXPECT_NE(log.warnings()[0].find(c.source), std::string::npos) << log.warnings()[0];
        // An empty template must still give a root node, just one without children, so a caller
        // needs no null check.
        EXPECT_EQ(t->instance()->get_child_count(), 0) << c.source;
    }
    LogCapture log;
    // Loading by path follows the same rule: a missing file gives an empty template, while
    // ResourceLoader::load gives null.
    EXPECT_TRUE(SceneTemplate::load("res://no_existe.glb")->empty());
    EXPECT_TRUE(log.contains("no_existe.glb"));
}

TEST(SceneTemplate, TheBaseColoursTextureTransformBecomesTheFirstUvsScaleAndOffset) {
    // A texture without an image: the transform is read from the reference to it.
    struct Case {
        const char* transform;
        Vector2 scale, offset;
        bool warns;
    };
    // Parts left out keep their neutral value, scale 1 or offset 0. A rotation can't be expressed
    // as scale and offset, so it is reported and dropped while the offset beside it still applies.
    const Case cases[] = {
        {R"({"offset":[0.25,0.5],"scale":[3,2]})", {3, 2}, {0.25f, 0.5f}, false},
        {R"({"scale":[4,4]})", {4, 4}, {0, 0}, false},
        {R"({"offset":[0.5,0],"rotation":1.57})", {1, 1}, {0.5f, 0}, true},
    };
    for (const Case& c : cases) {
        // The four braces close the extensions, the texture reference, the metal-roughness block
        // and the material. The textures list is left open for the bracket that triangle() adds.
        const std::string material =
            std::string(R"({"name":"losa","pbrMetallicRoughness":{"baseColorTexture":{"index":0,
                "extensions":{"KHR_texture_transform":)") +
            c.transform + R"(}}}}],"textures":[{})";
        LogCapture log;
        auto t = SceneTemplate::load_from_memory(triangle(0.0f, 0, "3", material), "losa.glb");
        ASSERT_FALSE(t->empty()) << c.transform;
        auto m = std::dynamic_pointer_cast<StandardMaterial3D>(
            t->get_meshes()[0]->get_surface(0).material);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(Vector2(m->uv1_scale), c.scale) << c.transform;
        EXPECT_EQ(Vector2(m->uv1_offset), c.offset) << c.transform;
        // Searches every warning for the word and asserts no count, so a warning about something
        // else doesn't matter. The import's message has to keep the word "turn".
        bool turned = false;
        for (const auto& w : log.warnings()) turned = turned || w.find("turn") != std::string::npos;
        EXPECT_EQ(turned, c.warns) << c.transform;
    }
}
