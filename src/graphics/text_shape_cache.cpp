/*
 * Keeps shaped lines in a list ordered by use, with a map from text to list node; the key holds no
 * face, so one cache must serve one face.
 */
#include "graphics/text_shape_cache.h"

namespace pelicardia {

std::shared_ptr<const ShapedLine> TextShapeCache::shaped(const FontFace& face,
                                                         std::u16string_view line) {
    {
        const std::lock_guard guard(m_lock);
        if (const auto found = m_by_line.find(line); found != m_by_line.end()) {
            m_entries.splice(m_entries.begin(), m_entries, found->second);
            return found->second->shaped;
        }
    }
    // Shaping takes the font library's lock; the cache's own is not held meanwhile.
    auto shaped = std::make_shared<const ShapedLine>(shape_line(face, line));
    if (m_capacity == 0) {
        return shaped;
    }
    const std::lock_guard guard(m_lock);
    // Another thread may have stored the line while this one was shaping it.
    if (m_by_line.contains(line)) {
        return shaped;
    }
    if (m_entries.size() == m_capacity) {
        // The map's key views the entry's own string, so it must go before the entry does.
        m_by_line.erase(m_entries.back().line);
        m_entries.pop_back();
    }
    m_entries.push_front({std::u16string(line), shaped});
    m_by_line.emplace(m_entries.front().line, m_entries.begin());
    return shaped;
}

bool TextShapeCache::holds(std::u16string_view line) const {
    const std::lock_guard guard(m_lock);
    return m_by_line.contains(line);
}

} // namespace pelicardia
