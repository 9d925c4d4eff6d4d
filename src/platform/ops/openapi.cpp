#include "platform/ops/openapi.hpp"

#include <boost/json.hpp>
#include <map>
#include <set>

#include "platform/json/text.hpp"

namespace platform::http {
namespace {
namespace bj = boost::json;

constexpr std::string_view kEnvelope = "Envelope";

bj::string schema_ref(std::string_view name) {
  return bj::string("#/components/schemas/" + std::string(name));
}

// "app::Tenantinfo" and "struct Partnerinfo" are "Tenantinfo" and "Partnerinfo".
std::string name_of(const RecordInfo& info) {
  std::string_view n = info.name;
  for (std::string_view cut : {std::string_view("::"), std::string_view(" ")}) {
    if (auto at = n.rfind(cut); at != std::string_view::npos) {
      n.remove_prefix(at + cut.size());
    }
  }
  return std::string(n);
}

// Records reached from the routes, by name, described once each under components.
class Schemas {
 public:
  bj::value of_record(const RecordInfo& (*record)()) {
    const RecordInfo& info = record();
    std::string name = name_of(info);
    if (!seen_.contains(name)) {
      seen_[name] = bj::object{};  // taken before the fields, so a record may contain itself
      bj::object props;
      for (const Field& f : info.fields) {
        if (!f.has(never)) {
          props[f.json_key()] = of_shape(f.ops->shape());
        }
      }
      seen_[name] = bj::object{{"type", "object"}, {"properties", std::move(props)}};
    }
    return bj::object{{"$ref", schema_ref(name)}};
  }

  bj::value of_schema(const Schema& s) {
    bj::value one = s.record != nullptr ? of_record(s.record)
                    : s.type != nullptr ? bj::object{{"type", s.type}}
                                        : bj::object{};
    if (s.list) {
      return bj::object{{"type", "array"}, {"items", std::move(one)}};
    }
    return one;
  }

  bj::object take() {
    bj::object out;
    out[kEnvelope] =
        bj::object{{"type", "object"},
                   {"description",
                    "Every JSON answer: its code, a message, whether it succeeded and, for most, details."},
                   {"properties", bj::object{{"code", bj::object{{"type", "integer"}}},
                                             {"details", bj::object{}},
                                             {"message", bj::object{{"type", "string"}}},
                                             {"status", bj::object{{"type", "boolean"}}}}},
                   {"required", bj::array{"code", "message", "status"}}};
    for (auto& [name, schema] : seen_) {
      out[name] = std::move(schema);
    }
    return out;
  }

 private:
  bj::value of_shape(const JsonShape& s) {
    bj::value v;
    if (s.record != nullptr) {
      v = of_record(s.record);
    } else if (s.item != nullptr) {
      v = bj::object{{"type", "array"}, {"items", of_shape(s.item->shape())}};
    } else if (s.type != nullptr) {
      v = bj::object{{"type", s.type}};
    } else {
      v = bj::object{};
    }
    if (!s.nullable) {
      return v;
    }
    if (s.record != nullptr) {
      return bj::object{{"oneOf", bj::array{std::move(v), bj::object{{"type", "null"}}}}};
    }
    if (s.type != nullptr) {
      v.as_object()["type"] = bj::array{s.type, "null"};
    }
    return v;
  }

  std::map<std::string, bj::value> seen_;  // sorted, so the output does not depend on the order met
};

bj::array parameters(const QueryParams& query) {
  bj::array out;
  for (const QueryParam& p : query.list()) {
    bj::object param{{"name", bj::string(p.name)},
                     {"in", "query"},
                     {"required", p.required},
                     {"schema", bj::object{{"type", bj::string(p.type)}}}};
    if (!p.spellings.empty()) {
      std::string also = "Also read as";
      for (size_t i = 0; i < p.spellings.size(); ++i) {
        also += (i == 0 ? " " : ", ") + p.spellings[i];
      }
      param["description"] = bj::string(also + ", the first one given.");
    }
    out.push_back(std::move(param));
  }
  return out;
}

// The optional header of the routes that create rows.
bj::object idempotency_key() {
  return bj::object{
      {"name", "Idempotency-Key"},
      {"in", "header"},
      {"required", false},
      {"description",
       "Makes a retry safe: the first request with a key runs, and its successful answer is stored with "
       "the key for IDEMPOTENCY_TTL (24 h by default); a repeat with the same key and the same query and "
       "body gets that answer again with the header Idempotent-Replayed: true, without running again. "
       "Keys are scoped by route and by the tenant, customer, user and partner ids the request names. "
       "Other answers are not stored."},
      {"schema",
       bj::object{{"type", "string"}, {"minLength", 1}, {"maxLength", 255}, {"pattern", "^[!-~]+$"}}}};
}

bj::value json_content(bj::value schema) {
  return bj::object{{"application/json", bj::object{{"schema", std::move(schema)}}}};
}

// "/live/api/v1/web/orders/tenant/getorders" -> "get_v1_web_orders_tenant_getorders".
std::string operation_id(std::string_view method, std::string_view path) {
  std::string out = ascii_lower(method);
  std::string_view rest = path;
  if (rest.starts_with("/live/api")) {
    rest.remove_prefix(9);
  }
  for (char c : rest) {
    out += (c == '/' || c == '-') ? '_' : c;
  }
  return out;
}

// "/live/api/v1/web/orders/..." -> "orders".
std::string tag_of(std::string_view path) {
  std::string_view rest = path;
  for (int i = 0; i < 5 && !rest.empty(); ++i) {
    rest = rest.substr(rest.find('/') == std::string_view::npos ? rest.size() : rest.find('/') + 1);
  }
  return std::string(rest.substr(0, rest.find('/')));
}

void indent(std::string& out, int depth) {
  out += '\n';
  out.append(static_cast<size_t>(depth) * 2, ' ');
}

void pretty(std::string& out, const bj::value& v, int depth) {
  if (v.is_object() && !v.get_object().empty()) {
    out += '{';
    bool first = true;
    for (const auto& kv : v.get_object()) {
      out += first ? "" : ",";
      first = false;
      indent(out, depth + 1);
      out += bj::serialize(bj::value(kv.key()));
      out += ": ";
      pretty(out, kv.value(), depth + 1);
    }
    indent(out, depth);
    out += '}';
  } else if (v.is_array() && !v.get_array().empty()) {
    out += '[';
    bool first = true;
    for (const auto& item : v.get_array()) {
      out += first ? "" : ",";
      first = false;
      indent(out, depth + 1);
      pretty(out, item, depth + 1);
    }
    indent(out, depth);
    out += ']';
  } else {
    out += bj::serialize(v);
  }
}
}  // namespace

std::string openapi_document(const Router& router, const ApiInfo& info) {
  Schemas schemas;
  bj::object paths;
  std::set<std::string> tags;
  const auto& routes = router.routes();
  for (size_t i = 0; i < routes.size(); ++i) {
    const auto& [method, path] = routes[i];
    const Doc& doc = router.docs()[i];
    bj::value details = schemas.of_schema(doc.answer);
    bj::value answer = bj::object{{"$ref", schema_ref(kEnvelope)}};
    if (doc.key.empty()) {
      answer = details;
    } else if (!details.as_object().empty()) {
      answer = bj::object{{"allOf", bj::array{std::move(answer),
                                              bj::object{{"properties", bj::object{{doc.key, details}}}}}}};
    }
    bj::object op{{"operationId", bj::string(operation_id(method, path))},
                  {"summary", bj::string(method + " " + path)},
                  {"tags", bj::array{bj::value(tag_of(path))}}};
    tags.insert(tag_of(path));
    bj::array params = parameters(doc.query);
    if (doc.idempotent) {
      params.push_back(idempotency_key());
    }
    if (!params.empty()) {
      op["parameters"] = std::move(params);
    }
    if (doc.body.record != nullptr || doc.body.type != nullptr) {
      op["requestBody"] =
          bj::object{{"required", true}, {"content", json_content(schemas.of_schema(doc.body))}};
    }
    op["responses"] = bj::object{
        {std::to_string(doc.status),
         bj::object{{"description", "Answered"}, {"content", json_content(std::move(answer))}}},
        {"400", bj::object{{"description", "Refused: a malformed request or body"},
                           {"content", json_content(bj::object{{"$ref", schema_ref(kEnvelope)}})}}},
        {"500", bj::object{{"description", "Failed: the error's text in the message"},
                           {"content", json_content(bj::object{{"$ref", schema_ref(kEnvelope)}})}}}};
    if (doc.idempotent) {
      bj::object& responses = op["responses"].as_object();
      responses["409"] =
          bj::object{{"description", "The first request with this Idempotency-Key is still running"},
                     {"content", json_content(bj::object{{"$ref", schema_ref(kEnvelope)}})}};
      responses["422"] = bj::object{{"description", "This Idempotency-Key was used with another request"},
                                    {"content", json_content(bj::object{{"$ref", schema_ref(kEnvelope)}})}};
    }
    bj::value& entry = paths[path];
    if (!entry.is_object()) {
      entry.emplace_object();
    }
    entry.as_object()[ascii_lower(method)] = std::move(op);
  }
  bj::array tag_list;
  for (const auto& t : tags) {
    tag_list.push_back(
        bj::object{{"name", bj::string(t)}, {"description", bj::string("The " + t + " routes.")}});
  }
  bj::object doc{
      {"openapi", "3.1.0"},
      {"info", bj::object{{"title", bj::string(info.title)},
                          {"version", bj::string(info.version)},
                          {"description", bj::string(info.description)},
                          {"license",
                           bj::object{{"name", "Proprietary"}, {"identifier", "LicenseRef-Proprietary"}}}}},
      {"servers", bj::array{bj::object{{"url", "/"}, {"description", "the server itself (LISTEN_PORT)"}}}},
      {"security", bj::array{}},
      {"tags", std::move(tag_list)},
      {"paths", std::move(paths)},
      {"components", bj::object{{"schemas", schemas.take()}}}};
  std::string out;
  pretty(out, doc, 0);
  out += '\n';
  return out;
}

}  // namespace platform::http
