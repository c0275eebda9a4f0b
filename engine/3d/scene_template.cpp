/*
 * Turns the bytes of a binary glTF into a SceneTemplate and builds fresh node trees from that
 * template. Both load functions and the registered resource loader end in _import_memory, which
 * parses with tinygltf and then hands the model to one GltfImporter. The importer works in stages
 * (skin, materials, meshes, nodes, animations), and later stages look things up in tables the
 * earlier ones filled. Bad data throws ImportError, which _import_memory logs and answers with an
 * empty template that knows only its source. instance() only reads the template, so one import can
 * serve several trees.
 */
#include "engine/3d/scene_template.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/skeleton_3d.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/log.h"
#include "engine/gfx/texture.h"
#include "engine/io/file_access.h"
#include "engine/io/image.h"
#include "engine/io/resource_loader.h"

// tinygltf's implementation lives here; images are decoded by our own Image (stb is built once,
// in engine/io), so tinygltf only hands over their bytes.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

namespace engine {

namespace {

// Bad data found while importing; the message names what was wrong.
struct ImportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// tinygltf calls this in place of a decoder. It copies the encoded bytes and reports success so
// that parsing goes on; _texture decodes them later, and only for images that a material uses.
bool keep_image_bytes(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                      const unsigned char* bytes, int size, void*) {
    image->image.assign(bytes, bytes + size);
    image->width = -1;  // still encoded
    return true;
}

// True for n = 0, so a node that gives no transform at all passes. One NaN or infinity among the
// values is enough to fail.
bool finite(const float* f, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(f[i])) return false;
    return true;
}

// Reads one number of an accessor as a float. p may sit at any byte offset, so wider types are
// copied out with memcpy rather than read through a cast pointer. Normalized integers are scaled
// to 0..1, or to -1..1 when signed: an unsigned byte 255 becomes 1.0, and without the flag stays
// 255.0.
float component(const unsigned char* p, int type, bool normalized) {
    switch (type) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT: {
            float f;
            std::memcpy(&f, p, 4);
            return f;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
            return normalized ? *p / 255.0f : float(*p);
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
            float v = float(int8_t(*p));
            // The signed range has one more step below zero than above: -128 / 127 is about
            // -1.008, so it is clamped and both -128 and -127 read as -1.
            return normalized ? std::max(v / 127.0f, -1.0f) : v;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return normalized ? v / 65535.0f : float(v);
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
            int16_t v;
            std::memcpy(&v, p, 2);
            return normalized ? std::max(v / 32767.0f, -1.0f) : float(v);
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return float(v);
        }
        default:
            throw ImportError("unknown component type");
    }
}

}  // namespace

// One import of one model into one template. It keeps references to both, so they must outlive it,
// and its stages append to the template, so run() expects a new, empty one and is called once.
// After a throw the template may be half filled and has to be dropped.
class GltfImporter {
public:
    GltfImporter(const tinygltf::Model& m, SceneTemplate& t) : _m(m), _t(t) {}

    // The order matters. Meshes translate joint numbers through the skin's bone table and pick
    // from the materials; nodes check their mesh index against the meshes read and skip the
    // joints; animations find their bones through the skin.
    void run() {
        if (_m.scenes.empty() && _m.nodes.empty()) throw ImportError("no scene");
        _read_skin();
        _read_materials();
        _read_meshes();
        _read_nodes();
        _read_animations();
    }

private:
    // Every element of an accessor as `n` floats (integers as their values), bounds checked.
    std::vector<float> _floats(int index, int n) const {
        // An absent accessor (-1) throws like any other bad index, so callers test optional
        // attributes before they ask for them.
        if (index < 0 || size_t(index) >= _m.accessors.size())
            throw ImportError("accessor out of range");
        const auto& a = _m.accessors[size_t(index)];
        if (a.sparse.isSparse) throw ImportError("sparse accessors are not supported");
        const int comps = tinygltf::GetNumComponentsInType(uint32_t(a.type));
        // The element type has to match exactly: asking for 3 floats accepts a VEC3 and refuses a
        // VEC4 instead of cutting it short.
        if (comps != n) throw ImportError("accessor of the wrong type");
        if (a.bufferView < 0) {
            // All zeros, as glTF says; the count is bounded so a lying file cannot exhaust memory.
            if (a.count > (size_t(1) << 24)) throw ImportError("accessor too large");
            return std::vector<float>(a.count * size_t(n), 0.0f);
        }
        if (size_t(a.bufferView) >= _m.bufferViews.size())
            throw ImportError("buffer view out of range");
        const auto& v = _m.bufferViews[size_t(a.bufferView)];
        if (v.buffer < 0 || size_t(v.buffer) >= _m.buffers.size())
            throw ImportError("buffer out of range");
        const auto& b = _m.buffers[size_t(v.buffer)].data;
        const int csize = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
        if (csize <= 0) throw ImportError("unknown component type");
        // Bytes of one tightly packed element: 12 for a VEC3 of floats. A byteStride of 0 means
        // the elements follow each other with no gap, so the stride is then this same size.
        const size_t elem = size_t(csize) * size_t(n);
        const size_t stride = v.byteStride ? v.byteStride : elem;
        // The length is compared with what is left after the offset instead of adding the two, as
        // a huge sum could wrap round and pass. The first test makes the subtraction valid.
        if (v.byteOffset > b.size() || v.byteLength > b.size() - v.byteOffset)
            throw ImportError("buffer view runs past its buffer");
        // An empty accessor has to leave here: the count - 1 below would wrap round to a huge
        // number.
        if (a.count == 0) return {};
        // Every element takes at least one byte of the view, which keeps the sums below small.
        if (a.count > v.byteLength || stride > v.byteLength || a.byteOffset > v.byteLength)
            throw ImportError("accessor runs past its buffer");
        // The last element needs its own bytes but not the gap after it. Three VEC3s of floats at
        // stride 32 and offset 12 need 12 + 32 * 2 + 12 = 88 bytes, not 108.
        const size_t need = a.byteOffset + stride * (a.count - 1) + elem;
        if (need > v.byteLength) throw ImportError("accessor runs past its buffer");
        std::vector<float> out(a.count * size_t(n), 0.0f);
        const unsigned char* base = b.data() + v.byteOffset + a.byteOffset;
        for (size_t i = 0; i < a.count; ++i)
            for (int c = 0; c < n; ++c)
                out[i * size_t(n) + size_t(c)] = component(
                    base + i * stride + size_t(c) * size_t(csize), a.componentType, a.normalized);
        // Callers rely on this: vertices, binds, key times and key values that come from here are
        // finite numbers.
        if (!finite(out.data(), out.size())) throw ImportError("values that are not finite");
        return out;
    }

    // `at` counts floats, not bytes or matrices: the bind matrix of joint 2 starts at 32. The
    // caller makes sure that 16 floats follow it.
    static Transform3D _matrix(const std::vector<float>& f, size_t at) {
        Transform3D m;
        std::memcpy(&m[0][0], f.data() + at, 16 * sizeof(float));  // both column major
        return m;
    }

    // Fills the position, rotation and scale of d from either form a glTF node may use, a matrix
    // or separate parts. Parts the node does not give keep the defaults of NodeDesc.
    void _local(const tinygltf::Node& n, SceneTemplate::NodeDesc& d) const {
        std::vector<float> f;
        // The matrix goes in first, so that when there is one its 16 floats start at index 0,
        // where _matrix reads them below. The check comes after the conversion, since a double too
        // large for a float only becomes infinite there.
        for (double x : n.matrix) f.push_back(float(x));
        for (double x : n.translation) f.push_back(float(x));
        for (double x : n.rotation) f.push_back(float(x));
        for (double x : n.scale) f.push_back(float(x));
        if (!finite(f.data(), f.size())) throw ImportError("node '" + n.name + "' is not finite");
        // A matrix wins over separate parts. A throwaway Node3D splits it, so the template gets
        // the same position, rotation and scale that a node given this matrix would report.
        if (n.matrix.size() == 16) {
            Node3D tmp;
            tmp.set_transform(_matrix(f, 0));
            d.position = tmp.get_position();
            d.rotation = tmp.get_rotation();
            d.scale = tmp.get_scale();
            return;
        }
        if (n.translation.size() == 3)
            d.position = Vector3(n.translation[0], n.translation[1], n.translation[2]);
        if (n.rotation.size() == 4) {
            // glTF stores x, y, z, w while this constructor takes w first.
            Quaternion q(float(n.rotation[3]), float(n.rotation[0]), float(n.rotation[1]),
                         float(n.rotation[2]));
            // A quaternion of almost no length has no direction to keep, and normalizing it would
            // divide by about zero.
            if (glm::length(q) < 1e-6f) throw ImportError("node '" + n.name + "' zero rotation");
            d.rotation = glm::normalize(q);
        }
        if (n.scale.size() == 3) d.scale = Vector3(n.scale[0], n.scale[1], n.scale[2]);
    }

    // Scale applies first, then rotation, then translation. With scale 2, no turn and position (0,
    // 3, 0), the point (1, 0, 0) lands on (2, 3, 0).
    static Transform3D _trs(const SceneTemplate::NodeDesc& d) {
        return glm::translate(Transform3D(1.0f), d.position) * glm::mat4_cast(d.rotation) *
               glm::scale(Transform3D(1.0f), d.scale);
    }

    // One skin at most: the generated bodies have one, named after the skeleton node.
    void _read_skin() {
        // Without a skin the bone tables stay empty: no node is taken for a joint, and
        // _read_animations finds no bone to make tracks for.
        if (_m.skins.empty()) return;
        if (_m.skins.size() > 1) log_warning("[Gltf] " + _src() + ": only the first skin is used.");
        const auto& skin = _m.skins[0];
        const size_t count = skin.joints.size();
        // glTF nodes list only their children, so the links are turned round here to let the
        // joints look upwards. -1 marks a node without a parent.
        std::vector<int> parent_node(_m.nodes.size(), -1);
        for (size_t i = 0; i < _m.nodes.size(); ++i)
            for (int c : _m.nodes[i].children) {
                if (c < 0 || size_t(c) >= _m.nodes.size()) throw ImportError("child out of range");
                parent_node[size_t(c)] = int(i);
            }
        std::map<int, int> joint_of_node;
        for (size_t j = 0; j < count; ++j) {
            int n = skin.joints[j];
            if (n < 0 || size_t(n) >= _m.nodes.size()) throw ImportError("joint out of range");
            // A node can stand for one bone only, as _joint_nodes maps each joint node to a single
            // bone.
            if (!joint_of_node.emplace(n, int(j)).second) throw ImportError("joint listed twice");
        }
        // A bone's parent is its nearest ancestor among the joints.
        std::vector<int> parent_joint(count, -1);
        // Example: nodes 0 > 1 > 2 with joints listed as [2, 0]. Joint 0 is node 2; its parent
        // node 1 is no joint, so the walk goes on to node 0, which is joint 1. parent_joint
        // becomes {1, -1}.
        for (size_t j = 0; j < count; ++j) {
            int p = parent_node[size_t(skin.joints[j])];
            while (p >= 0 && !joint_of_node.count(p)) p = parent_node[size_t(p)];
            parent_joint[j] = p >= 0 ? joint_of_node[p] : -1;
        }
        // Parents first: bones are numbered in depth-first order of the joints.
        _bone_of_joint.assign(count, -1);
        std::vector<std::vector<int>> kids(count);
        std::vector<int> order;
        for (size_t j = 0; j < count; ++j)
            if (parent_joint[j] >= 0) kids[size_t(parent_joint[j])].push_back(int(j));
        std::vector<int> stack;
        // Pushed last to first because the stack gives back the newest entry: top joints, and the
        // children of each joint below, come out in the order the file lists them.
        for (size_t j = count; j-- > 0;)
            if (parent_joint[j] < 0) stack.push_back(int(j));
        while (!stack.empty()) {
            int j = stack.back();
            stack.pop_back();
            // The number of joints already placed is the new bone's index. In the example above
            // joint 1 comes out first and gets bone 0, then joint 0 gets bone 1, so _bone_of_joint
            // is {1, 0}.
            _bone_of_joint[size_t(j)] = int(order.size());
            order.push_back(j);
            for (size_t k = kids[size_t(j)].size(); k-- > 0;) stack.push_back(kids[size_t(j)][k]);
        }
        std::vector<float> inv;
        if (skin.inverseBindMatrices >= 0) {
            inv = _floats(skin.inverseBindMatrices, 16);
            // Spare matrices after the last joint are ignored; fewer than one per joint would make
            // _matrix read past the end.
            if (inv.size() < count * 16) throw ImportError("too few inverse binds");
        }
        // Appending in this order makes a bone's place in _bones equal its number in
        // _bone_of_joint, with its parent already in the list. The inverse binds stay in the
        // file's joint order, so they are looked up by j and not by bone.
        for (int j : order) {
            const auto& node = _m.nodes[size_t(skin.joints[size_t(j)])];
            SceneTemplate::NodeDesc d;
            _local(node, d);
            SceneTemplate::Bone b;
            b.name = node.name.empty() ? "bone_" + std::to_string(j) : node.name;
            b.parent =
                parent_joint[size_t(j)] >= 0 ? _bone_of_joint[size_t(parent_joint[size_t(j)])] : -1;
            b.rest = _trs(d);
            b.inverse_bind = inv.empty() ? Transform3D(1.0f) : _matrix(inv, size_t(j) * 16);
            // Animation tracks address a bone by name, so two bones of one name could not be told
            // apart. A made-up name such as bone_3 can also meet one from the file, and is refused
            // the same way.
            for (const auto& other : _t._bones)
                if (other.name == b.name) throw ImportError("bone '" + b.name + "' named twice");
            _t._bones.push_back(std::move(b));
        }
        if (inv.empty()) {
            // Without binds the rest pose is the bind pose.
            std::vector<Transform3D> global(_t._bones.size());
            // One pass is enough because a parent comes before its children, so its global matrix
            // is ready when they need it.
            for (size_t i = 0; i < _t._bones.size(); ++i) {
                const auto& b = _t._bones[i];
                global[i] = b.parent >= 0 ? global[size_t(b.parent)] * b.rest : b.rest;
                _t._bones[i].inverse_bind = glm::inverse(global[i]);
            }
        }
        for (const auto& [node, joint] : joint_of_node)
            _joint_nodes[node] = _bone_of_joint[size_t(joint)];
        // This name is the first half of the track paths, and names the skeleton node that
        // _read_nodes adds when no node of the file can serve as one.
        _skin_name = skin.name.empty() ? "Skeleton3D" : skin.name;
    }

    // Makes one material per glTF material, in the file's order, because primitives refer to them
    // by index. Textures come from _texture, which gives null for an absent one.
    void _read_materials() {
        for (const auto& gm : _m.materials) {
            auto mat = StandardMaterial3D::create();
            mat->name = gm.name;
            const auto& pbr = gm.pbrMetallicRoughness;
            if (pbr.baseColorFactor.size() == 4)
                mat->albedo_color = Color(pbr.baseColorFactor[0], pbr.baseColorFactor[1],
                                          pbr.baseColorFactor[2], pbr.baseColorFactor[3]);
            mat->metallic = float(pbr.metallicFactor);
            mat->roughness = float(pbr.roughnessFactor);
            mat->albedo_texture = _texture(pbr.baseColorTexture.index);
            // One packed texture: roughness in green, metalness in blue (the channels' defaults).
            mat->roughness_texture = _texture(pbr.metallicRoughnessTexture.index);
            mat->metallic_texture = mat->roughness_texture;
            if (gm.normalTexture.index >= 0) {
                mat->normal_texture = _texture(gm.normalTexture.index);
                // When the image cannot be decoded the normal map stays off, instead of being on
                // with no texture.
                mat->normal_enabled = mat->normal_texture != nullptr;
                mat->normal_scale = float(gm.normalTexture.scale);
            }
            // Emission turns on for a factor above zero in some channel or for a texture; a black
            // factor alone leaves it off.
            if (gm.emissiveFactor.size() == 3 &&
                (gm.emissiveFactor[0] > 0 || gm.emissiveFactor[1] > 0 || gm.emissiveFactor[2] > 0 ||
                 gm.emissiveTexture.index >= 0)) {
                mat->emission_enabled = true;
                mat->emission =
                    Color(gm.emissiveFactor[0], gm.emissiveFactor[1], gm.emissiveFactor[2], 1.0f);
                mat->emission_texture = _texture(gm.emissiveTexture.index);
            }
            // glTF's default dielectric reflects 0.04 head-on, as our specular 0.5 does.
            if (auto ext = gm.extensions.find("KHR_materials_specular");
                ext != gm.extensions.end() && ext->second.Has("specularFactor") &&
                ext->second.Get("specularFactor").IsNumber())
                mat->specular = float(std::clamp(
                    ext->second.Get("specularFactor").GetNumberAsDouble() * 0.5, 0.0, 1.0));
            _read_texture_transform(gm, *mat);
            if (gm.doubleSided) mat->cull_mode = Material::CULL_DISABLED;
            // Other modes, OPAQUE among them, keep the transparency a new material has. The cutoff
            // matters only to MASK and is read only there.
            if (gm.alphaMode == "BLEND") {
                mat->set_transparency(StandardMaterial3D::TRANSPARENCY_ALPHA);
            } else if (gm.alphaMode == "MASK") {
                mat->set_transparency(StandardMaterial3D::TRANSPARENCY_ALPHA_SCISSOR);
                mat->alpha_scissor_threshold = float(gm.alphaCutoff);
            }
            // Checked after the conversion to float, where too large a double has turned infinite.
            // The texture transform has its own check.
            const float f[] = {mat->albedo_color.r, mat->albedo_color.g,
                               mat->albedo_color.b, mat->albedo_color.a,
                               mat->metallic,       mat->roughness,
                               mat->emission.r,     mat->emission.g,
                               mat->emission.b,     mat->alpha_scissor_threshold,
                               mat->normal_scale};
            if (!finite(f, std::size(f)))
                throw ImportError("material '" + gm.name + "' is not finite");
            _materials.push_back(mat);
        }
    }

    // KHR_texture_transform of the base colour (else the first texture that has one) as the
    // first UV's scale and offset: a prop's tiled stone repeats as its author set it. Our
    // material has one transform for every texture, and no turn: a rotation is left out.
    void _read_texture_transform(const tinygltf::Material& gm, StandardMaterial3D& mat) {
        // The order of this list is the order of preference; the first entry with the extension
        // decides.
        const tinygltf::ExtensionMap* maps[] = {
            &gm.pbrMetallicRoughness.baseColorTexture.extensions,
            &gm.pbrMetallicRoughness.metallicRoughnessTexture.extensions,
            &gm.normalTexture.extensions, &gm.emissiveTexture.extensions};
        for (const auto* m : maps) {
            auto ext = m->find("KHR_texture_transform");
            if (ext == m->end() || !ext->second.IsObject()) continue;
            const tinygltf::Value& v = ext->second;
            // A missing key takes the extension's default, offset 0 or scale 1, but one that is
            // present and malformed fails the import. A scale of [4, 4] alone gives uv1_scale (4,
            // 4, 1) and offset (0, 0, 0).
            auto pair = [&](const char* key, Vector2 fallback) {
                if (!v.Has(key)) return fallback;
                const tinygltf::Value& a = v.Get(key);
                if (!a.IsArray() || a.ArrayLen() != 2 || !a.Get(0).IsNumber() ||
                    !a.Get(1).IsNumber())
                    throw ImportError(std::string("texture transform's ") + key +
                                      " is not two numbers");
                return Vector2(float(a.Get(0).GetNumberAsDouble()),
                               float(a.Get(1).GetNumberAsDouble()));
            };
            const Vector2 offset = pair("offset", Vector2(0.0f));
            const Vector2 scale = pair("scale", Vector2(1.0f));
            const float f[] = {offset.x, offset.y, scale.x, scale.y};
            if (!finite(f, std::size(f)))
                throw ImportError("material '" + gm.name + "' has a texture transform not finite");
            mat.uv1_scale = Vector3(scale, 1.0f);
            mat.uv1_offset = Vector3(offset, 0.0f);
            if (v.Has("rotation") && v.Get("rotation").IsNumber() &&
                v.Get("rotation").GetNumberAsDouble() != 0.0)
                log_warning("[Gltf] " + _src() + ": material '" + gm.name +
                            "' turns its texture; drawn without the turn.");
            // Stops at the first transform found, so one on a later texture is not looked at, even
            // if it differs.
            return;
        }
    }

    // The shared texture for a glTF texture index. An index outside the list fails the import,
    // while a texture without a usable image, or an image that does not decode, only gives null
    // and the material is drawn without it.
    TextureRef _texture(int index) {
        if (index < 0) return nullptr;
        if (size_t(index) >= _m.textures.size()) throw ImportError("texture out of range");
        int source = _m.textures[size_t(index)].source;
        if (source < 0 || size_t(source) >= _m.images.size()) return nullptr;
        // Keyed by image, not by texture: two glTF textures over the same image, or two materials
        // using it, share one Texture. A failed decode leaves the entry empty.
        auto& cached = _textures[source];
        if (cached) return cached;
        const auto& gi = _m.images[size_t(source)];
        Bytes bytes = gi.image;
        // Usually keep_image_bytes has already left the encoded bytes. If it left none, they are
        // cut out of the image's buffer view; if that gives nothing either, the warning below
        // follows.
        if (bytes.empty() && gi.bufferView >= 0 && size_t(gi.bufferView) < _m.bufferViews.size()) {
            const auto& v = _m.bufferViews[size_t(gi.bufferView)];
            if (v.buffer >= 0 && size_t(v.buffer) < _m.buffers.size()) {
                const auto& b = _m.buffers[size_t(v.buffer)].data;
                if (v.byteOffset + v.byteLength <= b.size())
                    bytes.assign(b.begin() + long(v.byteOffset),
                                 b.begin() + long(v.byteOffset + v.byteLength));
            }
        }
        Image img;
        if (bytes.empty() || !img.load_from_memory(bytes, _src())) {
            log_warning("[Gltf] " + _src() + ": image " + std::to_string(source) +
                        " cannot be decoded; drawn without it.");
            return nullptr;
        }
        cached = Texture::create(std::move(img));
        return cached;
    }

    // Makes one Mesh per glTF mesh, in file order, so that a node's mesh index can be used
    // unchanged. Each triangle primitive becomes a surface with its own arrays and material.
    void _read_meshes() {
        for (size_t mi = 0; mi < _m.meshes.size(); ++mi) {
            const auto& gm = _m.meshes[mi];
            auto mesh = Mesh::create(gm.name);
            for (const auto& p : gm.primitives) {
                // -1 is a mode the file did not set, which glTF defines as triangles.
                if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) {
                    log_warning("[Gltf] " + _src() + ": mesh '" + gm.name +
                                "' has a primitive that is not triangles; skipped.");
                    continue;
                }
                auto attr = [&](const char* name) {
                    auto it = p.attributes.find(name);
                    return it == p.attributes.end() ? -1 : it->second;
                };
                MeshArrays a;
                if (attr("POSITION") < 0) throw ImportError("primitive without positions");
                auto pos = _floats(attr("POSITION"), 3);
                for (size_t i = 0; i < pos.size(); i += 3)
                    a.positions.emplace_back(pos[i], pos[i + 1], pos[i + 2]);
                // The vertex count, which bounds the indices below and sets how many triangles a
                // primitive without indices makes.
                const size_t n = a.positions.size();
                if (attr("NORMAL") >= 0) {
                    auto f = _floats(attr("NORMAL"), 3);
                    for (size_t i = 0; i < f.size(); i += 3)
                        a.normals.emplace_back(f[i], f[i + 1], f[i + 2]);
                }
                if (attr("TEXCOORD_0") >= 0) {
                    auto f = _floats(attr("TEXCOORD_0"), 2);
                    for (size_t i = 0; i < f.size(); i += 2) a.uvs.emplace_back(f[i], f[i + 1]);
                }
                if (attr("TEXCOORD_1") >= 0) {
                    auto f = _floats(attr("TEXCOORD_1"), 2);
                    for (size_t i = 0; i < f.size(); i += 2) a.uv2s.emplace_back(f[i], f[i + 1]);
                }
                if (int c = attr("COLOR_0"); c >= 0) {
                    const int k = _m.accessors[size_t(c)].type == TINYGLTF_TYPE_VEC3 ? 3 : 4;
                    auto f = _floats(c, k);
                    // Colours of three components are given alpha 1: (0.5, 0.2, 0.1) is stored as
                    // (0.5, 0.2, 0.1, 1).
                    for (size_t i = 0; i < f.size(); i += size_t(k))
                        a.colors.emplace_back(f[i], f[i + 1], f[i + 2], k == 4 ? f[i + 3] : 1.0f);
                }
                if (attr("TANGENT") >= 0) {
                    auto f = _floats(attr("TANGENT"), 4);
                    for (size_t i = 0; i < f.size(); i += 4)
                        a.tangents.emplace_back(f[i], f[i + 1], f[i + 2], f[i + 3]);
                }
                // Joints and weights mean nothing without each other, so a primitive with just one
                // of them is read as unskinned.
                if (attr("JOINTS_0") >= 0 && attr("WEIGHTS_0") >= 0) {
                    auto j = _floats(attr("JOINTS_0"), 4);
                    auto w = _floats(attr("WEIGHTS_0"), 4);
                    for (size_t i = 0; i < j.size(); i += 4) {
                        glm::u16vec4 v;
                        for (int c = 0; c < 4; ++c) {
                            const float joint = j[i + size_t(c)];
                            // All four slots are checked, including those of weight 0, as each one
                            // is looked up in the table. Without a skin the table is empty and any
                            // joint number fails.
                            if (joint < 0 || size_t(joint) >= _bone_of_joint.size())
                                throw ImportError("mesh '" + gm.name + "' names joint " +
                                                  std::to_string(int(joint)) + " of " +
                                                  std::to_string(_bone_of_joint.size()));
                            // The file numbers joints as its skin lists them, the skeleton by
                            // bone. With _bone_of_joint = {1, 0}, a vertex on joints (0, 1, 0, 0)
                            // is stored as (1, 0, 1, 1); the weights keep their slots.
                            v[c] = uint16_t(_bone_of_joint[size_t(joint)]);
                        }
                        a.joints.push_back(v);
                    }
                    for (size_t i = 0; i < w.size(); i += 4)
                        a.weights.emplace_back(w[i], w[i + 1], w[i + 2], w[i + 3]);
                }
                if (p.indices >= 0) {
                    auto f = _floats(p.indices, 1);
                    for (float x : f) {
                        // Later code reads the positions through these indices, so one equal to
                        // the vertex count is already too large.
                        if (x < 0 || size_t(x) >= n) throw ImportError("index out of range");
                        a.indices.push_back(uint32_t(x));
                    }
                    // The swap below then meets whole triangles only: (4, 5, 6) becomes (4, 6, 5).
                    // Without indices, vertices that fill no triangle are left out: 5 vertices
                    // give the single triangle (0, 2, 1).
                    if (a.indices.size() % 3) throw ImportError("indices do not make triangles");
                }
                // glTF's front faces run counter-clockwise; ours run clockwise.
                if (a.indices.empty())
                    for (uint32_t i = 0; i + 2 < n; i += 3)
                        a.indices.insert(a.indices.end(), {i, i + 2, i + 1});
                else
                    for (size_t i = 0; i + 2 < a.indices.size(); i += 3)
                        std::swap(a.indices[i + 1], a.indices[i + 2]);
                // Stays null when the primitive names no material; such a surface is drawn with
                // the backend's default one.
                MaterialRef mat;
                if (p.material >= 0) {
                    if (size_t(p.material) >= _materials.size())
                        throw ImportError("material out of range");
                    mat = _materials[size_t(p.material)];
                    // _materials holds only what _read_materials made, so the cast to
                    // StandardMaterial3D holds.
                    if (!a.colors.empty()) {
                        // The colour is per primitive here, so the shared material stays as is.
                        auto lit = std::make_shared<StandardMaterial3D>(
                            *std::static_pointer_cast<StandardMaterial3D>(mat));
                        lit->vertex_color_use_as_albedo = true;
                        mat = lit;
                    }
                }
                if (mesh->add_surface(std::move(a), mat) < 0)
                    throw ImportError("mesh '" + gm.name + "' has nothing to draw");
            }
            // Added even when all its primitives were skipped: leaving it out would shift the
            // index of each mesh after it.
            _t._meshes.push_back(mesh);
        }
    }

    // Builds the template's nodes from the roots down, makes sure there is a skeleton when there
    // are bones, and then measures the rest pose.
    void _read_nodes() {
        std::vector<int> roots;
        if (!_m.scenes.empty()) {
            // A missing or bad default scene falls back to the first. A file without scenes starts
            // from the nodes that are nobody's child.
            int s = _m.defaultScene >= 0 && size_t(_m.defaultScene) < _m.scenes.size()
                        ? _m.defaultScene
                        : 0;
            roots = _m.scenes[size_t(s)].nodes;
        } else {
            std::vector<bool> child(_m.nodes.size(), false);
            for (const auto& n : _m.nodes)
                for (int c : n.children)
                    if (c >= 0 && size_t(c) < child.size()) child[size_t(c)] = true;
            for (size_t i = 0; i < child.size(); ++i)
                if (!child[i]) roots.push_back(int(i));
        }
        // Shared by all the roots, so a node reached from two of them is refused as well.
        std::vector<bool> seen(_m.nodes.size(), false);
        bool has_skeleton = false;
        for (int r : roots) {
            int d = _node(r, seen, 0);
            // -1 means the root is itself a joint; its bones already come from the skin.
            if (d >= 0) {
                _t._roots.push_back(d);
                has_skeleton = has_skeleton || _holds_skeleton(d);
            }
        }
        // Happens, for instance, when the top joint is a root of the scene, so no node holds it.
        // The bones still need a skeleton to live in, and skinned meshes one to be posed by.
        if (!_t._bones.empty() && !has_skeleton) {
            SceneTemplate::NodeDesc d;
            d.name = _skin_name;
            d.skeleton = true;
            // The index is taken before the push, when the size is still the place the new node
            // will get.
            _t._roots.push_back(int(_t._nodes.size()));
            _t._nodes.push_back(std::move(d));
        }
        if (_t._nodes.empty()) {  // a file of clips alone still imports
            SceneTemplate::NodeDesc d;
            d.name = "Scene";
            _t._roots.push_back(0);
            _t._nodes.push_back(std::move(d));
        }
        // The rest-pose positions, for the box and grip points.
        std::vector<std::pair<int, Transform3D>> stack;
        // Each entry carries its parent's global transform, so a node's own is known as soon as it
        // is popped. A mesh used by two nodes adds its points twice, once at each place.
        for (int r : _t._roots) stack.emplace_back(r, Transform3D(1.0f));
        bool any = false;
        while (!stack.empty()) {
            auto [i, parent] = stack.back();
            stack.pop_back();
            const auto& d = _t._nodes[size_t(i)];
            const Transform3D g = parent * _trs(d);
            if (d.mesh >= 0) {
                const auto& mesh = *_t._meshes[size_t(d.mesh)];
                for (int s = 0; s < mesh.get_surface_count(); ++s)
                    for (const auto& p : mesh.get_surface(s).arrays.positions) {
                        const Vector3 w = Vector3(g * glm::vec4(p, 1.0f));
                        _t._positions.push_back(w);
                        // The box starts as a point at the first position; growing an untouched
                        // box instead could take in a place where there is no vertex.
                        if (!any)
                            _t._aabb = {w, Vector3(0.0f)};
                        else
                            _t._aabb.expand_to(w);
                        any = true;
                    }
            }
            for (int c : d.children) stack.emplace_back(c, g);
        }
    }

    // Searches the template's nodes, not the glTF ones, so joints are already gone. Its recursion
    // is bounded by the depth limit in _node.
    bool _holds_skeleton(int d) const {
        if (_t._nodes[size_t(d)].skeleton) return true;
        for (int c : _t._nodes[size_t(d)].children)
            if (_holds_skeleton(c)) return true;
        return false;
    }

    // Joints become bones, not nodes; the node that holds the top joints becomes the skeleton.
    int _node(int index, std::vector<bool>& seen, int depth) {
        if (index < 0 || size_t(index) >= _m.nodes.size()) throw ImportError("node out of range");
        // Meeting a node again means a loop or two parents. The depth limit keeps a long chain
        // from using up the call stack here and in the later walks over the children.
        if (seen[size_t(index)] || depth > 256) throw ImportError("node graph is not a tree");
        seen[size_t(index)] = true;
        // The caller leaves a joint out of its children. The walk does not go below it, so
        // whatever hangs under a joint makes no node either.
        if (_joint_nodes.count(index)) return -1;
        const auto& n = _m.nodes[size_t(index)];
        SceneTemplate::NodeDesc d;
        d.name = n.name.empty() ? "node_" + std::to_string(index) : n.name;
        _local(n, d);
        if (n.mesh >= 0) {
            if (size_t(n.mesh) >= _t._meshes.size()) throw ImportError("mesh out of range");
            d.mesh = n.mesh;
            // Skinning needs both a skin on the node and bones read from the file. _read_nodes
            // then sees to it that a skeleton exists, which instance() counts on.
            d.skinned = n.skin >= 0 && !_t._bones.empty();
        }
        // Only the first node met with a joint among its children becomes the skeleton, as there
        // is one set of bones.
        for (int c : n.children)
            if (_joint_nodes.count(c) && !_skeleton_taken) d.skeleton = true;
        if (d.skeleton) _skeleton_taken = true;
        // The node is kept by index because the recursive calls push onto the same vector, which
        // may move its elements; a reference to it would not survive the loop.
        const int at = int(_t._nodes.size());
        _t._nodes.push_back(std::move(d));
        for (int c : n.children) {
            int k = _node(c, seen, depth + 1);
            if (k >= 0) _t._nodes[size_t(at)].children.push_back(k);
        }
        return at;
    }

    // Turns each glTF animation into a clip with one track per bone channel used. Channels of
    // other nodes and of morph weights are passed over, and a clip left without tracks is still
    // added, with length 0.
    void _read_animations() {
        for (size_t ai = 0; ai < _m.animations.size(); ++ai) {
            const auto& ga = _m.animations[ai];
            const std::string name = ga.name.empty() ? "anim_" + std::to_string(ai) : ga.name;
            auto clip = Animation::create(name);
            float length = 0.0f;
            for (const auto& ch : ga.channels) {
                if (ch.sampler < 0 || size_t(ch.sampler) >= ga.samplers.size())
                    throw ImportError("animation '" + name + "' sampler out of range");
                auto bone = _joint_nodes.find(ch.target_node);
                if (bone == _joint_nodes.end()) continue;  // only bones are animated
                const auto& s = ga.samplers[size_t(ch.sampler)];
                Animation::TrackType type;
                int comps = 3;
                if (ch.target_path == "translation")
                    type = Animation::TRACK_POSITION;
                else if (ch.target_path == "scale")
                    type = Animation::TRACK_SCALE;
                else if (ch.target_path == "rotation")
                    type = Animation::TRACK_ROTATION, comps = 4;
                else
                    continue;  // morph weights
                // An interpolation that is not one of the two named here counts as linear, glTF's
                // default.
                auto interp = s.interpolation == "STEP"          ? Animation::INTERPOLATION_STEP
                              : s.interpolation == "CUBICSPLINE" ? Animation::INTERPOLATION_CUBIC
                                                                 : Animation::INTERPOLATION_LINEAR;
                auto times = _floats(s.input, 1);
                auto values = _floats(s.output, comps);
                // A cubic key holds three elements: in-tangent, value, out-tangent. Ten cubic
                // rotation keys therefore need 10 * 3 * 4 = 120 floats, ten linear ones 40.
                const size_t per_key = interp == Animation::INTERPOLATION_CUBIC ? 3 : 1;
                if (values.size() < times.size() * per_key * size_t(comps))
                    throw ImportError("animation '" + name + "' has too few values");
                // The path is skeleton, colon, bone: with the fallback names it reads
                // "Skeleton3D:bone_0".
                const int track = clip->add_track(
                    type, _skin_name + ":" + _t._bones[size_t(bone->second)].name, interp);
                // Element k of the output, counted in elements and not in keys: for cubic tracks
                // key 2 is made of elements 6, 7 and 8. Three-component values get w = 0.
                auto at = [&](size_t k) {
                    const float* v = values.data() + k * size_t(comps);
                    return comps == 4 ? glm::vec4(v[0], v[1], v[2], v[3])
                                      : glm::vec4(v[0], v[1], v[2], 0.0f);
                };
                for (size_t k = 0; k < times.size(); ++k) {
                    length = std::max(length, times[k]);
                    if (per_key == 3) {
                        // Passed in the file's order. Rotations go in as plain x, y, z, w vectors
                        // here, since tangents are not unit quaternions.
                        clip->add_cubic_key(track, times[k], at(k * 3), at(k * 3 + 1),
                                            at(k * 3 + 2));
                    } else if (comps == 4) {
                        glm::vec4 v = at(k);
                        // Here too the file has w last and the constructor wants it first.
                        clip->add_rotation_key(track, times[k], Quaternion(v.w, v.x, v.y, v.z));
                    } else if (type == Animation::TRACK_POSITION) {
                        clip->add_position_key(track, times[k], Vector3(at(k)));
                    } else {
                        clip->add_scale_key(track, times[k], Vector3(at(k)));
                    }
                }
            }
            // The clip ends at the latest key among its tracks, so shorter tracks do not cut it.
            clip->set_length(length);
            _t._animations->add_animation(name, clip);
        }
    }

    std::string _src() const { return _t._source; }

    const tinygltf::Model& _m;
    SceneTemplate& _t;
    std::vector<int> _bone_of_joint;  // skin joint -> bone
    std::map<int, int> _joint_nodes;  // glTF node -> bone
    std::vector<MaterialRef> _materials;
    // Image index to texture, filled by _texture as materials ask.
    std::map<int, TextureRef> _textures;
    std::string _skin_name = "Skeleton3D";
    // Set once a node has been chosen as the skeleton, so later holders of joints stay plain
    // nodes.
    bool _skeleton_taken = false;
};

// May be called as often as wanted, from several threads too: call_once lets the registration run
// a single time and makes the others wait for it.
void SceneTemplate::register_formats() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const char* ext : {"glb", "res"}) {
            ResourceLoader::register_loader(ext, [](const std::string& path) {
                std::shared_ptr<SceneTemplate> t = _import(path);
                // An empty template stands for a failed import, and the resource loader is given
                // null for it, unlike callers of load, who get the empty template itself.
                return t->empty() ? nullptr : std::shared_ptr<Resource>(std::move(t));
            });
        }
    });
}

// The result is not null: when the file cannot be read or imported it is an empty template, with
// the reason in the log.
std::shared_ptr<const SceneTemplate> SceneTemplate::load(std::string_view path) {
    register_formats();
    return _import(path);
}

std::shared_ptr<SceneTemplate> SceneTemplate::_import(std::string_view path) {
    bool ok = false;
    Bytes data = FileAccess::read_bytes(path, &ok);
    if (!ok) {
        log_warning("[Gltf] Cannot read " + std::string(path) + ".");
        auto t = std::make_shared<SceneTemplate>();
        t->_source = std::string(path);
        return t;
    }
    return _import_memory(data, path);
}

// `source` is not opened. It names the import in the log and gives instance() the name of its
// root.
std::shared_ptr<const SceneTemplate> SceneTemplate::load_from_memory(const Bytes& data,
                                                                     std::string_view source) {
    return _import_memory(data, source);
}

// Parses and imports under separate catches, so that neither bad glTF nor an ImportError leaves
// this function as an exception.
std::shared_ptr<SceneTemplate> SceneTemplate::_import_memory(const Bytes& data,
                                                             std::string_view source) {
    auto t = std::make_shared<SceneTemplate>();
    t->_source = std::string(source);
    tinygltf::TinyGLTF loader;
    // tinygltf is built without its own image decoder, so it needs this callback to take the
    // images in.
    loader.SetImageLoader(keep_image_bytes, nullptr);
    tinygltf::Model model;
    std::string err, warn;
    bool ok = false;
    try {
        ok = !data.empty() &&
             loader.LoadBinaryFromMemory(&model, &err, &warn, data.data(), unsigned(data.size()));
    } catch (const std::exception& e) {
        err = e.what();
    }
    if (!ok) {
        // A final line break in tinygltf's message is dropped so that the warning stays on one
        // line.
        if (!err.empty() && err.back() == '\n') err.pop_back();
        log_warning("[Gltf] Cannot import " + t->_source + ": " +
                    (err.empty() ? std::string("not binary glTF") : err) + ".");
        return t;
    }
    // The import fills a second template, so a failure halfway returns the untouched t and not one
    // with some meshes and no nodes.
    auto result = std::make_shared<SceneTemplate>();
    result->_source = t->_source;
    try {
        GltfImporter(model, *result).run();
    } catch (const std::exception& e) {
        log_warning("[Gltf] Cannot import " + t->_source + ": " + e.what() + ".");
        return t;
    }
    return result;
}

// Builds a new tree that the caller owns: one root named after the source, with the template's
// roots below it. The name runs from the last slash or colon to the first dot, so
// "props/chair.v2.glb" gives "chair"; if nothing is left it is "Scene".
std::unique_ptr<Node3D> SceneTemplate::instance() const {
    std::string root_name = _source;
    if (auto slash = root_name.find_last_of("/:"); slash != std::string::npos)
        root_name = root_name.substr(slash + 1);
    if (auto dot = root_name.find('.'); dot != std::string::npos) root_name.resize(dot);
    auto root = std::make_unique<Node3D>(root_name.empty() ? std::string("Scene") : root_name);
    Skeleton3D* skeleton = nullptr;
    // Skinned meshes are remembered and linked at the end, because the walk may reach them before
    // the skeleton has been made. The pointers stay good: nodes change owner, not address.
    std::vector<MeshInstance3D*> skinned;
    // A lambda cannot name itself, so it is handed itself as an argument in order to recurse.
    auto build = [&](auto& self, int i, Node* parent) -> void {
        const NodeDesc& d = _nodes[size_t(i)];
        std::unique_ptr<Node3D> n;
        if (d.skeleton) {
            auto sk = std::make_unique<Skeleton3D>(d.name);
            // Bones are added in template order, parents first, so a bone's parent index refers to
            // one already added.
            for (const Bone& b : _bones) {
                const int k = sk->add_bone(b.name, b.parent, b.rest);
                if (k >= 0) sk->set_bone_inverse_bind(k, b.inverse_bind);
            }
            if (!skeleton) skeleton = sk.get();
            n = std::move(sk);
        } else if (d.mesh >= 0) {
            auto mi = std::make_unique<MeshInstance3D>(d.name);
            // Instances are given the template's own meshes, so the vertex data is not built again
            // for each tree.
            mi->set_mesh(_meshes[size_t(d.mesh)]);
            if (d.skinned) skinned.push_back(mi.get());
            n = std::move(mi);
        } else {
            n = std::make_unique<Node3D>(d.name);
        }
        n->set_position(d.position);
        n->set_rotation(d.rotation);
        n->set_scale(d.scale);
        Node* added = parent->add_child(std::move(n));
        for (int c : d.children) self(self, c, added);
    };
    for (int r : _roots) build(build, r, root.get());
    // The skeleton is set whenever this list has entries: a node is marked skinned only if there
    // are bones, and _read_nodes puts a skeleton node in the template if there are.
    for (MeshInstance3D* mi : skinned) mi->set_skeleton(skeleton);
    return root;
}

}  // namespace engine
