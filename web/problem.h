#pragma once
// Errors of the web selector in one shape, RFC 9457's problem details
// (application/problem+json): type, title, status, detail, and any extension
// members a route adds. The HTTP server's own refusals (a body too large, a
// request that cannot be read) and the API's use the same shape, so a client
// reads every error one way.

#include <string>
#include <string_view>

#include "web/web_api.h"

namespace korvash::web {

inline constexpr const char* kProblemContentType = "application/problem+json";

// The reason phrase of an HTTP status ("Not Found"); "Error" for one not known.
std::string_view StatusTitle(int status);

// A problem answer. title empty: the status's reason phrase. error: the
// short key earlier clients read ("not found", "refused"), kept as an
// extension member; empty leaves it out. detail empty: left out.
// extensions: a JSON object whose members follow (a route's own members,
// such as the field a refusal names); empty for none.
WebResponse Problem(int status, std::string_view error, std::string_view detail = {},
                    std::string_view title = {}, std::string_view extensions = {});

}  // namespace korvash::web
