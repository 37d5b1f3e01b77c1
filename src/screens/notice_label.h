#pragma once

#include "controls/button.h"
#include "runtime/timer.h"

#include <string>

namespace pelicardia {

// A label that tells the user something for a few seconds and is hidden otherwise; a newer
// notice replaces the one shown and starts the time again.
class NoticeLabel : public Button, public TimerListener {
public:
    NoticeLabel(Container& owner, std::u16string name);

    void show_text(std::u16string text);
    void on_timer(Timer& timer) override;

private:
    Timer m_timer;
};

} // namespace pelicardia
