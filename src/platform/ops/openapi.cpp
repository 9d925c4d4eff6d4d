/*
 * Builds an OpenAPI 3.1 document for a router's routes as a Boost.JSON tree and prints it
 * indented. openapi_document walks the routes and their docs in step and assembles each operation
 * from parameters, body and responses. Where a record is met, Schemas describes it once and hands
 * back a reference, so the collected components can be taken only after the last route. Summaries,
 * descriptions, tags and ids are derived from methods, paths and names, so renaming a route or a
 * record changes the document.
 */
#include "platform/ops/openapi.hpp"

#include <boost/json.hpp>
#include <map>
#include <set>

#include "platform/json/text.hpp"

namespace platform::http {
namespace {
namespace bj = boost::json;

// take() puts these two beside the records in one object and writes the records after them, so no
// record may carry either name.
constexpr std::string_view kEnvelope = "Envelope";
constexpr std::string_view kUncoded = "UncodedEnvelope";

bj::string schema_ref(std::string_view name) {
  return bj::string("#/components/schemas/" + std::string(name));
}

// "app::Tenantinfo" and "struct Partnerinfo" are "Tenantinfo" and "Partnerinfo".
std::string name_of(const RecordInfo& info) {
  std::string_view n = info.name;
  // The namespace is cut first, then an elaborated "struct ": the last separator counts, so
  // "a::b::Order" gives "Order". Records are keyed by this short name, so two that differ only in
  // namespace would share one component.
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
  // Keeps a reference, so the map must outlive this object. Its keys have the form "<Record>.<json
  // key>", and its values are the words that member may hold.
  explicit Schemas(const std::map<std::string, std::vector<std::string>>& vocabularies)
      : vocabularies_(vocabularies) {}

  // An answer's record lists as required every key it always writes (no `omitempty`); a body's
  // record ("<Name>Body") lists none, so a client sends only what the operation needs.
  bj::value of_record(const RecordInfo& (*record)(), bool body = false) {
    const RecordInfo& info = record();
    // The body form gets a component of its own because its `required` and `enum` differ from the
    // answer's.
    std::string name = name_of(info) + (body ? "Body" : "");
    if (!seen_.contains(name)) {
      seen_[name] = bj::object{};  // taken before the fields, so a record may contain itself
      bj::object props;
      bj::array required;
      for (const Field& f : info.fields) {
        if (f.has(never)) {
          continue;
        }
        props[f.json_key()] = of_shape(f.ops->shape(), body);
        // The lookup uses the name without "Body", so one vocabulary serves both forms. A body is
        // held to the words by `enum`; an answer only mentions them in its description, so a
        // stored value outside the list still fits the schema.
        if (auto it = vocabularies_.find(name_of(info) + "." + std::string(f.json_key()));
            it != vocabularies_.end()) {
          bj::array values;
          std::string list;
          for (const auto& v : it->second) {
            values.push_back(bj::string(v));
            list += (list.empty() ? "\"" : ", \"") + v + "\"";
          }
          // as_object() holds because of_shape() returns an object on every path, also for a
          // nullable record.
          bj::object& member = props[f.json_key()].as_object();
          if (body) {
            member["enum"] = std::move(values);
          } else {
            member["description"] = bj::string("One of " + list + " as written.");
          }
        }
        if (!body && !f.has(omitempty)) {
          required.push_back(bj::string(f.json_key()));
        }
      }
      bj::object schema{
          {"type", "object"},
          {"description", bj::string(body ? "The " + name_of(info) + " record as a request sends it."
                                          : "The " + name_of(info) + " record.")},
          {"properties", std::move(props)}};
      if (!required.empty()) {
        schema["required"] = std::move(required);
      }
      // Replaces the empty placeholder. Until this point a nested mention of the same record has
      // found the name taken and returned just the reference, which ends the recursion.
      seen_[name] = std::move(schema);
    }
    return bj::object{{"$ref", schema_ref(name)}};
  }

  // A record goes before a plain type, and with neither the schema is empty, which admits every
  // value. `list` wraps whichever was chosen as the items of an array.
  bj::value of_schema(const Schema& s, bool body = false) {
    bj::value one = s.record != nullptr ? of_record(s.record, body)
                    : s.type != nullptr ? bj::object{{"type", s.type}}
                                        : bj::object{};
    if (s.list) {
      return bj::object{{"type", "array"}, {"items", std::move(one)}};
    }
    return one;
  }

  // A body record's schema with the members an operation needs required, written out in place:
  // tools type an allOf of a reference and a bare `required` as the reference alone.
  bj::value of_body_needing(const RecordInfo& (*record)(), bj::array required) {
    // Called for its effect: it makes sure the "Body" component exists before it is read below.
    of_record(record, true);
    // This is a copy, so the shared component stays without `required` and other operations can
    // need other members of the same record.
    bj::object schema = seen_[name_of(record()) + "Body"].as_object();
    schema["required"] = std::move(required);
    return schema;
  }

  // Moves the schemas out of seen_, so call it once, after the last record was requested. The
  // envelopes come first and the records follow in name order.
  bj::object take() {
    bj::object out;
    out[kEnvelope] = envelope(true);
    out[kUncoded] = envelope(false);
    for (auto& [name, schema] : seen_) {
      out[name] = std::move(schema);
    }
    return out;
  }

 private:
  // Every member an envelope may carry beside its value ("details" or "data").
  static bj::object envelope(bool coded) {
    bj::object props{
        {"code",
         bj::object{{"type", "integer"},
                    {"description",
                     "The outcome: the HTTP status, or on an HTTP 200 the refusal's own code (400, 409, "
                     "500, ...) or the success's (201, 202)."}}},
        {"error", bj::object{{"type", "string"}, {"description", "Why it failed, beside the message."}}},
        {"message", bj::object{{"type", "string"}, {"description", "What happened, for people."}}},
        {"pricedetails",
         bj::object{{"type", "object"},
                    {"description", "An order's totals, beside its lines."},
                    {"properties", bj::object{{"orderamount", bj::object{{"type", "number"}}},
                                              {"totaltaxamount", bj::object{{"type", "number"}}}}},
                    {"required", bj::array{"orderamount", "totaltaxamount"}}}},
        {"status", bj::object{{"type", "boolean"},
                              {"description",
                               "True when it succeeded; false for a refusal, whatever the HTTP "
                               "status."}}},
        {"tenantform", bj::object{{"type", "boolean"},
                                  {"description",
                                   "A sign-in refused for a missing or unknown account or password: the app "
                                   "shows its sign-up form."}}},
        {"total",
         bj::object{{"type", "integer"}, {"description", "How many records there are in all pages."}}}};
    bj::array required{"message", "status"};
    // Put in front, so the coded envelope requires code, message and status, and the uncoded one
    // only message and status.
    if (coded) {
      required.insert(required.begin(), "code");
    }
    return bj::object{
        {"type", "object"},
        {"description", coded ? "Every JSON answer: its code, a message, whether it succeeded and, for most, "
                                "details (or data). "
                                "An HTTP 200 may carry a refusal: status false and another code."
                              : "The envelope of the operations whose answers may leave out the code."},
        {"properties", std::move(props)},
        {"required", std::move(required)}};
  }

  // Describes one field. Lists recurse through their item's shape, so a list of lists or of
  // records nests as deep as the types do, and `body` travels along so that records inside a body
  // use their "Body" form too.
  bj::value of_shape(const JsonShape& s, bool body) {
    bj::value v;
    if (s.record != nullptr) {
      v = of_record(s.record, body);
    } else if (s.item != nullptr) {
      v = bj::object{{"type", "array"}, {"items", of_shape(s.item->shape(), body)}};
    } else if (s.type != nullptr) {
      v = bj::object{{"type", s.type}};
    } else {
      v = bj::object{};
    }
    if (!s.nullable) {
      return v;
    }
    // A reference has no type of its own to widen, so a nullable record becomes a choice between
    // it and null. A plain type is widened in place: "string" becomes ["string", "null"].
    if (s.record != nullptr) {
      return bj::object{{"oneOf", bj::array{std::move(v), bj::object{{"type", "null"}}}}};
    }
    if (s.type != nullptr) {
      v.as_object()["type"] = bj::array{s.type, "null"};
    }
    return v;
  }

  const std::map<std::string, std::vector<std::string>>& vocabularies_;
  std::map<std::string, bj::value> seen_;  // sorted, so the output does not depend on the order met
};

// One line on a query parameter, from its name.
std::string parameter_text(const QueryParam& p) {
  static const std::map<std::string, std::string, std::less<>> known{
      {"pageno", "The page to answer, from 1."},
      {"pagesize", "How many records a page holds."},
      {"fromdate", "The first day of the range (YYYY-MM-DD); read with todate."},
      {"todate", "The last day of the range (YYYY-MM-DD); read with fromdate."},
      {"date", "The day (YYYY-MM-DD)."},
      {"keyword", "Text the records' names or numbers contain."},
      {"status", "Only records with this status."},
      {"orderstatus", "Only orders with this status."},
      {"productstatus", "Only products with this status."},
      {"approve", "Only products with this approval state."},
      {"tenanttype", "Only tenants of this type."},
      {"granularity", "The length of a period: day, month or year."},
      {"tag", "Only app types with this tag."},
      {"contactno", "The customer's phone number."},
      {"tenant", "The tenant whose customers are answered."}};
  std::string text;
  // Exact names go first, then the "id" ending: "tenantid" gives "The id of the tenant the answer
  // is about." The length test keeps a bare "id" from losing its whole name, and it gets the
  // general sentence instead.
  if (auto it = known.find(p.name); it != known.end()) {
    text = it->second;
  } else if (p.name.size() > 2 && p.name.ends_with("id")) {
    text = "The id of the " + p.name.substr(0, p.name.size() - 2) + " the answer is about.";
  } else {
    text = "The " + p.name + " the answer is about.";
  }
  if (p.required) {
    text += " Needed: without it the operation is refused or answers nothing.";
  }
  if (!p.spellings.empty()) {
    // Two spellings "a" and "b" read as " Also read as a, b, the first one given."
    text += " Also read as";
    for (size_t i = 0; i < p.spellings.size(); ++i) {
      text += (i == 0 ? " " : ", ") + p.spellings[i];
    }
    text += ", the first one given.";
  }
  return text;
}

bj::array parameters(const QueryParams& query) {
  bj::array out;
  for (const QueryParam& p : query.list()) {
    bj::object schema{{"type", bj::string(p.type)}};
    // The format and the enum depend on the parameter's name alone, so a new date parameter under
    // another name needs its name added here.
    if (p.name == "fromdate" || p.name == "todate" || p.name == "date") {
      schema["format"] = "date";
    } else if (p.name == "granularity") {
      schema["enum"] = bj::array{"day", "month", "year"};
    }
    out.push_back(bj::object{{"name", bj::string(p.name)},
                             {"in", "query"},
                             {"description", bj::string(parameter_text(p))},
                             {"required", p.required},
                             {"schema", std::move(schema)}});
  }
  return out;
}

// The optional header of the routes that create rows.
bj::object idempotency_key() {
  // The schema admits 1 to 255 printable ASCII characters without spaces: the pattern runs from
  // '!' to '~'.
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
  // The prefix has 9 characters and leaves the next slash in place, which turns into the
  // underscore after the method. Operation ids must be unique in the document, and '/' and '-'
  // both become '_', so two paths of one method must differ in more than those.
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
  // Each turn cuts through the next slash. For "/live/api/v1/web/orders/x" the first removes only
  // the leading slash, and the other four remove live, api, v1 and web, leaving "orders/x". A path
  // with too few segments runs out and gives an empty tag.
  for (int i = 0; i < 5 && !rest.empty(); ++i) {
    rest = rest.substr(rest.find('/') == std::string_view::npos ? rest.size() : rest.find('/') + 1);
  }
  return std::string(rest.substr(0, rest.find('/')));
}

void indent(std::string& out, int depth) {
  out += '\n';
  out.append(static_cast<size_t>(depth) * 2, ' ');
}

// boost::json::serialize writes everything on one line, so containers are walked here and only
// keys and leaves are left to it, escaping included. Empty objects and arrays take the last branch
// and print as {} and [] without a line break inside.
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

// The name of what an operation answers or takes: "a list of OrderInfo", "one Products".
std::string schema_text(const Schema& s) {
  // Same precedence as Schemas::of_schema, so the words name what the schema describes.
  // openapi_document cuts off the first word of the result, so it must start with an article or
  // "one".
  std::string what = s.record != nullptr ? name_of(s.record()) : s.type != nullptr ? s.type : "value";
  return (s.list ? "a list of " : "one ") + what;
}

// One line on an operation, from its method, path and what it answers.
std::string operation_text(std::string_view method, std::string_view path, const Doc& doc) {
  std::string app = path.find("/mob/") != std::string_view::npos ? "Mobile app" : "Web app";
  // The last path segment. Without a slash, rfind gives npos, and adding 1 wraps to 0, which takes
  // the whole path.
  std::string name(path.substr(path.rfind('/') + 1));
  std::string text = app + ", " + name + ": ";
  if (doc.answer.record != nullptr || doc.answer.type != nullptr) {
    text += "answers " + schema_text(doc.answer);
  } else {
    text += "answers the outcome only";
  }
  if (doc.body.record != nullptr || doc.body.type != nullptr) {
    text += ", from " + schema_text(doc.body) + " in the body";
  }
  text += method == "DELETE" ? " (deletes)." : ".";
  return text;
}

// The statuses of an operation's refusals: 400 and 500 always, and those the route declares.
std::set<unsigned> refusal_statuses(const Doc& doc) {
  std::set<unsigned> out{400, 500};
  if (doc.body.record != nullptr || doc.body.type != nullptr) {
    out.insert(413);  // the server refuses a body over its limit before any handler runs
  }
  // `refusals` is a list of numbers separated by spaces, such as "401 409". Doubled spaces give
  // empty pieces, which are skipped; a piece that does not start with a number makes std::stoul
  // throw.
  std::string_view rest = doc.refusals;
  while (!rest.empty()) {
    size_t end = rest.find(' ');
    std::string_view one = rest.substr(0, end);
    if (!one.empty()) {
      out.insert(static_cast<unsigned>(std::stoul(std::string(one))));
    }
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  }
  if (doc.signin) {
    out.insert(429);  // sign-in throttling, when it is on
  }
  // responses() files successes and refusals in one object by status, so a refusal with the
  // success's status would overwrite the success entry.
  out.erase(doc.status);
  return out;
}

constexpr std::string_view kRefusalNote =
    " A refusal may also come with HTTP 200 (or the success's status): `status` false and the refusal's "
    "code in `code`; check `status` before reading the value.";

// Whether the access check (AUTH=on) may refuse the route's requests before its handler runs.
bool checked(const Doc& doc) {
  // Routes that touch nothing protected by ids, marked open or reference, get neither the 401 and
  // 403 texts nor a security entry.
  return doc.touches != Touches::open && doc.touches != Touches::reference;
}

constexpr std::string_view kAuthOnly = "Only with AUTH=on (with AUTH=off the path answers 404). ";

// The access check's refusals, beside the route's own 401 and 403 if it has them.
void add_access_answers(bj::object& out) {
  auto add = [&](unsigned status, std::string_view text) {
    // operator[] inserts a null when the status is new, which is how the branch below tells a
    // fresh entry from one that responses() wrote. For that reason this runs after responses().
    bj::value& entry = out[std::to_string(status)];
    if (!entry.is_object()) {
      entry = bj::object{{"description", bj::string("Only with AUTH=on: " + std::string(text))},
                         {"content", bj::object{}}};
    } else {
      bj::string& was = entry.as_object()["description"].as_string();
      was = std::string(was) + " Or, only with AUTH=on: " + std::string(text);
    }
    // Works in both branches because each entry has a `content` object by now. The schema is the
    // coded envelope even where the route's own answers use the uncoded one, and it replaces a
    // JSON schema that was already there.
    entry.as_object()["content"].as_object()["application/json"] =
        bj::object{{"schema", bj::object{{"$ref", schema_ref(kEnvelope)}}}};
  };
  add(401, "no bearer token, or one that is malformed, expired, revoked or signed with an unknown key.");
  add(403, "the token's principal may not reach the ids the request names.");
}

// Describes the success first and then each refusal. `details` is the schema of the value inside
// the envelope, loosened below because a refusal can arrive with the success's status and no real
// value.
bj::object responses(const Doc& doc, Schemas& schemas) {
  std::string_view envelope = doc.uncoded ? kUncoded : kEnvelope;
  bj::value details = schemas.of_schema(doc.answer);
  bool has_answer = doc.answer.record != nullptr || doc.answer.type != nullptr;
  // Lists are tested before records, since a list of records has both set. of_schema() made an
  // array here, so replacing its `type` is enough to admit null.
  if (has_answer && doc.answer.list) {
    // A listing answers null for no rows or a failed read on the routes that read that way.
    details.as_object()["type"] = bj::array{"array", "null"};
  } else if (has_answer && doc.answer.record != nullptr) {
    // A refusal answered with the success's status carries null or an empty record.
    details = bj::object{{"anyOf", bj::array{std::move(details), bj::object{{"type", "null"}},
                                             bj::object{{"type", "object"},
                                                        {"additionalProperties", false},
                                                        {"description", "A refusal's empty value."}}}}};
    // Only a single record gets this further alternative, because only that branch builds the
    // `anyOf` it is added to.
    if (doc.refused.record != nullptr || doc.refused.type != nullptr) {
      details.as_object()["anyOf"].as_array().push_back(schemas.of_schema(doc.refused));
    }
  } else if (!has_answer) {
    details = bj::object{{"type", "null"}, {"description", "Not sent: the envelope alone is the answer."}};
  }
  bj::value answer;
  // Without a key the value is the whole answer, with no envelope around it, and the loosened
  // `details` goes unused. With one, say "details", the answer is the envelope combined with that
  // one member. The member is not listed as required, so an envelope without it still fits.
  if (doc.key.empty()) {
    answer = schemas.of_schema(doc.answer);
  } else {
    answer = bj::object{
        {"allOf", bj::array{bj::object{{"$ref", schema_ref(envelope)}},
                            bj::object{{"properties", bj::object{{doc.key, std::move(details)}}}}}}};
  }
  bj::object out{
      {std::to_string(doc.status), bj::object{{"description", "Answered." + std::string(kRefusalNote)},
                                              {"content", json_content(std::move(answer))}}}};
  bj::value refusal = bj::object{{"$ref", schema_ref(envelope)}};
  // The set yields the statuses in ascending order and without repeats, and the success's own
  // status is not among them.
  for (unsigned status : refusal_statuses(doc)) {
    std::string text = status == 400 ? "Refused: a malformed request or body, or a value it needs is missing."
                       : status == 401 ? "Refused: the password is missing or wrong."
                       : status == 403 ? "Refused: the account or its store is not allowed in."
                       : status == 409 ? "Refused: the data conflicts or is not there (the message says why)."
                       : status == 413 ? "Refused: the body is over the server's limit (plain text)."
                       : status == 422 ? "Refused: a body that is not JSON (plain text)."
                       : status == 429 ? "Refused: too many failed sign-ins for this account or from this "
                                         "address (only with sign-in throttling on); try again after the "
                                         "seconds in the Retry-After header."
                       : status == 500
                           ? "Failed: the error's text in the message (plain text when the answer "
                             "itself could not be written)."
                           : "Refused: the message says why.";
    bj::object content;
    // 413 and 422 are described as plain text only, while 500 can come either as an envelope or as
    // text, so it lists both.
    if (status != 413 && status != 422) {
      content = json_content(refusal).as_object();
    }
    if (status == 500 || status == 413 || status == 422) {
      content["text/plain"] = bj::object{{"schema", bj::object{{"type", "string"}}}};
    }
    out[std::to_string(status)] =
        bj::object{{"description", bj::string(text)}, {"content", std::move(content)}};
  }
  return out;
}

// The refusals of a route that takes an Idempotency-Key, beside its own 409 and 422 if it has them.
void add_idempotency_answers(bj::object& out) {
  // Works like the helper in add_access_answers with other wording, and also needs the entries of
  // responses() first. On a route with its own 409 the text becomes "Refused: the data conflicts
  // ... Or: the first request with this Idempotency-Key is still running." A 422 that was plain
  // text gains a JSON form beside it.
  auto add = [&](unsigned status, std::string_view text) {
    bj::value& entry = out[std::to_string(status)];
    if (!entry.is_object()) {
      entry =
          bj::object{{"description", bj::string("Refused: " + std::string(text))}, {"content", bj::object{}}};
    } else {
      bj::string& was = entry.as_object()["description"].as_string();
      was = std::string(was) + " Or: " + std::string(text);
    }
    entry.as_object()["content"].as_object()["application/json"] =
        bj::object{{"schema", bj::object{{"$ref", schema_ref(kEnvelope)}}}};
  };
  add(409, "the first request with this Idempotency-Key is still running.");
  add(422, "this Idempotency-Key was used with another request.");
}

// A body schema with the members the handler needs marked required.
bj::value body_schema(const Doc& doc, Schemas& schemas) {
  // Without needed members the shared "Body" reference is enough; otherwise the record is written
  // out in place with its own `required`.
  bj::value schema = schemas.of_schema(doc.body, true);
  if (doc.needs.empty()) {
    return schema;
  }
  bj::array required;
  std::string_view rest = doc.needs;
  while (!rest.empty()) {
    // `needs` is split at spaces like the refusals: "a b" requires the members a and b. When no
    // space is left, `end` is npos, substr takes the rest and the loop ends.
    size_t end = rest.find(' ');
    if (std::string_view one = rest.substr(0, end); !one.empty()) {
      required.push_back(bj::string(one));
    }
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  }
  if (doc.body.record == nullptr || doc.body.list) {
    return schema;  // only a single record's members can be needed
  }
  return schemas.of_body_needing(doc.body.record, std::move(required));
}
}  // namespace

std::string openapi_document(const Router& router, const ApiInfo& info) {
  Schemas schemas(info.vocabularies);
  bj::object paths;
  std::set<std::string> tags;
  const auto& routes = router.routes();
  for (size_t i = 0; i < routes.size(); ++i) {
    const auto& [method, path] = routes[i];
    // The router's docs and routes are read by one index, so both must have the same length and
    // order.
    const Doc& doc = router.docs()[i];
    bj::object op{{"operationId", bj::string(operation_id(method, path))},
                  {"summary", bj::string(method + " " + path)},
                  {"description", bj::string((doc.auth_only ? std::string(kAuthOnly) : std::string()) +
                                             operation_text(method, path, doc) + std::string(kRefusalNote))},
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
      // Dropping the first word of schema_text() and putting "The" in its place gives "The
      // Products to write." for "one Products" and "The list of Products to write." for "a list of
      // Products".
      op["requestBody"] =
          bj::object{{"required", true},
                     {"description",
                      bj::string("The " + schema_text(doc.body).substr(schema_text(doc.body).find(' ') + 1) +
                                 " to write.")},
                     {"content", json_content(body_schema(doc, schemas))}};
    }
    // Must come before the two calls below, which extend the entries it creates.
    op["responses"] = responses(doc, schemas);
    if (doc.idempotent) {
      add_idempotency_answers(op["responses"].as_object());
    }
    if (checked(doc)) {
      add_access_answers(op["responses"].as_object());
      // No credentials with AUTH=off; a bearer token with AUTH=on.
      op["security"] = bj::array{bj::object{}, bj::object{{"bearer", bj::array{}}}};
    }
    // Methods on the same path share one entry: the first finds null and makes the object, and
    // later ones add to it. The method is the key, in lower case as OpenAPI requires.
    bj::value& entry = paths[path];
    if (!entry.is_object()) {
      entry.emplace_object();
    }
    entry.as_object()[ascii_lower(method)] = std::move(op);
  }
  bj::array tag_list;
  // The set has removed repeats and sorted the names, so the tag list does not depend on the order
  // of the routes.
  for (const auto& t : tags) {
    tag_list.push_back(
        bj::object{{"name", bj::string(t)}, {"description", bj::string("The " + t + " routes.")}});
  }
  // The empty top-level `security` means no credentials by default, and the checked routes
  // override it with their own. schemas.take() runs here, after the loop has met every record.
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
      {"components",
       bj::object{
           {"schemas", schemas.take()},
           {"securitySchemes", bj::object{{"bearer", bj::object{{"type", "http"},
                                                                {"scheme", "bearer"},
                                                                {"description",
                                                                 "Only with AUTH=on: a token from POST "
                                                                 "/live/api/v1/auth/token in "
                                                                 "\"Authorization: Bearer <token>\"."}}}}}}}};
  std::string out;
  pretty(out, doc, 0);
  out += '\n';
  return out;
}

}  // namespace platform::http
