// Label3D nodes, each a quad textured with its text, drawn over the transparent surfaces.
#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/3d/primitive_meshes.h"
#include "engine/render/render_3d_passes.h"

namespace engine {

namespace r3d {

// Draws each Label3D with text as a quad carrying a rasterised picture of that text. draw keeps
// one Entry per label in _labels, rasterises again only when a compared setting differs, turns the
// labels into render items sharing _unit_quad, sorts them and hands them to the SurfacePass. The
// items hold raw pointers, so the entries and the quad must outlive that last call.
LabelPass::LabelPass()
    : _unit_quad(PrimitiveMeshes::mesh(PrimitiveMeshes::quad({1.0f, 1.0f}), nullptr, "label")) {}

void LabelPass::draw(const Frame& f, SurfacePass& surfaces) {
    const RenderList& list = *f.list;
    const Label3D::Rasterizer& raster = Label3D::get_rasterizer();
    // Entries of destroyed labels go before the early return, so they are released even in a frame
    // that has no labels.
    for (auto it = _labels.begin(); it != _labels.end();)
        it = ObjectDB::is_alive(it->first) ? std::next(it) : _labels.erase(it);
    if (list.labels.empty() || !raster) return;
    std::vector<RenderList::Item>& items = _items;
    items.clear();
    for (const Label3D* lb : list.labels) {
        if (lb->text.empty()) continue;
        Entry& e = _labels[lb->get_instance_id()];
        if (!e.material || e.text != lb->text || e.font_size != lb->font_size ||
            e.outline != lb->outline_size || e.modulate != lb->modulate ||
            e.outline_modulate != lb->outline_modulate || e.billboard != lb->billboard ||
            e.no_depth_test != lb->no_depth_test) {
            Image img = raster(*lb);
            e = {lb->text,
                 lb->font_size,
                 lb->outline_size,
                 lb->modulate,
                 lb->outline_modulate,
                 lb->billboard,
                 lb->no_depth_test,
                 StandardMaterial3D::create(),
                 Vector2(0.0f)};
            e.material->name = "label";
            e.material->unshaded = true;
            e.material->cull_mode = Material::CULL_DISABLED;
            e.material->set_transparency(StandardMaterial3D::TRANSPARENCY_ALPHA);
            e.material->billboard = lb->billboard ? StandardMaterial3D::BILLBOARD_ENABLED
                                                  : StandardMaterial3D::BILLBOARD_DISABLED;
            e.material->depth_test = !lb->no_depth_test;
            // An image 200 pixels wide with a pixel_size of 0.005 makes a quad 1.0 wide.
            e.size = {float(img.get_width()) * lb->pixel_size,
                      float(img.get_height()) * lb->pixel_size};
            if (!img.is_empty()) e.material->albedo_texture = Texture::create(std::move(img));
        }
        // An empty image leaves no texture, yet the entry stays, so the label is skipped without
        // rasterising it again.
        if (!e.material->albedo_texture) continue;
        RenderList::Item item;
        item.owner = lb;
        item.mesh = _unit_quad.get();
        item.material = e.material.get();
        const glm::mat4 at = lb->get_global_transform();
        const float k = lb->draw_scale(list.view, at, list.camera->near);
        item.world = glm::scale(at, Vector3(e.size * k, k));
        item.layers = lb->get_layers();
        // The camera looks down negative z, so the negated value grows with distance. The sort
        // puts depth 10 before depth 3, as alpha blending needs the far label drawn first.
        item.depth = -(list.view * item.world[3]).z;
        items.push_back(item);
    }
    std::sort(items.begin(), items.end(), [](const RenderList::Item& a, const RenderList::Item& b) {
        return a.depth > b.depth;
    });
    surfaces.draw(f, items, true);
}

}  // namespace r3d

}  // namespace engine
