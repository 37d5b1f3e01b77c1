/*
 * Turns the typed text into a query and keeps what it finds among the contacts, the favorites and
 * the recent calls. The results are pointers to the Document's own entries and calls, so they hold
 * only until those change, and refresh() then finds them again with the same query. A new text
 * replaces the query first and runs both searches after it.
 */
#include "screens/contact_search.h"

#include "contacts/contact.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace pelicardia {

namespace {

// An empty text passes as well, while a single other character, as in "4a", fails it.
bool dials(std::u16string_view text) {
    return std::ranges::all_of(
        text, [](char16_t unit) { return (unit >= u'0' && unit <= u'9') || unit == u' '; });
}

void filter(const Document::View& from, const SearchQuery& query, Document::View& into) {
    into.clear();
    std::ranges::copy_if(from, std::back_inserter(into), [&](const ContactEntry* entry) {
        return SearchIndex::matches(entry->search, query);
    });
}

} // namespace

ContactSearch::ContactSearch(const Document& document) : m_document(&document) {
    index_calls();
}

void ContactSearch::set_text(std::u16string text, bool dial) {
    m_text = std::move(text);
    m_dial = dial;
    m_query = dial || dials(m_text) ? SearchIndex::dial_query(m_text)
                                    : m_document->search_index().text_query(m_text);
    find_contacts();
    find_calls();
}

const Document::View& ContactSearch::all() const {
    return is_active() ? m_all : m_document->all();
}

std::vector<TextMark> ContactSearch::marks(std::u16string_view text) const {
    return is_active() ? m_document->search_index().marks(text, m_query) : std::vector<TextMark>();
}

const Document::View& ContactSearch::favorites() const {
    return is_active() ? m_favorites : m_document->favorites();
}

void ContactSearch::refresh(const DocumentEvent& event) {
    if (event.calls || event.contact || event.list) {
        // A changed contact can alter the names behind the calls, so their keys are made again
        // too.
        index_calls();
    }
    if (event.list || event.favorites || event.contact) {
        find_contacts();
    }
}

void ContactSearch::find_contacts() {
    if (is_active()) {
        filter(m_document->all(), m_query, m_all);
        filter(m_document->favorites(), m_query, m_favorites);
    } else {
        // Nothing reads these without a search, as all() and favorites() then hand out the
        // Document's views.
        m_all.clear();
        m_favorites.clear();
    }
}

void ContactSearch::find_calls() {
    m_calls.clear();
    const auto& calls = m_document->recent_calls();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // Key i belongs to call i, so index_calls() has to run after the calls change and before
        // this.
        if (SearchIndex::matches(m_call_keys[i], m_query)) {
            m_calls.push_back(&calls[i]);
        }
    }
}

void ContactSearch::index_calls() {
    m_call_keys.clear();
    for (const CallEntry& call : m_document->recent_calls()) {
        if (call.contact != nullptr) {
            m_call_keys.push_back(call.contact->search);
        } else {
            // A caller who is no contact becomes a passing one with a name and a phone field, so
            // that both sorts of caller get their keys from the same index.
            Contact caller;
            caller.first_name = call.record.name;
            caller.fields.push_back({.kind = std::u16string(field_kind::phone),
                                     .label = {},
                                     .value = call.record.number});
            m_call_keys.push_back(m_document->search_index().keys(caller));
        }
    }
    // m_calls holds addresses inside the Document's calls, so it is made again along with the
    // keys.
    find_calls();
}

} // namespace pelicardia
