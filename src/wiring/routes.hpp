#pragma once
#include <string_view>

#include "platform/http/router.hpp"
#include "platform/ops/openapi.hpp"
#include "wiring/facade.hpp"

namespace app {

// Registers every route of the API under "/live/api".
void RegisterRoutes(platform::http::Router& router, Facade& f);

// Title, version and description of the API description (docs/openapi.json).
platform::http::ApiInfo ApiDescription();

// docs/reference.html as built into the binary: the API description rendered to one page.
std::string_view reference_page();

}  // namespace app
