// One interface frame of a window holding 2,000 controls: a grid of 1,000 item slots, each a
// bordered panel with a count label and a tooltip. Reports CPU time per frame and the DrawList
// commands (the backend's 2D draw calls) per frame, which must not grow with the slot count.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/gui/grid_container.h"
#include "engine/gui/gui.h"
#include "engine/gui/label.h"
#include "engine/gui/panel_container.h"
#include "engine/gui/scroll_container.h"
#include "engine/gui/style_box.h"
#include "engine/gui/theme.h"
#include "engine/gui/window.h"
#include "engine/scene/scene_tree.h"

namespace {

struct SlotWindow {
    engine::SceneTree tree;
    engine::Gui gui{tree};
    std::vector<engine::Label*> labels;

    explicit SlotWindow(int slots) {
        engine::Clock::use_manual();
        gui.set_window_size({1920, 1080});
        auto theme = engine::Theme::create();
        auto slot_box = engine::StyleBoxFlat::create(engine::Color(0.1f, 0.075f, 0.055f, 0.95f));
        slot_box->border_color = engine::Color(0.55f, 0.4f, 0.2f);
        slot_box->set_border_width_all(2);
        slot_box->set_corner_radius_all(6);
        slot_box->set_content_margin_all(4);
        theme->set_stylebox("panel", "PanelContainer", slot_box);
        auto* window = tree.root()->add_child<engine::Window>();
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
        }
        engine::DrawList warm;
        gui.fill(warm);  // glyphs rasterised, meshes built
    }
};

// A steady frame: nothing changed, every visible control is drawn again.
void BM_GuiFrameSteady(benchmark::State& state) {
    SlotWindow w(int(state.range(0)));
    engine::DrawList list;
    for (auto _ : state) {
        list.clear();
        w.gui.fill(list);
        benchmark::DoNotOptimize(list.vertices.data());
    }
    state.counters["draw_commands"] = double(list.commands.size());
    state.counters["vertices"] = double(list.vertices.size());
    state.counters["controls"] = double(w.labels.size() * 2);
}
BENCHMARK(BM_GuiFrameSteady)->Arg(250)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A frame in which one count changes: its minimum size, the grid's layout and its drawing
// are redone.
void BM_GuiFrameOneLabelChanged(benchmark::State& state) {
    SlotWindow w(int(state.range(0)));
    engine::DrawList list;
    int n = 0;
    for (auto _ : state) {
        w.labels[size_t(n % int(w.labels.size()))]->set_text(std::to_string(n % 7 + 100));
        ++n;
        list.clear();
        w.gui.fill(list);
        benchmark::DoNotOptimize(list.vertices.data());
    }
    state.counters["draw_commands"] = double(list.commands.size());
}
BENCHMARK(BM_GuiFrameOneLabelChanged)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Layout and drawing records alone (no tessellation) after one count changes.
void BM_GuiLayoutOneLabelChanged(benchmark::State& state) {
    SlotWindow w(int(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        w.labels[size_t(n % int(w.labels.size()))]->set_text(std::to_string(n % 7 + 100));
        ++n;
        w.gui.update();
    }
}
BENCHMARK(BM_GuiLayoutOneLabelChanged)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Worst case: every count changes in the same frame.
void BM_GuiFrameAllLabelsChanged(benchmark::State& state) {
    SlotWindow w(int(state.range(0)));
    engine::DrawList list;
    int n = 0;
    for (auto _ : state) {
        ++n;
        for (size_t i = 0; i < w.labels.size(); ++i)
            w.labels[i]->set_text(std::to_string((i + size_t(n)) % 99));
        list.clear();
        w.gui.fill(list);
        benchmark::DoNotOptimize(list.vertices.data());
    }
    state.counters["draw_commands"] = double(list.commands.size());
}
BENCHMARK(BM_GuiFrameAllLabelsChanged)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
