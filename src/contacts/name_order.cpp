/*
 * Wraps ICU collation to give names a sortable byte key and a group letter. The constructor builds
 * a collator and a letter index for one locale, and the const methods only read them afterwards.
 * The index may be absent, in which case grouping falls back to the first unit of the name.
 */
#include "contacts/name_order.h"

#include "platform/text.h"

#include <unicode/alphaindex.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/utf16.h>

#include <cstdint>

namespace pelicardia {

struct NameOrder::Impl {
    std::unique_ptr<icu::Collator> collator;
    std::unique_ptr<icu::AlphabeticIndex::ImmutableIndex> index;
};

NameOrder::NameOrder(const std::string& locale) : m_impl(std::make_unique<Impl>()) {
    const icu::Locale language =
        locale.empty() ? icu::Locale::getRoot() : icu::Locale(locale.c_str());
    UErrorCode status = U_ZERO_ERROR;
    m_impl->collator.reset(icu::Collator::createInstance(language, status));
    if (U_FAILURE(status) || !m_impl->collator) {
        // ICU calls do nothing when handed a failed status, so it is cleared before the root
        // collator is tried.
        status = U_ZERO_ERROR;
        m_impl->collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    // Latin letters as well, as a phone's contacts list shows them in every language.
    icu::AlphabeticIndex index(language, status);
    index.addLabels(icu::Locale::getEnglish(), status);
    if (U_SUCCESS(status)) {
        m_impl->index.reset(index.buildImmutableIndex(status));
    }
    // A failure in any index step leaves no index at all, which initial() checks for.
    if (U_FAILURE(status)) {
        m_impl->index.reset();
    }
}

NameOrder::~NameOrder() = default;

std::string NameOrder::sort_key(std::u16string_view text) const {
    // The false says the text is not null-terminated; the string borrows the caller's buffer
    // without copying it.
    const icu::UnicodeString string(false, text.data(), static_cast<int32_t>(text.size()));
    std::string key(text.size() * 4 + 16, '\0');
    for (;;) {
        const int32_t length = m_impl->collator->getSortKey(
            string, reinterpret_cast<std::uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
        // getSortKey returns the full length needed, final zero included. A three-unit name starts
        // with 3 * 4 + 16 = 28 bytes; if the key needs 40, the buffer grows to 40 and the second
        // pass fits.
        if (length <= static_cast<int32_t>(key.size())) {
            key.resize(static_cast<std::size_t>(length > 0 ? length - 1 : 0)); // without the 0
            key.shrink_to_fit(); // every contact keeps three, and the guess was generous
            return key;
        }
        key.resize(static_cast<std::size_t>(length));
    }
}

std::u16string NameOrder::initial(std::u16string_view name) const {
    if (name.empty()) {
        return {};
    }
    if (m_impl->index) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString string(false, name.data(), static_cast<int32_t>(name.size()));
        const int32_t bucket = m_impl->index->getBucketIndex(string, status);
        const icu::AlphabeticIndex::Bucket* found = m_impl->index->getBucket(bucket);
        // Only normal buckets carry a letter. The underflow, inflow and overflow buckets hold
        // names outside the index's scripts, and those go on to the fallback below.
        if (U_SUCCESS(status) && found && found->getLabelType() == U_ALPHAINDEX_NORMAL) {
            const icu::UnicodeString& label = found->getLabel();
            return std::u16string(label.getBuffer(), static_cast<std::size_t>(label.length()));
        }
    }
    return std::u16string(1, platform::to_upper(name.front()));
}

} // namespace pelicardia
