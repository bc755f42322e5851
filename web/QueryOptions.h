#pragma once
// The page's address carries the game's flags as a query string:
// `index.html?event-log&seed=7&ad-config-url=http%3A%2F%2F…&autoplay`. Each item is `name` or
// `name=value` (percent-encoded, `+` for a space) and means `--name [value]`, read by the flag
// table's own readers (host/Options.h). An item the table does not know, a flag the browser
// cannot honour (its table row leaves out the browser: headless, script, folders, …) or a value
// its reader refuses is skipped with one warning naming it; the others still apply, so the game
// always starts.
#include <string>
#include <vector>

#include "host/Options.h"

namespace web {

// Decodes %XX and '+'; a malformed escape is kept as it is.
std::string percentDecode(const std::string& text);

// query: the address's search part, with or without its leading '?'. Warnings: one line for each
// item skipped, saying why.
host::Options optionsFromQuery(const std::string& query, std::vector<std::string>& warnings);

}  // namespace web
