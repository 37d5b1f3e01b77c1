#pragma once

#include "contacts/contact.h"
#include "contacts/date_time.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelicardia {

class Vcard;

// The details a card gives a contact, in the order contacts list them: the three names, then
// the fields. vcard_mapping.cpp has the table of where each one lives in a card.
enum class Detail : std::size_t {
    first_name,
    last_name,
    company,
    department,
    job_title,
    middle_name,
    mobile,
    business,
    business2,
    home,
    home2,
    radio,
    e_mail_1,
    e_mail_2,
    e_mail_3,
    url,
};

inline constexpr std::size_t detail_count = static_cast<std::size_t>(Detail::url) + 1;

// Each detail as the card holds it; empty where the card has none.
using CardDetails = std::array<std::u16string, detail_count>;
// What an edited contact says of each detail; none where it has no field for it.
using EditedDetails = std::array<std::optional<std::u16string>, detail_count>;

CardDetails read_details(const Vcard& card);
// The contact of those details (id 0); empty or blank fields are left out.
Contact make_contact(const CardDetails& details);
// The details of the card that the table of details does not hold, in card order, each as a
// field that is not writable: further numbers, e-mail addresses and web pages, postal
// addresses (their lines joined), birthday and anniversary (as written), nicknames, notes,
// instant-messaging and SIP addresses. Labels come from the card's X-ABLabel or TYPE.
std::vector<ContactField> read_other_fields(const Vcard& card);
// The contact the card holds (id 0): the table's details, labelled with the card's own words
// where it has them (X-ABLabel, a TYPE), then the fields of read_other_fields.
Contact read_contact(const Vcard& card);
// The contact's names and fields read again from its card, with the hash of its lasting key; the
// photo goes, since the card may have a new one, and the id stays.
void reread_contact(Contact& contact, const Vcard& card, std::uint32_t key_hash);
// The fields a contact can gain, with empty values: first each detail of the table that has a
// line of its own and that it lacks, in the table's order, the first of those that read alike
// ("Business" and "Business2" both read Work, the three e-mail addresses alike); then, as fields
// that are not writable, each kind and label that a new line of the card holds (a further
// number, e-mail address or web page, a postal address, birthday, nickname, note, chat and SIP
// address), unless the table's detail already offers it.
std::vector<ContactField> free_details(const Contact& contact);
// The fields of edited that are not writable, have no line and are not blank, beyond those in
// base: the details the edit added as lines of their own.
std::vector<ContactField> added_fields(const Contact& base, const Contact& edited);
// Writes the edits of the fields that are not writable as details, each into its own line
// (found by what base read there), and removes the line of one the edit made blank. A line that
// another program changed meanwhile keeps that change; then it returns true.
bool write_own_lines(Vcard& card, const Contact& base, const Contact& edited);
// Adds one line for each field (of a kind and label free_details offers) in the card's version,
// with the standard TYPE.
void add_lines(Vcard& card, const std::vector<ContactField>& fields);
// The names, and each field whose kind and label name a detail (the last one wins).
EditedDetails edited_details(const Contact& contact);

// What a save writes: the details that the edit changed against base (what the edit started
// from), where current (the card as it is now) still holds the base's value. A detail that
// another program changed meanwhile, to a value other than the edit's, keeps that value: it is
// not written and is listed in conflicts.
struct CardChanges {
    EditedDetails write;
    std::vector<Detail> conflicts;
};
CardChanges changes_to_write(const EditedDetails& base, const CardDetails& current,
                             const EditedDetails& edited);
// Writes the details into the card, touching only the properties they live in; a blank value
// removes its property.
void write_details(Vcard& card, const EditedDetails& changes);

// Fills a card that holds little more than its UID with the contact's names and fields. FN names
// the contact by its names, else its company, else its first detail.
void write_new_card(Vcard& card, const Contact& contact);

// Sets REV to the UTC time in the card's version's form (3.0: 2026-12-25T22:35:00Z; 2.1 and 4.0:
// 20261225T223500Z), so that other programs see the card changed.
void write_revision(Vcard& card, const CalendarFields& utc);

// The card's UID; empty when it has none.
std::string card_uid(const Vcard& card);
// A fresh UID: a random (version 4) UUID.
std::string new_card_uid();
// The same for a card's lasting key in every run (FNV-1a), for what a person keeps, as a colour.
std::uint32_t hash_of_key(const std::string& key);

} // namespace pelicardia
