// The frame kept between frames: whatever changed, the list it hands out draws what a list
// built from nothing would, and a frame where nothing changed is the last one as it was.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <tuple>
#include <vector>

#include "engine/gui/canvas_tessellator.h"
#include "engine/gui/draw_record.h"
#include "engine/gui/frame_cache.h"

using namespace engine;

namespace {

// A control's mesh: one filled rectangle of a colour.
struct Mesh {
    // Keys hold the address of this member, so a Mesh must stay where it is while a cache still
    // uses its keys.
    CanvasMesh mesh;
    // Zero until the first build; a built mesh has a serial of one or more.
    uint64_t serial = 0;
    // Rebuilds in place, so the address stays the same and only the serial tells a cache that the
    // content is new. The counter is shared by all meshes, so no two builds get the same serial.
    void build(const Color& color, float width) {
        DrawRecord r;
        r.kind = DrawRecord::RECT;
        r.rect = Rect2({0, 0}, {width, 10});
        r.color = color;
        CanvasTessellator::build({r}, 1.0f, mesh);
        static uint64_t serials = 0;
        serial = ++serials;
    }
};

// What a list draws: each triangle that is not padding, with its command's state, in order.
using Triangle = std::tuple<const Texture*, float, float, float, float, std::array<float, 6>,
                            std::array<uint32_t, 3>>;
// Vertices are looked up through the indices and compared by value. Two lists that place their
// vertices differently, or pad differently, therefore come out equal as long as they draw the same
// triangles in the same order with the same state.
std::vector<Triangle> drawn(const DrawList& list) {
    std::vector<Triangle> out;
    for (const DrawCommand& c : list.commands)
        for (uint32_t i = c.first_index; i + 2 < c.first_index + c.index_count; i += 3) {
            const uint32_t* t = &list.indices[i];
            // Padding is a triangle whose three indices are all equal; it covers no pixels. One
            // with only two equal indices would still be kept and compared.
            if (t[0] == t[1] && t[1] == t[2]) continue;
            std::array<float, 6> xy;
            std::array<uint32_t, 3> rgba;
            for (int k = 0; k < 3; ++k) {
                const Vertex2D& v = list.vertices[t[k]];
                xy[size_t(k) * 2] = v.x;
                xy[size_t(k) * 2 + 1] = v.y;
                rgba[size_t(k)] = v.rgba;
            }
            out.emplace_back(c.texture.get(), c.clip.x, c.clip.y, c.clip.w, c.clip.h, xy, rgba);
        }
    return out;
}

// Refers to its mesh instead of owning it, so rebuilding a Mesh changes each placement that uses
// it without touching the frame list. The default modulate of white leaves the mesh's colours as
// they are.
struct Placed {
    Mesh* mesh;
    Vector2 origin;
    Color modulate{1, 1, 1, 1};
    ClipRect clip{};
};

// Describes the whole frame again, in drawing order, and has to run before each build. It only
// appends, so it relies on next_keys handing out an empty list.
void fill(FrameCache& cache, const std::vector<Placed>& controls) {
    auto& keys = cache.next_keys();
    for (const Placed& p : controls) {
        FrameCache::Key k;
        k.mesh = &p.mesh->mesh;
        // Copied at this moment: a mesh rebuilt later is noticed only at the next fill.
        k.serial = p.mesh->serial;
        k.origin = p.origin;
        k.modulate = p.modulate;
        k.clip = p.clip;
        keys.push_back(k);
    }
}

}  // namespace

// The changes pile up, each starting from the frame the one before it left, so their order
// matters. Once a is erased the frame is b, c; adding d in front gives d, b, c; the swap gives b,
// d, c; then it is emptied and c returns alone.
TEST(FrameCache, EveryChangeDrawsWhatAFreshListWould) {
    Mesh a, b, c, d;
    a.build(Color(1, 0, 0, 1), 20);
    b.build(Color(0, 1, 0, 1), 30);
    c.build(Color(0, 0, 1, 1), 40);
    d.build(Color(1, 1, 0, 1), 50);
    std::vector<Placed> frame = {{&a, {0, 0}}, {&b, {0, 20}}, {&c, {0, 40}}};
    struct Case {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"nothing", [] {}},
        {"one moves",
         [&] {
             frame[1].origin = {5, 25};
         }},
        {"one is tinted", [&] { frame[2].modulate = Color(0.5f, 0.5f, 0.5f, 1); }},
        {"all move (a drag)",
         [&] {
             for (Placed& p : frame) p.origin += Vector2(3, 2);
         }},
        {"one moves and loses its tint",
         [&] {
             frame[2].origin = {1, 45};
             frame[2].modulate = Color(1, 1, 1, 1);
         }},
        {"one is drawn anew", [&] { b.build(Color(0, 1, 1, 1), 30); }},
        {"one is drawn wider", [&] { a.build(Color(1, 0, 0, 1), 60); }},
        {"one is clipped",
         [&] {
             frame[0].clip = {0, 0, 10, 5};
         }},
        {"one goes", [&] { frame.erase(frame.begin()); }},
        {"one comes first",
         [&] {
             frame.insert(frame.begin(), {&d, {0, 60}});
         }},
        {"two swap", [&] { std::swap(frame[0], frame[1]); }},
        {"all go", [&] { frame.clear(); }},
        {"one comes back",
         [&] {
             frame.push_back({&c, {1, 1}});
         }},
    };
    FrameCache kept;
    fill(kept, frame);
    // Built once before the loop, so that even the first case, where nothing changes, compares a
    // second build of the kept cache.
    kept.build();
    for (const Case& cs : cases) {
        cs.change();
        fill(kept, frame);
        const DrawList& list = kept.build();
        // A cache with no past gives the reference result. It is a separate object, so building it
        // leaves the kept list alone.
        FrameCache fresh;
        fill(fresh, frame);
        EXPECT_EQ(drawn(list), drawn(fresh.build())) << cs.what;
    }
}

TEST(FrameCache, AnUnchangedFrameIsTheLastListAndATintTouchesOnlyItsControl) {
    Mesh a, b;
    a.build(Color(1, 0, 0, 1), 20);
    b.build(Color(0, 1, 0, 1), 30);
    std::vector<Placed> frame = {{&a, {0, 0}}, {&b, {0, 20}}};
    FrameCache cache;
    fill(cache, frame);
    // Copied, not held by reference, because the next build may write into the same list.
    const std::vector<Vertex2D> before = cache.build().vertices;
    fill(cache, frame);
    const std::vector<Vertex2D> again = cache.build().vertices;
    ASSERT_EQ(again.size(), before.size());
    for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].rgba, before[i].rgba) << i;
    frame[0].modulate = Color(0, 0, 0, 1);
    fill(cache, frame);
    const DrawList& tinted = cache.build();
    ASSERT_EQ(tinted.vertices.size(), before.size());
    // The first vertex is taken as part of a, red turned black by the tint, and the last as part
    // of b, which must keep its colour. The sizes were checked first, so both lists are known to
    // be alike in length.
    EXPECT_NE(tinted.vertices.front().rgba, before.front().rgba);
    EXPECT_EQ(tinted.vertices.back().rgba, before.back().rgba);
}
