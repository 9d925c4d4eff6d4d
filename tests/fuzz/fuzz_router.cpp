// Routing: a method, a space, then a path. Routes are registered in the shapes the service uses
// (groups, leading and trailing slashes, mixed case).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/http/router.hpp"

namespace {

struct Controller {
  platform::http::Response Handle(const platform::http::Request&) { return {}; }
};

// The controller, router and dispatcher are function statics: the route table is built once, at
// the first input, and references to them stay valid for later inputs.
const platform::http::Dispatcher& dispatcher() {
  static Controller c;
  static platform::http::Router router = [] {
    platform::http::Router r;
    platform::http::Group api(r, "/live/api");
    auto web = api.group("/v1/web/orders");
    web.get("/tenant/getorders", c, &Controller::Handle);
    web.post("createorder", c, &Controller::Handle);
    web.put("/updateorder/", c, &Controller::Handle);
    web.del("/DeleteOrder", c, &Controller::Handle);
    auto mob = api.group("v1/mob/partners");
    mob.get("/getriderinfo", c, &Controller::Handle);
    mob.post("/getriderinfo", c, &Controller::Handle);
    api.get("/", c, &Controller::Handle);
    return r;
  }();
  static platform::http::Dispatcher d(router);
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // Splits at the first space only, so "GET /a b" gives the method "GET" and the path "/a b".
  auto space = text.find(' ');
  platform::http::Request req;
  req.method = std::string(text.substr(0, space));
  // Without a space the whole text is the method and the path is "/"; npos + 1 would wrap to 0 and
  // repeat the text as the path. A trailing space gives an empty path.
  req.path = space == std::string_view::npos ? "/" : std::string(text.substr(space + 1));
  auto step = dispatcher().begin(req);
  if (step.handler != nullptr) {
    (void)platform::http::Dispatcher::invoke(*step.handler, req);
  }
  (void)platform::http::Router::normalise(req.path);
  return 0;
}
