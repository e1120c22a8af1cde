// Opening a skin of 1,000 widgets against one of 10, and against building the
// model of the same skin.
//
// The skin is generated: a TABLE whose rows a REPEAT writes, each row an
// IMAGE_PARAM_KNOB on a parameter of its own (also declared by a REPEAT) and a
// TEXT, so a skin of N widgets has N / 2 rows and N / 2 parameters. One open is
// what the plug-in does when its editor shows: the declaration pass and the
// full pass of the skin widget, the layout, and the first drawing of the whole
// view into a bitmap. Unloading the skin is not timed.
//
// skin_open/widgets_1000 against skin_open/widgets_10 (the baseline): the cost
// of a widget must not grow with their number, so the ratio stays at most 100.
// skin_open_1000/skin against skin_open_1000/model (the baseline): the same
// 1,000-widget open beside the model build of the same skin (its parameters in
// a model file read by the model factory alone).
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <cairo.h>
#include <stdlib.h>
#include <unistd.h>

#include "bench/bench_support.h"
#include "core/files/mem_message_log.h"
#include "platform/cocoa/driver.h"
#include "platform/cocoa/ns_window.h"
#include "platform/objc/autorelease_pool.h"
#include "skin/skin_model.h"
#include "skin/skin_model_factory.h"
#include "skin/skin_parser.h"
#include "skin_ui/gui_skin_widget.h"

namespace {

using Orrin::AppEngine::CGUISkinWidget;
using Orrin::Bench::MarkBaseline;

constexpr int kKnobSize = 24;
constexpr int kKnobFrames = 16;

SEL Sel(const char* name)
{
    return sel_registerName(name);
}

// A folder with the knob's film strip and the generated skins, removed at the
// end of the run.
class CSkinFolder
{
public:
    CSkinFolder()
    {
        char pattern[] = "/tmp/orrin-skin-open-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return;
        m_path = pattern;
        cairo_surface_t* strip =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kKnobSize, kKnobSize * kKnobFrames);
        cairo_t* cr = cairo_create(strip);
        for (int k = 0; k < kKnobFrames; ++k)
        {
            cairo_set_source_rgb(cr, 0.1, 0.1, 0.2);
            cairo_rectangle(cr, 0, k * kKnobSize, kKnobSize, kKnobSize);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0.9, 0.6, 0.3);
            const double bar = double(kKnobSize) * k / (kKnobFrames - 1);
            cairo_rectangle(cr, kKnobSize / 4.0, k * kKnobSize + kKnobSize - bar, kKnobSize / 2.0, bar);
            cairo_fill(cr);
        }
        cairo_destroy(cr);
        cairo_surface_write_to_png(strip, (m_path + "/knob.png").c_str());
        cairo_surface_destroy(strip);
    }
    CSkinFolder(const CSkinFolder&) = delete;
    CSkinFolder& operator=(const CSkinFolder&) = delete;
    ~CSkinFolder()
    {
        for (const std::string& file : m_files)
            ::unlink(file.c_str());
        if (!m_path.empty())
        {
            ::unlink((m_path + "/knob.png").c_str());
            ::rmdir(m_path.c_str());
        }
    }

    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = m_path + "/" + name;
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr)
            return {};
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        m_files.push_back(path);
        return path;
    }

private:
    std::string m_path;
    std::vector<std::string> m_files;
};

CSkinFolder& Folder()
{
    static CSkinFolder folder;
    return folder;
}

std::string Params(int rows)
{
    return "<REPEAT count=\"" + std::to_string(rows) +
           "\"><PARAM id=\"p$index$\" min=\"0\" max=\"1\" default=\"0.5\"/></REPEAT>\n";
}

std::string SkinPath(int widgets)
{
    const int rows = widgets / 2;
    const std::string text = "<SKIN background_color=\"#202020\">\n" + Params(rows) +
                             "<TABLE spacing=\"2\"><REPEAT count=\"" + std::to_string(rows) +
                             "\"><TABLE_ROW>"
                             "<IMAGE_PARAM_KNOB param_id=\"p$index$\" image=\"knob.png\" images_count=\"" +
                             std::to_string(kKnobFrames) +
                             "\"/>"
                             "<TEXT value=\"Parameter $index$\" width=\"80\" text_color=\"#e0e0e0\"/>"
                             "</TABLE_ROW></REPEAT></TABLE>\n</SKIN>\n";
    return Folder().Write("skin" + std::to_string(widgets) + ".xml", text);
}

std::string ModelPath(int widgets)
{
    return Folder().Write("model" + std::to_string(widgets) + ".xml",
                          "<MODEL>\n" + Params(widgets / 2) + "</MODEL>\n");
}

// One window for the run: the skin widget's view lives in it.
id Window()
{
    static id window = [] {
        objc_msgSend<id>(reinterpret_cast<id>(objc_getClass("NSApplication")), Sel("sharedApplication"));
        id made = objc_msgSend<id>(reinterpret_cast<id>(objc_getClass("NSWindow")), Sel("alloc"));
        made = objc_msgSend<id>(made, Sel("initWithContentRect:styleMask:backing:defer:"),
                                NSMakeRect(0, 0, 800, 600), NSUInteger(NSWindowStyleMaskTitled),
                                NSBackingStoreBuffered, NO);
        objc_msgSend<void>(made, Sel("setReleasedWhenClosed:"), NO);
        objc_msgSend<void>(made, Sel("makeKeyAndOrderFront:"), nil);
        return made;
    }();
    return window;
}

void OpenSkin(benchmark::State& state, int widgets)
{
    const std::string path = SkinPath(widgets);
    void* pool = objc_autoreleasePoolPush();
    auto widget = std::make_unique<CGUISkinWidget>();
    if (!widget->CreateInNativeView(objc_msgSend<id>(Window(), Sel("contentView"))))
    {
        state.SkipWithError("no view");
        objc_autoreleasePoolPop(pool);
        return;
    }
    for (auto _ : state)
    {
        const Orrin::AppEngine::ISkinModelExposure* required = widget->PreParseSkinFile(path.c_str());
        if (required == nullptr || !widget->LoadSkinFile(path.c_str(), 1.0))
        {
            state.SkipWithError("the skin did not load");
            break;
        }
        // The layout and the first drawing of the whole view.
        cairo_surface_t* picture = StandIn::Cocoa::CopyViewSnapshot(widget->GetNativeHandle());
        if (picture == nullptr)
        {
            state.SkipWithError("nothing drawn");
            break;
        }
        cairo_surface_destroy(picture);
        state.PauseTiming();
        widget->UnloadSkin();
        StandIn::Cocoa::RunUntilIdle();
        state.ResumeTiming();
    }
    widget.reset();
    StandIn::Cocoa::RunUntilIdle();
    objc_autoreleasePoolPop(pool);
}

void OpenSmallSkin(benchmark::State& state)
{
    MarkBaseline(state);
    OpenSkin(state, 10);
}
BENCHMARK(OpenSmallSkin)->Name("skin_open/widgets_10")->Unit(benchmark::kMillisecond);

void OpenLargeSkin(benchmark::State& state)
{
    OpenSkin(state, 1000);
}
BENCHMARK(OpenLargeSkin)->Name("skin_open/widgets_1000")->Unit(benchmark::kMillisecond);

void OpenLargeSkinBesideModel(benchmark::State& state)
{
    OpenSkin(state, 1000);
}
BENCHMARK(OpenLargeSkinBesideModel)->Name("skin_open_1000/skin")->Unit(benchmark::kMillisecond);

void BuildModelOfLargeSkin(benchmark::State& state)
{
    MarkBaseline(state);
    const std::string path = ModelPath(1000);
    for (auto _ : state)
    {
        Orrin::CoreUtilities::CMemMessageLog log;
        auto model = std::make_unique<Orrin::AppEngine::CSkinModel>(nullptr, nullptr, nullptr, &log);
        {
            Orrin::AppEngine::CSkinParser parser(&log);
            Orrin::AppEngine::CSkinModelFactory factory(&log, &parser, model.get(), nullptr);
            if (!factory.ParseModel(path.c_str(), true) || !model->IsEnabled())
            {
                state.SkipWithError("the model did not build");
                break;
            }
        }
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BuildModelOfLargeSkin)->Name("skin_open_1000/model")->Unit(benchmark::kMillisecond);

} // namespace
