#pragma once

#include <string>
#include <vector>

namespace pelicardia {

class Vcard;

// What an import did: the cards added, those skipped because their UID was in the folder
// already, and one line for each file or card that could not be read ("FILE line N: why").
struct ImportReport {
    int added = 0;
    int skipped = 0;
    std::vector<std::string> problems;
};

// Adds every card of the files (vCard 2.1, 3.0 or 4.0, one card or several a file) to the
// contacts folder, made when it is missing, one new file per card holding the card's lines as they
// were. A card whose UID a card of the folder has, or an earlier card of the import, is skipped; a
// card with a line that is no property is left out and named. Paths are UTF-8.
ImportReport import_cards(const std::u16string& folder, const std::vector<std::string>& files);

// Every card of the folder, in the order of the file names and of each file, written atomically
// as one file; false when it could not be written.
bool export_cards(const std::u16string& folder, const std::u16string& file);

// One card as a file of its own: its lines from BEGIN:VCARD to END:VCARD, nothing around them.
std::string card_text(const Vcard& card);

} // namespace pelicardia
