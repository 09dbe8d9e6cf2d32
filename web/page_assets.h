#pragma once
// The page of the web selector, built into the program from web/page/ (see
// embed_page.cmake), so the service reads no file to serve it.

#include <string>

namespace korvash::web {

const std::string& PageHtml();
const std::string& PageCss();
const std::string& PageJs();

}  // namespace korvash::web
