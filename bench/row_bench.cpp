// One contact row of the shipped skin's contact list at 480 x 800, as a flick brings it in: rows
// of 2,000 generated cards (every tenth with a photo, decoded beforehand) drawn one after the
// other into a frame, so that neither their shapes nor their faces are kept from the row
// before. Reports the time per row and its ratio to a frame's memcpy.

#include "frame_copy.h"
#include "startup_table.h"

#include "contacts/document.h"
#include "controls/form_stack.h"
#include "graphics/render_surface.h"
#include "platform/message_queue.h"
#include "platform/text.h"
#include "runtime/active_scheduler.h"
#include "screens/main_form.h"
#include "skin/skin.h"
#include "support/no_events.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace pelicardia {
namespace {

namespace fs = std::filesystem;

constexpr Point screen{480, 800};
constexpr int card_count = 2000;

// The one form the rows are drawn on.
class OneFormStack final : public FormStack {
public:
    OneFormStack() { install_form_stack(this); }
    ~OneFormStack() { install_form_stack(nullptr); }
    OneFormStack(const OneFormStack&) = delete;
    OneFormStack& operator=(const OneFormStack&) = delete;

    Container* top_form() const override { return m_form; }
    void push_form(Container& form) override {
        form.reload_skin();
        form.set_visible(true);
        m_form = &form;
    }
    bool remove_form(Container& form) override {
        if (m_form != &form) {
            return false;
        }
        m_form = nullptr;
        return true;
    }
    Point screen_size() const override { return screen; }

private:
    Container* m_form = nullptr;
};

const fs::path& bench_folder() {
    static const fs::path folder = [] {
        std::string pattern = fs::temp_directory_path() / "pelicardia-row-bench-XXXXXX";
        ::mkdtemp(pattern.data());
        bench::write_cards(fs::path(pattern) / "contacts", card_count);
        std::ofstream(fs::path(pattern) / "English.lng");
        return fs::path(pattern);
    }();
    return folder;
}

// Each row a step further down the frame, back at its top once the frame is full; the seconds
// per row.
[[gnu::noinline]] double draw_rows(benchmark::State& state, AlphabetList& list,
                                   RenderSurface& frame, Point row, std::int32_t rows) {
    std::int32_t index = 0;
    std::int32_t y = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        list.render_item(index, frame, {0, y}, row, false, false);
        benchmark::DoNotOptimize(frame.target()->row(y));
        index = index + 1 < rows ? index + 1 : 0;
        y = y + 2 * row.y <= screen.y ? y + row.y : 0;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
           static_cast<double>(state.iterations());
}

void contact_rows(benchmark::State& state) {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    const fs::path& folder = bench_folder();
    CActiveScheduler scheduler(u"RowBench");
    Document document(DocumentFiles{(folder / "contacts").u16string(),
                                    (folder / "records.db").u16string(),
                                    (folder / "favorites.xml").u16string(), u""});
    document.store().load_contacts();
    document.restore_sorting(SortingMode::first_name);
    document.finish_loading();
    Skin skin(folder.u16string());
    skin.load_language((folder / "English.lng").u16string());
    skin.load(platform::utf8_to_utf16(PELICARDIA_DEFAULT_SKIN), {screen, 96});
    OneFormStack stack;
    testing::NoEvents events;
    MainForm form(skin, u"MainForm", events, document);
    stack.push_form(form);
    AlphabetList& list = form.alphabet_list();
    RenderSurface frame(screen);
    const Point row{list.size().x, list.get_item_height()};
    const std::int32_t rows = list.item_count();
    // The photos are asked for and decoded before the rows are timed.
    for (std::int32_t index = 0; index < rows; ++index) {
        list.render_item(index, frame, {0, 0}, row, false, false);
        while (form.thumbnails().is_loading()) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            scheduler.process_actives();
        }
    }
    state.counters["row_per_memcpy"] =
        draw_rows(state, list, frame, row, rows) / bench::seconds_per_frame_copy(screen);
    platform::reset_message_queue();
}
// Ten passes over the rows, in one run: each run decodes the photos again.
BENCHMARK(contact_rows)->Unit(benchmark::kMicrosecond)->Iterations(10 * card_count);

} // namespace
} // namespace pelicardia

BENCHMARK_MAIN();
