#include "platform/files.h"
#include "skin/format/skin_writer.h"
#include "skin/skin.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pelicardia {
namespace {

constexpr int control_count = 200;
constexpr int lookups = 100000;

std::u16string numbered(std::u16string_view stem, int number) {
    const std::string digits = std::to_string(1000 + number).substr(1);
    return std::u16string(stem) + std::u16string(digits.begin(), digits.end());
}

// A form of 200 controls, each with the properties a control of the program reads.
SkinDescription large_skin() {
    FormItem form;
    form.node.name = u"Main";
    form.node.points = {{u"Size", {240, 320}, 0}};
    for (int i = 0; i < control_count; ++i) {
        NodeItem control;
        control.name = numbered(u"Control", i);
        for (const char16_t* name : {u"TabOrder", u"ZOrder", u"RowHeight", u"Margin", u"Indent",
                                     u"Spacing", u"Columns", u"Speed"}) {
            control.integers.push_back({name, i, 0});
        }
        for (const char16_t* name : {u"Position", u"Size", u"BorderMin", u"BorderMax"}) {
            control.points.push_back({name, {i, i}, 0});
        }
        control.strings = {{u"AnchorX", u"BOTH_SIDE", 0}, {u"Text", control.name, 0}};
        form.controls.push_back(control);
    }
    SkinDescription skin;
    skin.forms = {form};
    return skin;
}

// The skin written to a file of its own and loaded, removed again at the end.
class LargeSkin {
public:
    LargeSkin() {
        std::string pattern = (std::filesystem::temp_directory_path() / "skin-bench-XXXXXX");
        m_folder = ::mkdtemp(pattern.data());
        std::vector<std::uint8_t> bytes;
        write_skin(large_skin(), bytes);
        const std::u16string path = (m_folder / "large.skin").u16string();
        platform::replace_file(
            path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        m_skin.load(path, ScreenInfo{{240, 320}, 96});
        for (int i = 0; i < control_count; ++i) {
            m_controls.push_back(numbered(u"Control", i));
        }
    }
    ~LargeSkin() { std::filesystem::remove_all(m_folder); }

    const Skin& skin() const { return m_skin; }
    const std::u16string& control(int index) const { return m_controls[index % control_count]; }

private:
    std::filesystem::path m_folder;
    Skin m_skin;
    std::vector<std::u16string> m_controls;
};

constexpr std::u16string_view properties[] = {u"TabOrder", u"RowHeight", u"Speed", u"Missing"};

// stride 7: every lookup asks another control than the one before, a search of the control tree
// and a binary search of its integers. stride 0 with a new control every 16 lookups: a control
// reading its properties one after the other, the node coming from the cache.
void BM_IntegerLookup(benchmark::State& state, int stride, int run) {
    const LargeSkin large;
    int index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(large.skin().get_scaled_int(
            u"Main", large.control(index * stride + index / run), properties[index % 4], 0));
        ++index;
    }
}
BENCHMARK_CAPTURE(BM_IntegerLookup, another_control, 7, lookups)->Iterations(lookups);
BENCHMARK_CAPTURE(BM_IntegerLookup, same_control, 0, 16)->Iterations(lookups);

// The same with a string, which is the one lookup that allocates: the returned string.
void BM_StringLookupInAnotherControl(benchmark::State& state) {
    const LargeSkin large;
    int index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            large.skin().get_string(u"Main", large.control(index * 7), u"Text", u""));
        ++index;
    }
}
BENCHMARK(BM_StringLookupInAnotherControl)->Iterations(lookups);

} // namespace
} // namespace pelicardia

BENCHMARK_MAIN();
