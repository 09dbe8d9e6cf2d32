#pragma once
// The page of the web selector, built into the program from web/page/, and
// the API's OpenAPI description, web/openapi.json (see embed_page.cmake), so
// the service reads no file to serve them.

#include <string>

namespace korvash::web {

const std::string& PageHtml();
const std::string& PageCss();
const std::string& PageJs();
const std::string& OpenApiJson();

}  // namespace korvash::web
