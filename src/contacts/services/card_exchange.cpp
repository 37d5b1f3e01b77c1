/*
 * Copies contact cards from vCard files into a contacts folder and back out into one file. An
 * import first collects the UIDs the folder holds, then checks each card's lines and UID, picks a
 * free file name and writes the card alone. A file without cards, a malformed card or a failed
 * write becomes a line of the report, and the import goes on. Both directions rebuild a card from
 * its raw properties through card_text.
 */
#include "contacts/services/card_exchange.h"

#include "contacts/services/vcard.h"
#include "contacts/services/vcard_mapping.h"
#include "platform/files.h"
#include "platform/text.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

namespace pelicardia {

namespace {

std::u16string path_in(const std::u16string& folder, const std::u16string& name) {
    return folder.ends_with(u'/') ? folder + name : folder + u"/" + name;
}

// The cards' files, as the store reads them: hidden files belong to other programs.
std::vector<std::u16string> card_files(const std::u16string& folder) {
    std::vector<std::u16string> names = platform::find_files(folder, u"*.vcf");
    std::erase_if(names, [](const std::u16string& name) { return name.starts_with(u'.'); });
    // Names compare by UTF-16 unit, so B.vcf comes before a.vcf; the export takes its order of
    // cards from here.
    std::ranges::sort(names);
    return names;
}

std::optional<VcardFile> read_cards(const std::u16string& path) {
    const std::optional<std::string> bytes = platform::read_file(path);
    return bytes ? VcardFile::parse(*bytes) : std::nullopt;
}

std::set<std::string> uids_in(const std::u16string& folder) {
    std::set<std::string> uids;
    for (const std::u16string& name : card_files(folder)) {
        if (const std::optional<VcardFile> cards = read_cards(path_in(folder, name))) {
            for (std::size_t index = 0; index < cards->size(); ++index) {
                uids.insert(card_uid(cards->card(index)));
            }
        }
    }
    uids.erase(std::string());
    return uids;
}

std::size_t lines_in(std::string_view text) {
    return static_cast<std::size_t>(std::ranges::count(text, '\n'));
}

// The line of the file each card's BEGIN:VCARD stands on, counted from 1: the last line before
// the card's first property (or its END:VCARD).
std::vector<std::size_t> begin_lines(const VcardFile& cards) {
    std::vector<std::size_t> lines;
    std::size_t line = 1;
    for (std::size_t index = 0; index < cards.size(); ++index) {
        const Vcard& card = cards.card(index);
        const std::string text = card.text();
        // The copy lets END:VCARD match in either case. Only ASCII letters change, byte for byte,
        // so a position found in the copy holds in the text too.
        std::string upper = text;
        std::ranges::transform(upper, upper.begin(), [](char unit) {
            return unit >= 'a' && unit <= 'z' ? static_cast<char>(unit - 'a' + 'A') : unit;
        });
        const std::size_t body = card.properties().empty()
                                     ? upper.find("END:VCARD")
                                     : text.find(card.properties().front().raw);
        lines.push_back(line + lines_in(text.substr(0, body)) - 1);
        line += lines_in(text);
    }
    return lines;
}

// A line that is neither blank nor a property, as a number past the BEGIN:VCARD line.
std::optional<std::size_t> bad_line(const Vcard& card) {
    // The first property stands one line past BEGIN:VCARD. A property folded over several lines
    // counts them all: after a first one of three lines, a bad second one gives 4.
    std::size_t line = 1;
    for (const VcardProperty& property : card.properties()) {
        const bool blank = property.raw.find_first_not_of(" \t\r\n") == std::string::npos;
        if (property.name.empty() && !blank) {
            return line;
        }
        line += lines_in(property.raw);
    }
    return std::nullopt;
}

// A name that a sync tool keeps: the UID when it is made of safe characters, otherwise a new
// one; never the name of a file that is there.
std::u16string free_name(const std::u16string& folder, const std::string& uid) {
    // A leading dot would hide the file from card_files, and a slash would turn the name into a
    // path. With any other UID only the file's name is new; the card keeps its own UID.
    const bool safe = !uid.empty() && uid.size() <= 200 && uid.front() != '.' &&
                      std::ranges::all_of(uid, [](char unit) {
                          return (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') ||
                                 (unit >= '0' && unit <= '9') || unit == '-' || unit == '_' ||
                                 unit == '.' || unit == '@';
                      });
    std::u16string name = platform::utf8_to_utf16(safe ? uid : new_card_uid()) + u".vcf";
    while (platform::file_stamp(path_in(folder, name))) {
        name = platform::utf8_to_utf16(new_card_uid()) + u".vcf";
    }
    return name;
}

} // namespace

std::string card_text(const Vcard& card) {
    const std::vector<VcardProperty>& properties = card.properties();
    // The first property's line ending decides for the BEGIN and END lines made here, CRLF when
    // there are no properties; the properties keep their own bytes.
    const std::string line_end = !properties.empty() && !properties.front().raw.ends_with("\r\n") &&
                                         properties.front().raw.ends_with('\n')
                                     ? "\n"
                                     : "\r\n";
    std::string text = "BEGIN:VCARD" + line_end;
    for (const VcardProperty& property : properties) {
        text += property.raw;
    }
    return text + "END:VCARD" + line_end;
}

ImportReport import_cards(const std::u16string& folder, const std::vector<std::string>& files) {
    ImportReport report;
    platform::create_folders(folder);
    std::set<std::string> uids = uids_in(folder);
    for (const std::string& file : files) {
        const std::optional<VcardFile> cards = read_cards(platform::utf8_to_utf16(file));
        if (!cards) {
            report.problems.push_back(file + ": no vCard could be read");
            continue;
        }
        const std::vector<std::size_t> lines = begin_lines(*cards);
        for (std::size_t index = 0; index < cards->size(); ++index) {
            const Vcard& card = cards->card(index);
            // This comes before the UID is recorded, so a card left out does not make a later good
            // card with the same UID count as a duplicate.
            if (const std::optional<std::size_t> bad = bad_line(card)) {
                report.problems.push_back(file + " line " + std::to_string(lines[index] + *bad) +
                                          ": not a vCard property, the card is left out");
                continue;
            }
            const std::string uid = card_uid(card);
            // The insert both tests the UID and records it for the cards that follow. A card with
            // an empty UID is never taken for a duplicate.
            if (!uid.empty() && !uids.insert(uid).second) {
                ++report.skipped;
                continue;
            }
            const std::u16string name = free_name(folder, uid);
            if (!platform::replace_file(path_in(folder, name), card_text(card))) {
                report.problems.push_back(file + " line " + std::to_string(lines[index]) +
                                          ": the card could not be written");
                continue;
            }
            ++report.added;
        }
    }
    return report;
}

bool export_cards(const std::u16string& folder, const std::u16string& file) {
    // All cards are gathered before the file is replaced, so it is written once; a folder without
    // cards gives an empty file.
    std::string text;
    for (const std::u16string& name : card_files(folder)) {
        if (const std::optional<VcardFile> cards = read_cards(path_in(folder, name))) {
            for (std::size_t index = 0; index < cards->size(); ++index) {
                text += card_text(cards->card(index));
            }
        }
    }
    return platform::replace_file(file, text);
}

} // namespace pelicardia
