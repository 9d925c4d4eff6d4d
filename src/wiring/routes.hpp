#pragma once
#include <string_view>

#include "platform/http/router.hpp"
#include "platform/ops/openapi.hpp"
#include "wiring/facade.hpp"

namespace app {

struct RouteOptions {
  // AUTH=on: the routes of access control too (the token routes, the customers' sign-in code).
  bool auth = false;
};

// Registers every route of the API under "/live/api", with the access check when the facade's
// access control is on.
void RegisterRoutes(platform::http::Router& router, Facade& f, RouteOptions options = {});

// Title, version and description of the API description (docs/openapi.json).
platform::http::ApiInfo ApiDescription();

// docs/reference.html as built into the binary: the API description rendered to one page.
std::string_view reference_page();

}  // namespace app
