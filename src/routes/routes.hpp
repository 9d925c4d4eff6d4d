#pragma once
#include "facade/container.hpp"
#include "platform/openapi.hpp"
#include "platform/router.hpp"

namespace app {

// Registers every route of the API under "/live/api".
void RegisterRoutes(platform::http::Router& router, Facade& f);

// Title, version and description of the API description (docs/openapi.json).
platform::http::ApiInfo ApiDescription();

}  // namespace app
