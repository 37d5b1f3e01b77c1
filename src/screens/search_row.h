#pragma once

#include "contacts/document.h"
#include "controls/button.h"
#include "controls/edit_field.h"
#include "screens/contact_search.h"

#include <string>
#include <string_view>

namespace pelicardia {

class Container;
class Control;
class Document;

// The search field of the contacts tab, with its hint while it is empty, its clear button and
// the line that tells when a search found nothing; it owns the search that the lists show.
class SearchRow : public DocumentObserver {
public:
    SearchRow(Container& panel, const Document& document);

    ContactSearch& search() { return m_search; }
    const ContactSearch& search() const { return m_search; }
    EditField& field() { return m_field; }
    Button& hint() { return m_hint; }
    Button& clear_button() { return m_clear; }
    Button& no_results() { return m_no_results; }

    // An empty text ends the search.
    void set_text(std::u16string text, bool dial = false);
    // Adds typed text to the query; leading spaces start no search.
    void type(std::u16string_view text);
    // Takes the query's last character away.
    void erase_last();
    // Whether the hint or the clear button was the sender: the hint opens the field's keyboard
    // (the field opens it itself), the clear button ends the search.
    bool on_click(const Control& sender);
    // Whether the field was the sender; its text becomes the query.
    bool on_edit_accepted(const Control& sender);
    // The search follows the Document, and the line whether it finds anyone.
    void on_document_refresh(const DocumentEvent& event) override;

private:
    void show_no_results();

    ContactSearch m_search;
    EditField m_field;
    Button m_hint;
    Button m_clear;
    Button m_no_results;
};

} // namespace pelicardia
