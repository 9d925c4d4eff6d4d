// The real route table: every handler reads only the query parameters its route line declares.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/http/router.hpp"
#include "wiring/routes.hpp"

namespace {

using platform::http::Dispatcher;
using platform::http::QueryParam;
using platform::http::Request;
using platform::http::Response;
using platform::http::Router;

// Each declared parameter (under its first spelling) with the value `value_of` gives it.
template <class ValueOf>
std::string query_of(const platform::http::QueryParams& declared, ValueOf value_of) {
  std::string out;
  for (const QueryParam& p : declared.list()) {
    out += (out.empty() ? "" : "&") + p.name + "=" + value_of(p);
  }
  return out;
}

TEST(Routes, EveryHandlerReadsOnlyTheQueryParametersItsRouteDeclares) {
  platform::db::Db db(platform::db::Settings{});  // never reached: every statement is refused
  auto facade = app::NewFacade(db);
  Router router;
  app::RegisterRoutes(router, *facade, {.auth = true});
  ASSERT_FALSE(router.routes().empty());

  std::vector<std::string> undeclared;
  size_t answered = 0;
  // A handler goes as far as it can without the database: with no parameters, with each set to
  // a number, and with each set to a value of its type; with no body and with empty JSON ones.
  std::thread walk([&] {
    platform::db::refuse_statements_on_this_thread("no database in this test");
    Dispatcher dispatcher(router);
    for (size_t i = 0; i < router.routes().size(); ++i) {
      const auto& [method, path] = router.routes()[i];
      const auto& declared = router.docs()[i].query;
      for (const std::string& query :
           {std::string(), query_of(declared, [](const QueryParam&) { return std::string("1"); }),
            query_of(declared, [](const QueryParam& p) {
              return std::string(p.type == "integer" ? "2" : "2024-05-01");
            })}) {
        for (const char* body : {"", "{}", "[]"}) {
          Request r;
          r.method = method;
          r.path = path;
          r.query_string = query;
          r.body = body;
          r.headers.emplace_back("Content-Type", "application/json");
          Response res = dispatcher.handle(r);
          ++answered;
          if (res.body.find("is not declared") != std::string::npos) {
            undeclared.push_back(method + " " + path + "?" + query + ": " + res.body);
          }
        }
      }
    }
  });
  walk.join();
  EXPECT_EQ(answered, router.routes().size() * 9);
  for (const std::string& u : undeclared) {
    ADD_FAILURE() << u;
  }
}

}  // namespace
