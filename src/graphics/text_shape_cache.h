#pragma once

#include "graphics/text_layout.h"

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pelicardia {

// The lines one face shaped last, so that a text measured and then drawn, or a list row drawn
// again as it scrolls back in, is shaped once. Bounded by count; the line used longest ago goes
// first. Safe to use from several threads.
class TextShapeCache {
public:
    explicit TextShapeCache(std::size_t capacity) : m_capacity(capacity) {}

    TextShapeCache(const TextShapeCache&) = delete;
    TextShapeCache& operator=(const TextShapeCache&) = delete;

    // Shared, not copied: a line's glyphs each hold a reference that copying would count.
    std::shared_ptr<const ShapedLine> shaped(const FontFace& face, std::u16string_view line);
    // Whether the line is kept, without counting as a use.
    bool holds(std::u16string_view line) const;

private:
    struct Entry {
        std::u16string line;
        std::shared_ptr<const ShapedLine> shaped;
    };

    std::size_t m_capacity;
    mutable std::mutex m_lock;
    std::list<Entry> m_entries; // most recently used first
    std::unordered_map<std::u16string_view, std::list<Entry>::iterator> m_by_line;
};

} // namespace pelicardia
