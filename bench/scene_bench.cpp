// One frame of a large tree: 10,000 nodes that each do a little work per frame, plus 1,000
// running tweens (looping, so they never finish during the measurement).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/clock.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/tween.h"

namespace {

class Busy : public engine::Node {
public:
    using Node::Node;
    double value = 0.0;

protected:
    void _process(double delta) override { value += delta; }
    void _physics_process(double delta) override { value -= delta * 0.5; }
};

void BM_FrameOfTenThousandNodes(benchmark::State& state) {
    engine::Clock::use_manual();
    engine::SceneTree tree;
    const int nodes = int(state.range(0));
    const int tweens = int(state.range(1));
    // A few levels deep, like a real scene: groups of 100 under 100 parents.
    std::vector<Busy*> all;
    for (int g = 0; g < nodes / 100; ++g) {
        Busy* parent = tree.root()->add_child<Busy>("grupo");
        all.push_back(parent);
        for (int i = 1; i < 100; ++i) all.push_back(parent->add_child<Busy>("n"));
    }
    for (int i = 0; i < tweens && i < int(all.size()); ++i) {
        Busy* n = all[size_t(i)];
        auto tw = n->create_tween();
        tw->set_loops(0);
        tw->tween_property<double>(
            n, [n](const double& v) { n->value = v; }, 0.0, 1.0, 0.5);
        tw->tween_property<double>(
            n, [n](const double& v) { n->value = v; }, 1.0, 0.0, 0.5);
    }
    const double delta = 1.0 / 60.0;
    for (auto _ : state) {
        engine::Clock::advance(delta);
        tree.frame(delta);
    }
    state.SetItemsProcessed(state.iterations() * nodes);
}
BENCHMARK(BM_FrameOfTenThousandNodes)
    ->Args({10000, 1000})
    ->Args({10000, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
