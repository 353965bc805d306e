#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The one set of URL escaping helpers: every request builder and every parser of the process uses these.
namespace qz::url {

// Ordered name/value pairs; duplicates are kept (a query may carry a name twice).
using QueryItems = std::vector<std::pair<std::string, std::string>>;

// Whole-URL escaping: keeps A-Za-z0-9 and -._~!$&'()*+,/:;=?@ and turns every other byte into upper-case %XX,
// "%" included (an already escaped part is escaped again) and "#" included (it would cut the query).
std::string escapeURL(std::string_view text);

// Component escaping for one name or value: also escapes "&", "=", "+" and "?", so a value can neither add nor
// cut parameters.
std::string escapeComponent(std::string_view text);

// Form encoding: A-Za-z0-9 and -._~ stay, a space becomes "+", every other byte %XX (upper case).
std::string formEncode(std::string_view text);

// Percent-decoding. None for a malformed escape or when the result is not valid UTF-8. With plusAsSpace a "+"
// reads as a space (form bodies); otherwise it stays.
std::optional<std::string> percentDecode(std::string_view text, bool plusAsSpace = false);

// name=value pairs joined with "&" in their order; escaped with escapeComponent, or raw as they stand.
std::string joinQuery(const QueryItems& items, bool escaped);

// Splits a query (without its "?") at "&" and the first "=" of each piece, in order, duplicates and empty values
// kept, empty pieces skipped. Names and values are percent-decoded ("+" stays); a piece that does not decode is
// kept as written.
QueryItems parseQuery(std::string_view query);

}  // namespace qz::url
