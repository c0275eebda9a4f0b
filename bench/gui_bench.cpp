// One interface frame of a window holding 2,000 controls: a grid of 1,000 item slots, each a
// bordered panel with a count label and a tooltip (one of them showing). Reports CPU time per
// frame headless, and on the machine's GL (Mesa llvmpipe under Xvfb) the 2D draw calls per
// frame, which must not grow with the slot count. The GL frames need a display; without one
// they report an error and the headless ones still run.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/gui/grid_container.h"
#include "engine/gui/label.h"
#include "engine/gui/panel_container.h"
#include "engine/gui/style_box.h"
#include "engine/gui/theme.h"
#include "engine/gui/window.h"
#include "engine/platform/display.h"
#include "engine/platform/sdl_display.h"
#include "engine/platform/windowed_gui.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"

namespace {

struct SlotWindow {
    engine::SceneTree tree;
    engine::WindowedGui gui{tree};
    std::vector<engine::Label*> labels;
    engine::Window* window = nullptr;
    std::shared_ptr<engine::StyleBoxFlat> slot_box;
    std::vector<engine::Control*> controls;  // every slot and count

    explicit SlotWindow(int slots) {
        engine::Clock::use_manual();
        gui.set_window_size({1920, 1080});
        auto theme = engine::Theme::create();
        slot_box = engine::StyleBoxFlat::create(engine::Color(0.1f, 0.075f, 0.055f, 0.95f));
        slot_box->border_color = engine::Color(0.55f, 0.4f, 0.2f);
        slot_box->set_border_width_all(2);
        slot_box->set_corner_radius_all(6);
        slot_box->set_content_margin_all(4);
        theme->set_stylebox("panel", "PanelContainer", slot_box);
        window = tree.root()->add_child<engine::Window>();
        window->set_theme(theme);
        window->set_title("Inventario");
        window->set_position({20, 40});
        window->set_size({1880, 1020});
        auto* grid = window->add_child<engine::GridContainer>();
        grid->set_columns(40);
        for (int i = 0; i < slots; ++i) {
            auto* slot = grid->add_child<engine::PanelContainer>();
            slot->set_custom_minimum_size({44, 44});
            slot->set_tooltip_text("Objeto " + std::to_string(i));
            auto* count = slot->add_child<engine::Label>(std::to_string(i % 99 + 1));
            count->set_horizontal_alignment(engine::HORIZONTAL_ALIGNMENT_RIGHT);
            count->set_vertical_alignment(engine::VERTICAL_ALIGNMENT_BOTTOM);
            labels.push_back(count);
            controls.push_back(slot);
            controls.push_back(count);
        }
        engine::DrawList warm;
        gui.fill(warm);  // glyphs rasterised, meshes built
        // The pointer rests on a slot until its tooltip shows.
        engine::InputEventMouseMotion over;
        over.position = labels[size_t(slots / 2)]->get_global_rect().position;
        tree.deliver_input(over);
        engine::Clock::advance(1.0);
        tree.frame(0.0);
        warm.clear();
        gui.fill(warm);
    }
};

// A steady frame: nothing changed, every visible control is drawn again.
void BM_GuiFrameSteady(benchmark::State& state) {
    SlotWindow w(int(state.range(0)));
    const engine::DrawList* list = nullptr;
    for (auto _ : state) {
        list = &w.gui.frame();
        benchmark::DoNotOptimize(list->vertices.data());
    }
    state.counters["draw_commands"] = double(list->draw_call_count());
    state.counters["vertices"] = double(list->vertices.size());
    state.counters["controls"] = double(w.labels.size() * 2);
    state.counters["tooltip"] = w.gui.get_tooltip() ? 1 : 0;
}
BENCHMARK(BM_GuiFrameSteady)->Arg(250)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A frame in which one count changes, gaining or losing a digit: its minimum size, the grid's
// layout and its drawing are redone.
void BM_GuiFrameOneLabelChanged(benchmark::State& state) {
    SlotWindow w(int(state.range(0)));
    const engine::DrawList* list = nullptr;
    const int count = int(w.labels.size());
    int n = 0;
    for (auto _ : state) {
        // Each round over the slots flips every count between one digit and three, so every
        // frame really changes one.
        w.labels[size_t(n % count)]->set_text(std::to_string((n / count) % 2 ? 7 : 100 + n % 7));
        ++n;
        list = &w.gui.frame();
        benchmark::DoNotOptimize(list->vertices.data());
    }
    state.counters["draw_commands"] = double(list->draw_call_count());
}
BENCHMARK(BM_GuiFrameOneLabelChanged)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Layout and drawing records alone (no tessellation) after one count changes.
void BM_GuiLayoutOneLabelChanged(benchmark::State& state) {
    SlotWindow w(int(state.range(0)));
    const int count = int(w.labels.size());
    int n = 0;
    for (auto _ : state) {
        w.labels[size_t(n % count)]->set_text(std::to_string((n / count) % 2 ? 7 : 100));
        ++n;
        w.gui.update();
    }
}
BENCHMARK(BM_GuiLayoutOneLabelChanged)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Worst case: every count changes in the same frame.
void BM_GuiFrameAllLabelsChanged(benchmark::State& state) {
    SlotWindow w(int(state.range(0)));
    const engine::DrawList* list = nullptr;
    int n = 0;
    for (auto _ : state) {
        ++n;
        for (size_t i = 0; i < w.labels.size(); ++i)
            w.labels[i]->set_text(std::to_string((i + size_t(n)) % 99));
        list = &w.gui.frame();
        benchmark::DoNotOptimize(list->vertices.data());
    }
    state.counters["draw_commands"] = double(list->draw_call_count());
}
BENCHMARK(BM_GuiFrameAllLabelsChanged)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The window dragged: it moves a few pixels every frame, so every control's triangles move.
void BM_GuiFrameWindowDragged(benchmark::State& state) {
    SlotWindow w(int(state.range(0)));
    const engine::DrawList* list = nullptr;
    const engine::Vector2 home = w.window->get_position();
    int n = 0;
    for (auto _ : state) {
        ++n;
        w.window->set_position(home + engine::Vector2(float(n % 7), float(n % 5)));
        list = &w.gui.frame();
        benchmark::DoNotOptimize(list->vertices.data());
    }
    state.counters["draw_commands"] = double(list->draw_call_count());
}
BENCHMARK(BM_GuiFrameWindowDragged)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Every control's drawing invalidated: records, meshes and the whole list made again.
void BM_GuiFrameAllRedrawn(benchmark::State& state) {
    SlotWindow w(int(state.range(0)));
    const engine::DrawList* list = nullptr;
    for (auto _ : state) {
        for (engine::Control* c : w.controls) c->queue_redraw();
        w.window->queue_redraw();
        list = &w.gui.frame();
        benchmark::DoNotOptimize(list->vertices.data());
    }
    state.counters["draw_commands"] = double(list->draw_call_count());
}
BENCHMARK(BM_GuiFrameAllRedrawn)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Every slot's look changed in place (its box's colour) and redrawn: a thousand boxes
// tessellated again, and the whole frame emitted.
void BM_GuiFrameAllRestyled(benchmark::State& state) {
    SlotWindow w(int(state.range(0)));
    const engine::DrawList* list = nullptr;
    int n = 0;
    for (auto _ : state) {
        ++n;
        w.slot_box->bg_color.r = n % 2 ? 0.2f : 0.1f;
        for (engine::Control* c : w.controls) c->queue_redraw();
        list = &w.gui.frame();
        benchmark::DoNotOptimize(list->vertices.data());
    }
    state.counters["draw_commands"] = double(list->draw_call_count());
}
BENCHMARK(BM_GuiFrameAllRestyled)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The whole frame emitted anew: into a list that already holds something, nothing of the
// kept frame is reused and every control's triangles are written again.
void BM_GuiFillAllEmitted(benchmark::State& state) {
    SlotWindow w(int(state.range(0)));
    engine::DrawList list;
    for (auto _ : state) {
        list.clear();
        list.set_state(nullptr, false, {});
        w.gui.fill(list);
        benchmark::DoNotOptimize(list.vertices.data());
    }
    state.counters["draw_commands"] = double(list.draw_call_count());
}
BENCHMARK(BM_GuiFillAllEmitted)->Arg(1000)->Unit(benchmark::kMicrosecond);

// One window for every GL benchmark of the run.
struct GlWindow {
    std::unique_ptr<engine::SdlDisplay> display;
    GlWindow() {
        engine::SdlDisplay::Options o;
        o.title = "gui bench";
        o.size = {1920, 1080};
        o.resizable = false;
        o.vsync = false;
        engine::LogCapture quiet;  // driver notes
        display = engine::SdlDisplay::create(o);
    }
    static GlWindow& get() {
        static GlWindow w;
        return w;
    }
};

// Whole frames on GL: the interface's list built, uploaded and drawn, waited for.
void BM_GuiFrameGl(benchmark::State& state) {
    engine::Renderer* r = GlWindow::get().display ? GlWindow::get().display->renderer() : nullptr;
    if (!r) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    SlotWindow w(int(state.range(0)));
    r->render_frame(w.tree);  // atlas upload stays out of the timing
    glFinish();
    for (auto _ : state) {
        r->render_frame(w.tree);
        glFinish();
    }
    state.counters["draw_calls_2d"] = double(r->draw_calls_2d());
    state.counters["slots"] = double(w.labels.size());
}
BENCHMARK(BM_GuiFrameGl)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
