/*
 * Shows a notice by making a disabled button visible and starting a timer; the timer's callback to
 * the button then hides it again.
 */
#include "screens/notice_label.h"

#include <utility>

namespace pelicardia {

namespace {

constexpr double notice_seconds = 4.0;

} // namespace

NoticeLabel::NoticeLabel(Container& owner, std::u16string name)
    : Button(owner, std::move(name), SkinMode::Form), m_timer(*this) {
    set_visible(false);
    set_enabled(false);
}

void NoticeLabel::show_text(std::u16string text) {
    set_text(std::move(text));
    set_visible(true);
    m_timer.start(notice_seconds);
}

void NoticeLabel::on_timer(Timer&) {
    set_visible(false);
}

} // namespace pelicardia
