// What the access check (AUTH=on) adds to a request on the I/O thread: the dispatcher's routing
// step for the rider queue and the tenant listing, with a valid token, against the same step
// with AUTH=off, a million times each on one thread.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/http/router.hpp"
#include "wiring/routes.hpp"

namespace {

double ns_per_begin(const platform::http::Router& router, const platform::http::Request& sample) {
  platform::http::Dispatcher dispatcher(router);
  constexpr int kRounds = 1000000;
  auto start = std::chrono::steady_clock::now();
  size_t refused = 0;
  for (int i = 0; i < kRounds; ++i) {
    platform::http::Request r = sample;
    refused += dispatcher.begin(r).answer.has_value();
  }
  double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  if (refused != 0) {
    std::printf("unexpected refusals: %zu\n", refused);
  }
  return ns / kRounds;
}

}  // namespace

int main() {
  platform::db::Db db(platform::db::Settings{});  // never connects
  auto open_facade = app::NewFacade(db);
  platform::http::Router open;
  app::RegisterRoutes(open, *open_facade);

  setenv("AUTH", "on", 1);
  setenv("AUTH_KEYS", "k1:AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=", 1);
  auto facade = app::NewFacade(db);
  platform::http::Router checked;
  app::RegisterRoutes(checked, *facade, {.auth = true});

  app::token::Claims rider;
  rider.subject = 31;
  rider.role = "rider";
  rider.partnerid = 30;
  app::token::Claims owner;
  owner.subject = 10;
  owner.role = "owner";
  owner.tenantid = 7;
  struct Case {
    const char* what;
    const char* path;
    const char* query;
    const app::token::Claims& who;
  };
  for (const Case& c :
       {Case{"rider queue", "/live/api/v1/mob/deliveries/getdeliveryqueues", "userid=31", rider},
        Case{"tenant listing", "/live/api/v1/web/orders/tenant/getorders",
             "tenantid=7&fromdate=2024-01-01&todate=2024-12-31&pageno=1&pagesize=10", owner}}) {
    platform::http::Request r;
    r.method = "GET";
    r.path = c.path;
    r.query_string = c.query;
    r.headers = {{"Host", "localhost"}, {"Accept", "application/json"}};
    double off = ns_per_begin(open, r);
    r.headers.emplace_back("Authorization", "Bearer " + facade->access.issue(c.who));
    double on = ns_per_begin(checked, r);
    std::printf("%s: routing step %.0f ns with AUTH=off, %.0f ns with AUTH=on (+%.0f ns per request)\n",
                c.what, off, on, on - off);
  }
}
