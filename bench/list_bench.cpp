// The row arithmetic of a list of 10,000 items: a flick's frames (the motion step and the paint of
// the rows it brings in) and the lookup of the row under a point, for rows of the skin's one
// height and for a list that gives every row its height. A list of one height keeps multiplying;
// one of given heights looks its rows up in the running sum of their heights.

#include "skin_file.h"

#include "controls/list_control.h"
#include "graphics/fill.h"
#include "graphics/render_surface.h"
#include "runtime/app_instance.h"
#include "skin/container.h"
#include "skin/format/skin_description.h"
#include "skin/skin.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

constexpr Point screen{480, 800};
constexpr std::int32_t items = 10'000;

std::u16string write_skin_file() {
    static const std::filesystem::path folder = [] {
        std::string pattern = std::filesystem::temp_directory_path() / "pelicardia-bench-XXXXXX";
        ::mkdtemp(pattern.data());
        return std::filesystem::path(pattern);
    }();
    SkinDescription skin;
    skin.text_a = {u"Pelicardia list benchmark"};
    skin.text_b = {u"1"};
    FormItem form;
    form.node.name = u"Lists";
    form.node.points = {{u"Size", screen}};
    NodeItem list;
    list.name = u"list";
    list.points = {{u"Position", {0, 0}}, {u"Size", screen}};
    list.integers = {{u"ItemHeight", 60}};
    form.controls.push_back(list);
    skin.forms.push_back(form);
    return bench::save_skin(skin, folder / "list_bench.skin");
}

// Rows of two shades, the even ones with a band in their middle.
class BandList final : public ListControl {
public:
    explicit BandList(Container& form) : ListControl(form, u"list", SkinMode::Form, false) {}

    void render_item(std::int32_t index, RenderSurface& surface, Point at, Point size,
                     bool /*selected*/, bool /*highlighted*/) override {
        fill_rect(surface, at, size,
                  index % 2 == 0 ? Color{250, 250, 250, 255} : Color{230, 230, 230, 255});
        fill_rect(surface, at + Point{16, size.y / 3}, {size.x / 2, size.y / 3},
                  Color{60, 60, 60, 255});
    }
    std::int32_t item_count() const override { return items; }
};

// Range 0: the skin's height for every row; 1: a height given for each, every tenth row taller.
void give_heights(BandList& list, std::int64_t given) {
    if (given == 0) {
        return;
    }
    std::vector<std::int32_t> heights(items, 60);
    for (std::size_t index = 0; index < heights.size(); index += 10) {
        heights[index] = 120;
    }
    list.set_item_heights(heights);
}

void flick_frames(benchmark::State& state) {
    AppInstance instance;
    Skin skin;
    skin.load(write_skin_file(), {screen, 96});
    Container form(skin, u"Lists", SkinMode::Form, nullptr, {0, 0}, screen);
    form.set_visible(true);
    BandList list(form);
    give_heights(list, state.range(0));
    RenderSurface target(screen);
    std::uint32_t time = 1000;
    for (auto _ : state) {
        if (list.velocity() == 0.0) {
            list.set_scroll(list.get_scroll() >= list.content_height() / 2 ? 0.0
                                                                           : list.get_scroll());
            list.on_pointer_down({100, 700, time, 0, 0});
            time += 50;
            list.on_pointer_move({100, 200, time, 0, 0});
            list.on_pointer_up({100, 200, time, 0, 0});
        }
        list.animate(1.0 / 60);
        list.paint(target, {0, 0});
        benchmark::DoNotOptimize(target.target()->row(0));
    }
}
BENCHMARK(flick_frames)->Arg(0)->Arg(1);

void row_under_point(benchmark::State& state) {
    AppInstance instance;
    Skin skin;
    skin.load(write_skin_file(), {screen, 96});
    Container form(skin, u"Lists", SkinMode::Form, nullptr, {0, 0}, screen);
    BandList list(form);
    give_heights(list, state.range(0));
    const double end = list.content_height();
    double y = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.item_at(y));
        y = y + 7919.5 < end ? y + 7919.5 : y + 7919.5 - end;
    }
}
BENCHMARK(row_under_point)->Arg(0)->Arg(1);

} // namespace
} // namespace pelicardia

BENCHMARK_MAIN();
