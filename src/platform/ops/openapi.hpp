#pragma once
// The OpenAPI 3.1 description of a route table, from the routes' descriptions (query
// parameters, body and answer records) and the records' fields (JSON key, type, nullability).
#include <map>
#include <string>
#include <vector>

#include "platform/http/router.hpp"

namespace platform::http {

struct ApiInfo {
  std::string title;
  std::string version;
  std::string description;
  // The values a record's member takes, "Record.key" -> values: a request body may send only
  // these; an answer shows what was stored, so it lists them as the usual ones.
  std::map<std::string, std::vector<std::string>> vocabularies;
};

// The document as indented JSON text with a final line break; the same table gives the same text.
std::string openapi_document(const Router& router, const ApiInfo& info);

}  // namespace platform::http
