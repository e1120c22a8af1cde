// Adding children to a light widget and removing them again, last added
// first removed, as a skin of many widgets is built and unloaded. A child's
// cost should not grow with the number of its siblings.
//
// light_widget_children: 1,000 children (baseline) and 30,000. Read
// "light_widget_children [per_child_ns]": about 1 when adding and removing a
// child are constant, about 30 when each walks its siblings.
#include <chrono>
#include <memory>
#include <vector>

#include "bench/bench_support.h"
#include "core/color.h"
#include "graphics/color_drawer.h"
#include "gui/light_widget.h"

namespace {

using Orrin::Bench::MarkBaseline;

class CColorLightWidget : public Orrin::GUI::CLightWidget
{
public:
    CColorLightWidget() : m_drawer(Orrin::Core::CColor(128, 128, 128), true) {}
    Orrin::Graphics::I2DGraphics* GetGraphics() override { return &m_drawer; }
    const Orrin::Graphics::I2DGraphics* GetGraphics() const override { return &m_drawer; }

private:
    Orrin::Graphics::CColorDrawer m_drawer;
};

void AddAndRemoveChildren(benchmark::State& state, int children, bool baseline)
{
    if (baseline)
        MarkBaseline(state);
    CColorLightWidget parent;
    std::vector<std::unique_ptr<CColorLightWidget>> kids;
    for (int i = 0; i < children; ++i)
        kids.push_back(std::make_unique<CColorLightWidget>());
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (auto& kid : kids)
            parent.AddChild(kid.get(), 0, nullptr);
        for (auto kid = kids.rbegin(); kid != kids.rend(); ++kid)
            parent.RemoveChild(kid->get());
        spent += std::chrono::steady_clock::now() - start;
    }
    state.counters["per_child_ns"] =
        benchmark::Counter(std::chrono::duration<double, std::nano>(spent).count() / children,
                           benchmark::Counter::kAvgIterations);
}

BENCHMARK_CAPTURE(AddAndRemoveChildren, few, 1000, true)
    ->Name("light_widget_children/1000_children")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AddAndRemoveChildren, many, 30000, false)
    ->Name("light_widget_children/30000_children")
    ->Unit(benchmark::kMillisecond);

} // namespace
