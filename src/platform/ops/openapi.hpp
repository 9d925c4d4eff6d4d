#pragma once
// The OpenAPI 3.1 description of a route table, from the routes' descriptions (query
// parameters, body and answer records) and the records' fields (JSON key, type, nullability).
#include <string>

#include "platform/http/router.hpp"

namespace platform::http {

struct ApiInfo {
  std::string title;
  std::string version;
  std::string description;
};

// The document as indented JSON text with a final line break; the same table gives the same text.
std::string openapi_document(const Router& router, const ApiInfo& info);

}  // namespace platform::http
