#pragma once

#include <cstdint>

namespace pelicardia {

// The store's item identifier; 0 stands for no contact.
using ContactId = std::int32_t;

enum class SortingMode : std::int32_t;

class DateTime;
struct CalendarFields;
struct Contact;
struct ContactField;
struct ContactLine;
class NameOrder;
class NumberMatch;
class SearchIndex;
struct SearchKeys;
struct SearchQuery;
class SortKeys;

} // namespace pelicardia
