#pragma once
#include "platform/http/router.hpp"
#include "platform/ops/openapi.hpp"
#include "wiring/facade.hpp"

namespace app {

// Registers every route of the API under "/live/api", with the access check and the token
// routes when access control is on; `every_route` registers the token routes in any case (the
// API description, the route tests).
void RegisterRoutes(platform::http::Router& router, Facade& f, bool every_route = false);

// Title, version and description of the API description (docs/openapi.json).
platform::http::ApiInfo ApiDescription();

}  // namespace app
