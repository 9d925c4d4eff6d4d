#pragma once
// The query parameters a route reads, declared once on its route line. The handler reads them
// through the declaration (Request::query refuses a name the route does not declare), the API
// description lists them, and the access log writes only the values declared safe to write.
#include <string>
#include <string_view>
#include <vector>

namespace platform::http {

struct QueryParam {
  std::string name;
  // Other names the apps send it under, tried in order after `name`.
  std::vector<std::string> spellings;
  // The handler cannot do its job without it. Documentation only: no answer depends on it.
  bool required = false;
  // Its value may be written to the access log ("*" is written otherwise).
  bool logged = true;
  // Its type in the API description: "integer" for ids (names ending in "id") and paging, else
  // "string", unless the declaration gives one.
  std::string type;
};

// A declaration: names separated by spaces, each followed by any of
//   :required   the handler cannot do its job without it
//   :private    free text or personal data: never written to the access log
//   :integer, :string   the type, where the name does not say it
// and by "|"-separated other spellings: "tenantid|tenantId:required keyword:private pageno".
// A malformed declaration (an unknown attribute, a name twice) throws std::invalid_argument, so
// the route table does not build.
class QueryParams {
 public:
  QueryParams() = default;
  QueryParams(std::string_view declaration);
  QueryParams(const char* declaration) : QueryParams(std::string_view(declaration)) {}
  QueryParams(const std::string& declaration) : QueryParams(std::string_view(declaration)) {}

  const std::vector<QueryParam>& list() const { return params_; }
  // The parameter with this name or spelling; null when the route does not declare it.
  const QueryParam* find(std::string_view name) const;

 private:
  std::vector<QueryParam> params_;
};

}  // namespace platform::http
