/*
 * Keeps the search field, its hint, the clear button and the no-results line in step with one
 * query. Typing, erasing, clearing and accepted edits all end in set_text, which updates the field
 * and the search before it decides what is visible. A document refresh leaves the query alone and
 * only renews the results and the line.
 */
#include "screens/search_row.h"

#include "runtime/app_instance.h"

#include <unicode/utf16.h>

#include <utility>

namespace pelicardia {

SearchRow::SearchRow(Container& panel, const Document& document)
    : m_search(document), m_field(panel, u"edtSearch", SkinMode::Form),
      m_hint(panel, u"lblSearchHint", SkinMode::Form),
      m_clear(panel, u"btnSearchClear", SkinMode::Form),
      m_no_results(panel, u"lblNoResults", SkinMode::Form) {
    // Disabled, so that the container gives this line neither hover nor presses.
    m_no_results.set_enabled(false);
    set_text({});
}

void SearchRow::set_text(std::u16string text, bool dial) {
    m_field.set_text(text);
    m_search.set_text(std::move(text), dial);
    show_no_results();
    m_hint.set_visible(!m_search.is_active());
    // A keypad has no pointer to tap it with; Back takes the digits away.
    m_clear.set_visible(m_search.is_active() && !static_capability_is_smartphone());
}

void SearchRow::type(std::u16string_view text) {
    std::u16string query = m_search.text();
    for (const char16_t unit : text) {
        // Control characters are dropped, and a space counts only after another character: two
        // spaces and an "a" typed into an empty query give "a".
        if (unit >= u' ' && unit != 0x7F && (unit != u' ' || !query.empty())) {
            query += unit;
        }
    }
    if (query != m_search.text()) {
        set_text(std::move(query), m_search.is_dial());
    }
}

void SearchRow::erase_last() {
    std::u16string query = m_search.text();
    if (query.empty()) {
        return;
    }
    // A character outside the basic plane takes two units, a surrogate pair. Both go together, as
    // half a pair is not valid text.
    const bool pair =
        query.size() >= 2 && U16_IS_TRAIL(query.back()) && U16_IS_LEAD(query[query.size() - 2]);
    query.resize(query.size() - (pair ? 2 : 1));
    set_text(std::move(query), m_search.is_dial());
}

bool SearchRow::on_click(const Control& sender) {
    if (&sender == &m_clear) {
        set_text({});
        return true;
    }
    if (&sender == &m_hint) {
        m_field.open_keyboard();
        return true;
    }
    return false;
}

bool SearchRow::on_edit_accepted(const Control& sender) {
    if (&sender != &m_field) {
        return false;
    }
    set_text(m_field.text());
    return true;
}

void SearchRow::on_document_refresh(const DocumentEvent& event) {
    // The search is refreshed first, since the line depends on its new results.
    m_search.refresh(event);
    show_no_results();
}

void SearchRow::show_no_results() {
    m_no_results.set_visible(m_search.is_active() && m_search.all().empty());
}

} // namespace pelicardia
