// Writes the API description of the route table: `openapi_gen FILE` writes FILE,
// `openapi_gen --check FILE` fails when FILE differs from what the code describes.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/ops/openapi.hpp"
#include "wiring/routes.hpp"

int main(int argc, char** argv) {
  bool check = argc == 3 && std::string(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::cerr << "usage: openapi_gen [--check] FILE\n";
    return 2;
  }
  std::string path = argv[argc - 1];
  platform::db::Db db(platform::db::Settings{});  // never connects: only the routes are read
  auto facade = app::NewFacade(db);
  platform::http::Router router;
  app::RegisterRoutes(router, *facade, {.auth = true});  // every route, those of AUTH=on too
  std::string text = platform::http::openapi_document(router, app::ApiDescription());
  if (check) {
    std::ifstream in(path);
    std::stringstream committed;
    committed << in.rdbuf();
    if (committed.str() != text) {
      std::cerr << path << " differs from the route table: rebuild the `openapi` target and commit it\n";
      return 1;
    }
    return 0;
  }
  std::ofstream out(path);
  out << text;
  return out ? 0 : 1;
}
