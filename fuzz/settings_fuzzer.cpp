// The settings file as an editor may leave it: a rewrite by the program keeps what every value
// of its own means, and a second rewrite of the same value changes no byte.
#include "fuzz_support.h"
#include "platform/registry.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

using namespace pelicardia;
using namespace pelicardia::platform;

namespace {

struct Name {
    std::u16string_view key;
    std::u16string_view value;
};

// The target writes under a different key, Software\ZARN\Fuzz, so its own write must not show in
// any of these.
constexpr std::array<Name, 4> names = {{{u"Software\\ZARN", u"Log"},
                                        {u"Software\\ZARN\\Pelicardia", u"Language"},
                                        {u"Software\\ZARN\\Pelicardia", u"Sorting"},
                                        {u"Software\\ZARN\\Pelicardia", u"Blob"}}};

// Slot i belongs to names[i]. An empty slot differs from any value, so comparing two of these
// arrays also catches a value that appears or vanishes.
std::array<std::optional<RegistryValue>, names.size()> read_all() {
    std::array<std::optional<RegistryValue>, names.size()> values;
    for (std::size_t i = 0; i < names.size(); ++i) {
        values[i] = registry_query(RegistryRoot::current_user, names[i].key, names[i].value);
    }
    return values;
}

// A copy renamed over the file, so that the next query reads it afresh.
void reread(const std::filesystem::path& file) {
    // The copy lies beside the file, so the rename stays within one file system.
    const std::filesystem::path copy = file.string() + ".copy";
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::rename(copy, file);
}

std::string bytes_of(const std::filesystem::path& file) {
    // The temporary stream lives until the end of the full expression, so its buffer is still open
    // while the string is built from it.
    return std::string(
        std::istreambuf_iterator<char>(std::ifstream(file, std::ios::binary).rdbuf()), {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path folder =
        std::filesystem::path(fuzzing::scratch_folder()) / "pelicardia";
    std::filesystem::create_directories(folder);
    // This is the same file that the next line names relative to the scratch folder. The two
    // spellings must stay in step, since the input goes in through one and is reread through the
    // other.
    const std::filesystem::path file = folder / "registry.reg";
    fuzzing::write_scratch_file("pelicardia/registry.reg", fuzzing::as_text(data, size));
    const auto before = read_all();
    const RegistryValue written = registry_number(7);
    fuzzing::require(
        registry_set(RegistryRoot::current_user, u"Software\\ZARN\\Fuzz", u"Written", written),
        "a value is written");
    reread(file);
    fuzzing::require(read_all() == before, "a rewrite keeps every value");
    fuzzing::require(
        registry_query(RegistryRoot::current_user, u"Software\\ZARN\\Fuzz", u"Written") == written,
        "the written value reads back");
    // Taken after the first write and not from the input, because that write may lay the file out
    // anew; only the second has to leave the bytes alone.
    const std::string once = bytes_of(file);
    fuzzing::require(
        registry_set(RegistryRoot::current_user, u"Software\\ZARN\\Fuzz", u"Written", written),
        "a value is written again");
    fuzzing::require(bytes_of(file) == once, "writing the same value again changes no byte");
    return 0;
}
