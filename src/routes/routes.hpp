#pragma once
#include "facade/container.hpp"
#include "platform/router.hpp"

namespace app {

// Registers every route of the API under "/live/api".
void RegisterRoutes(platform::http::Router& router, Facade& f);

}  // namespace app
