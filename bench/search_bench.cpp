// One keystroke's filtering of the contacts list: the query made from the typed text and every
// contact's precomputed keys compared with it, beside a memcpy of one 480 x 800 frame; and the
// cost of making the keys when the contacts load.

#include "contacts/contact.h"
#include "contacts/search_index.h"

#include "frame_copy.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

namespace pelicardia {
namespace {

using Clock = std::chrono::steady_clock;

constexpr Point frame{480, 800};

// Names of several scripts, combined into count contacts with an e-mail and two numbers each.
std::vector<SearchKeys> make_keys(const SearchIndex& index, std::size_t count) {
    constexpr std::array<std::u16string_view, 8> first{u"Anna",  u"Jürgen",   u"Zoë", u"Олена",
                                                       u"Νίκος", u"François", u"Leo", u"Дмитрий"};
    constexpr std::array<std::u16string_view, 7> last{
        u"Müller", u"Schmidt", u"Коваленко", u"Lefèvre", u"Παπαδόπουλος", u"Martin", u"Åkesson"};
    std::vector<SearchKeys> keys;
    keys.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Contact contact;
        contact.first_name = first[i % first.size()];
        contact.last_name = last[(i / first.size()) % last.size()];
        // The last two digits are the ones and then the tens of i, so i = 53 gives "+49 30 123435"
        // and the numbers repeat after 100 contacts.
        const std::u16string number = u"+49 30 " + std::u16string(u"1234") +
                                      std::u16string(1, u'0' + i % 10) +
                                      std::u16string(1, u'0' + (i / 10) % 10);
        contact.fields = {{u"mobile", u"", number},
                          {u"phone", u"Home", number + u"9"},
                          {u"e_mail", u"1", contact.first_name + u"@example.org"}};
        keys.push_back(index.keys(contact));
    }
    return keys;
}

template <typename MakeQuery>
void filter(benchmark::State& state, MakeQuery make_query) {
    const SearchIndex index;
    const std::vector<SearchKeys> keys = make_keys(index, static_cast<std::size_t>(state.range(0)));
    std::vector<std::int32_t> found;
    // Room for every index up front, and clear() keeps it, so push_back doesn't allocate in the
    // timed loop even when all the contacts match.
    found.reserve(keys.size());
    const double frame_copy = bench::seconds_per_frame_copy(frame);
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        const SearchQuery query = make_query(index);
        found.clear();
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (SearchIndex::matches(keys[i], query)) {
                found.push_back(static_cast<std::int32_t>(i));
            }
        }
        benchmark::DoNotOptimize(found.data());
    }
    const double each =
        std::chrono::duration<double>(Clock::now() - start).count() / state.iterations();
    // The list is emptied at the start of each pass, so this is the number of matches of one pass,
    // not a sum over the iterations.
    state.counters["found"] = static_cast<double>(found.size());
    // A ratio of 0.5 means that a keystroke's filtering takes half as long as copying one frame.
    state.counters["ratio_to_frame_memcpy"] = each / frame_copy;
}

void filter_by_text(benchmark::State& state) {
    filter(state, [](const SearchIndex& index) { return index.text_query(u"mül an"); });
}
BENCHMARK(filter_by_text)->Arg(10000)->Arg(50000);

void filter_by_number(benchmark::State& state) {
    filter(state, [](const SearchIndex& index) { return index.text_query(u"1234 5"); });
}
BENCHMARK(filter_by_number)->Arg(10000)->Arg(50000);

void filter_by_dial(benchmark::State& state) {
    filter(state, [](const SearchIndex&) { return SearchIndex::dial_query(u"5366"); });
}
BENCHMARK(filter_by_dial)->Arg(10000)->Arg(50000);

// What loading adds: the keys of every contact, made once.
void make_keys_at_load(benchmark::State& state) {
    const SearchIndex index;
    const auto count = static_cast<std::size_t>(state.range(0));
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        // The time also covers putting the contacts together and freeing the vector, a temporary
        // that dies at the end of this statement.
        benchmark::DoNotOptimize(make_keys(index, count).data());
    }
    const double each =
        std::chrono::duration<double>(Clock::now() - start).count() / state.iterations();
    // Seconds to microseconds, shared among the contacts: 0.02 s for 10000 contacts is 2 us each.
    state.counters["us_per_contact"] = 1e6 * each / static_cast<double>(count);
}
BENCHMARK(make_keys_at_load)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace pelicardia

BENCHMARK_MAIN();
