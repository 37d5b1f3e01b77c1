/*
 * Keeps the forms in a vector whose last entry is the top one, and serves as the installed stack
 * from construction to destruction. A push shows the new form and hides the one below; a removal
 * hides the form and shows whichever is then last.
 */
#pragma once

#include "controls/form_stack.h"
#include "graphics/geometry.h"
#include "skin/container.h"

#include <algorithm>
#include <vector>

namespace pelicardia {

// The application's stack as far as the edit field's keyboard needs it; installed while it lives.
class FakeFormStack final : public FormStack {
public:
    explicit FakeFormStack(Point screen) : m_screen(screen) { install_form_stack(this); }
    ~FakeFormStack() { install_form_stack(nullptr); }

    Container* top_form() const override { return forms.empty() ? nullptr : forms.back(); }
    void push_form(Container& form) override {
        form.reload_skin();
        form.set_visible(true);
        if (!forms.empty()) {
            forms.back()->set_visible(false);
        }
        forms.push_back(&form);
    }
    // Removes from any depth, and returns false with nothing changed for a form not on the stack.
    bool remove_form(Container& form) override {
        const auto found = std::ranges::find(forms, &form);
        if (found == forms.end()) {
            return false;
        }
        forms.erase(found);
        form.set_visible(false);
        if (!forms.empty()) {
            forms.back()->set_visible(true);
        }
        return true;
    }
    Point screen_size() const override { return m_screen; }

    // Borrowed pointers: the forms belong to the tests.
    std::vector<Container*> forms;

private:
    Point m_screen;
};

} // namespace pelicardia
