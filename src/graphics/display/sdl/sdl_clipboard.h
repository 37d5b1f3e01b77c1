#pragma once

#include "platform/clipboard.h"

namespace pelicardia {

// The desktop's clipboard through SDL, installed as the process's clipboard while it exists.
class SdlClipboard final : public platform::Clipboard {
public:
    SdlClipboard();
    ~SdlClipboard() override;
    SdlClipboard(const SdlClipboard&) = delete;
    SdlClipboard& operator=(const SdlClipboard&) = delete;

    std::u16string text() const override;
    void set_text(std::u16string_view text) override;
};

} // namespace pelicardia
