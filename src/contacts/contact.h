#pragma once

#include "contacts/forward.h"
#include "graphics/forward.h"
#include "graphics/shared_ref.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelicardia {

// Kinds and labels are plain texts, compared exactly; a kind outside this list is shown with
// its own text as the caption.
namespace field_kind {
inline constexpr std::u16string_view phone = u"phone";
inline constexpr std::u16string_view mobile = u"mobile";
inline constexpr std::u16string_view e_mail = u"e_mail";
inline constexpr std::u16string_view url = u"url";
inline constexpr std::u16string_view postal = u"postal";
inline constexpr std::u16string_view department = u"Department";
inline constexpr std::u16string_view job_title = u"Job Title";
inline constexpr std::u16string_view middle_name = u"Middle Name";
// Shown from the card beside the kinds above; the store writes none of them.
inline constexpr std::u16string_view birthday = u"Birthday";
inline constexpr std::u16string_view anniversary = u"Anniversary";
inline constexpr std::u16string_view nickname = u"Nickname";
inline constexpr std::u16string_view note = u"Note";
inline constexpr std::u16string_view instant_messaging = u"Chat";
inline constexpr std::u16string_view sip = u"SIP";
} // namespace field_kind

namespace field_label {
inline constexpr std::u16string_view business = u"Business";
inline constexpr std::u16string_view business2 = u"Business2";
inline constexpr std::u16string_view home = u"Home";
inline constexpr std::u16string_view home2 = u"Home2";
inline constexpr std::u16string_view radio = u"Radio";
inline constexpr std::u16string_view primary = u"Primary";
inline constexpr std::u16string_view e_mail_1 = u"1";
inline constexpr std::u16string_view e_mail_2 = u"2";
inline constexpr std::u16string_view e_mail_3 = u"3";
// The words people use, which the card shows for the labels above and for the card's own.
inline constexpr std::u16string_view mobile = u"Mobile";
inline constexpr std::u16string_view work = u"Work";
inline constexpr std::u16string_view other = u"Other";
inline constexpr std::u16string_view fax = u"Fax";
inline constexpr std::u16string_view pager = u"Pager";
} // namespace field_label

struct ContactField {
    std::u16string kind;
    std::u16string label;
    std::u16string value;
    // False for a detail the card shows but a save does not write (a fourth e-mail address, a
    // postal address, ...); its label is the card's own.
    bool writable = true;
    // For a field that is not writable, the index of its property in the card as read, which
    // pairs it with its edited copy; -1 for one that an edit added.
    int line = -1;
    // For a writable field, the card's own word for it (its X-ABLabel or TYPE), shown in place
    // of the store's label; empty where the card has none.
    std::u16string own_label = {};

    // Fields that read alike are equal wherever their lines are.
    bool operator==(const ContactField& other) const {
        return kind == other.kind && label == other.label && value == other.value &&
               writable == other.writable && own_label == other.own_label;
    }
};

// Only telephone fields ("phone" and "mobile") can be called or messaged and identify callers.
bool is_telephone(const ContactField& field);
// The store names the details it writes by labels of its own ("Primary", "Business2", "1");
// people read the words they stand for ("Mobile", "Work", none). A detail shown from the card
// has the card's own label.
std::u16string_view shown_label(const ContactField& field);

// A copy shares the photo; the picture goes with the last copy. The copying members are defined
// where Picture is complete, so that users of Contact need not include it.
struct Contact {
    Contact();
    Contact(const Contact& other);
    Contact(Contact&& other) noexcept;
    Contact& operator=(const Contact& other);
    Contact& operator=(Contact&& other) noexcept;
    ~Contact();

    ContactId id = 0;
    // A hash of what the card is known by (its UID, else its file and place in it): the same in
    // every run, whatever ids a program gave out before.
    std::uint32_t key_hash = 0;
    std::u16string first_name;
    std::u16string last_name;
    std::u16string company;
    SharedRef<Picture> photo;
    std::vector<ContactField> fields;

    // An index outside fields is a programming error and ends the program.
    const ContactField& field(int index) const;
    ContactField& field(int index);
    void clear_fields() { fields.clear(); }
};

// The user's "Sorting" setting; any value other than these sorts by company.
enum class SortingMode : std::int32_t {
    first_name = 0,
    last_name = 1,
    company = 2,
};

// The lowercased names a contact sorts by, a missing name filled in from the others.
struct SortNames {
    std::u16string first;
    std::u16string last;
    std::u16string company;
    bool operator==(const SortNames&) const = default;
};

SortNames sort_names(const Contact& contact);

// What is made of a contact's sort names once: their collation keys and their letter-bar
// initials, all six in one string, since every contact keeps them.
class SortKeys {
public:
    enum Name { first, last, company };

    SortKeys() = default;
    SortKeys(const std::string (&orders)[3], const std::u16string (&initials)[3]);

    std::string_view order(Name name) const { return part(name); }
    std::u16string initial(Name name) const;
    bool operator==(const SortKeys&) const = default;

private:
    // The collation keys are parts 0 to 2, the initials in UTF-8 parts 3 to 5.
    std::string_view part(std::size_t index) const {
        const std::size_t start = index == 0 ? 0 : m_ends[index - 1];
        const std::size_t end = index == 5 ? m_text.size() : m_ends[index];
        return std::string_view(m_text).substr(start, end - start);
    }

    std::string m_text;
    std::uint32_t m_ends[5] = {};
};

SortKeys make_sort_keys(const Contact& contact, const NameOrder& order);
// A strict weak ordering by the language's collation; contacts with three equal keys are
// equivalent.
bool precedes(const SortKeys& a, const SortKeys& b, SortingMode mode);
// The group of the letter bar: the initial of the leading key of the mode (NameOrder::initial).
std::u16string initial_letter(const SortKeys& keys, SortingMode mode);
// The last seven digits of a telephone number, in their order; other characters are skipped.
std::u16string number_key(std::u16string_view text);

// How a contact is written in one list row: bold, then normal on the same line, small below.
struct ContactLine {
    std::u16string bold;
    std::u16string normal;
    std::u16string small;

    bool operator==(const ContactLine&) const = default;
};

ContactLine contact_line(const Contact& contact, SortingMode mode);

} // namespace pelicardia
