#pragma once

#include "contacts/document.h"
#include "contacts/search_index.h"

#include <string>
#include <string_view>
#include <vector>

namespace pelicardia {

// The query of the main screen and what it finds: the contacts of the all and favorites views
// and the recent calls that match it, in their views' order. The results are made again when
// the query or the Document changes; the keys they compare are the Document's own.
class ContactSearch {
public:
    explicit ContactSearch(const Document& document);

    // An empty text ends the search. Typed with a keypad's digits, or made of digits alone as
    // the number row of a keyboard types them, the query dials: it compares the keypad keys of
    // the names and the digits of the numbers.
    void set_text(std::u16string text, bool dial = false);
    bool is_active() const { return !m_text.empty(); }
    bool is_dial() const { return m_dial; }
    const std::u16string& text() const { return m_text; }

    // While no search is active, the Document's own views.
    const Document::View& all() const;
    const Document::View& favorites() const;
    const std::vector<const CallEntry*>& recent_calls() const { return m_calls; }
    // What the query matched in a shown text; none while no search is active.
    std::vector<TextMark> marks(std::u16string_view text) const;

    // Follows a change of the Document.
    void refresh(const DocumentEvent& event);

private:
    void find_contacts();
    void find_calls();
    // Every call, or the calls of a matching contact or number.
    void index_calls();

    const Document* m_document;
    std::u16string m_text;
    bool m_dial = false;
    SearchQuery m_query;
    Document::View m_all;
    Document::View m_favorites;
    // The keys of each call's caller: the contact's, or those of the number alone.
    std::vector<SearchKeys> m_call_keys;
    std::vector<const CallEntry*> m_calls;
};

} // namespace pelicardia
