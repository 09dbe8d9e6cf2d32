# Turns the page's files and the API's description into a C++ source file of
# byte arrays:
# cmake -DOUTPUT=page_assets.cpp -DHTML=... -DCSS=... -DJS=... -DOPENAPI=... -P embed_page.cmake
function(embed name path out)
  file(READ "${path}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  set(${out} "const char k${name}[] = {${bytes} 0};\n" PARENT_SCOPE)
endfunction()

embed(Html "${HTML}" html)
embed(Css "${CSS}" css)
embed(Js "${JS}" js)
embed(OpenApi "${OPENAPI}" openapi)
file(WRITE "${OUTPUT}.tmp" "// Generated from web/page/ and web/openapi.json by web/embed_page.cmake.\n#include \"web/page_assets.h\"\n\nnamespace korvash::web {\nnamespace {\n${html}${css}${js}${openapi}}  // namespace\n\n"
  "const std::string& PageHtml() {\n  static const std::string page(kHtml, sizeof kHtml - 1);\n  return page;\n}\n"
  "const std::string& PageCss() {\n  static const std::string page(kCss, sizeof kCss - 1);\n  return page;\n}\n"
  "const std::string& PageJs() {\n  static const std::string page(kJs, sizeof kJs - 1);\n  return page;\n}\n"
  "const std::string& OpenApiJson() {\n  static const std::string document(kOpenApi, sizeof kOpenApi - 1);\n  return document;\n}\n\n}  // namespace korvash::web\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
