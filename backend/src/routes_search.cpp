// Search across the named objects of every area. Each kind is scoped exactly like its own list:
// the same scopes open it and the same enterprise subtree bounds it, so a search never shows an
// object its list would hide. Secrets (key hashes, sealed webhook secrets) are never selected.
#include "routes_search.hpp"

#include <algorithm>
#include <functional>
#include <tuple>

#include "routing.hpp"
#include "validation.hpp"

namespace lumora {

using json = nlohmann::json;

namespace {

constexpr std::size_t kMaxQueryChars = 100;
constexpr std::int64_t kDefaultLimit = 20, kMaxLimit = 50;

using access::kDspReaders;
using access::kOpenApiManagers;
using access::kSupplyReaders;
using access::kWithdrawalReaders;

std::string text_of(const json& v) { return v.is_string() ? v.get<std::string>() : ""; }

// The non-empty parts, joined with a middle dot.
std::string joined(std::initializer_list<std::string> parts) {
  std::string out;
  for (const auto& p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += " · ";
    out += p;
  }
  return out;
}

// "1,130.13 USD": cents, thousands grouped, then the currency code.
std::string money_words(std::int64_t micros, const std::string& currency) {
  const bool negative = micros < 0;
  const std::uint64_t v = negative ? static_cast<std::uint64_t>(-(micros + 1)) + 1 : static_cast<std::uint64_t>(micros);
  const std::uint64_t cents = (v + 5000) / 10000;
  std::string whole = std::to_string(cents / 100);
  for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) whole.insert(static_cast<std::size_t>(at), ",");
  const unsigned fraction = static_cast<unsigned>(cents % 100);
  return (negative && cents > 0 ? "-" : "") + whole + "." + (fraction < 10 ? "0" : "") + std::to_string(fraction) + " " + currency;
}

struct Kind {
  const char* kind;
  const ScopeList* readers;
  // Fixed text selecting the columns "id", "name", "owner_id" and what the detail needs, with its FROM.
  std::string select;
  std::string owner;  // the column naming the owning enterprise, bounded to the caller's subtree
  std::function<std::string(const json&)> detail;
};

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = {
      {"app", &kSupplyReaders, "SELECT m.id AS id, m.name AS name, m.platform, m.package_name FROM media_apps m", "m.enterprise_id",
       [](const json& r) { return joined({text_of(r["platform"]), text_of(r["package_name"])}); }},
      {"ad_unit", &kSupplyReaders,
       "SELECT u.id AS id, u.name AS name, u.network, COALESCE(u.app_bundle, u.site_domain) AS bundle, "
       "(SELECT a.name FROM media_apps a WHERE a.enterprise_id = u.enterprise_id "
       "AND a.package_name = COALESCE(u.app_bundle, u.site_domain) ORDER BY a.created_at, a.id LIMIT 1) AS app_name "
       "FROM ad_units u",
       "u.enterprise_id",
       [](const json& r) {
         std::string app = text_of(r["app_name"]);
         return joined({app.empty() ? text_of(r["bundle"]) : app, text_of(r["network"])});
       }},
      {"ad_space", &kSupplyReaders,
       "SELECT s.id AS id, s.name AS name, s.ad_format, m.name AS app_name FROM ad_spaces s LEFT JOIN media_apps m ON m.id = s.app_id",
       "s.enterprise_id", [](const json& r) { return joined({text_of(r["app_name"]), text_of(r["ad_format"])}); }},
      {"campaign", &kDspReaders,
       "SELECT m.id AS id, m.name AS name, e.name AS advertiser_name FROM campaigns m JOIN enterprises e ON e.id = m.advertiser_id",
       "m.advertiser_id", [](const json& r) { return text_of(r["advertiser_name"]); }},
      // A creative has no name of its own; its material reference is what people recognise it by.
      {"creative", &kDspReaders,
       "SELECT cr.id AS id, cr.material_ref AS name, cr.type, e.name AS advertiser_name FROM creatives cr "
       "JOIN enterprises e ON e.id = cr.advertiser_id",
       "cr.advertiser_id", [](const json& r) { return joined({text_of(r["type"]), text_of(r["advertiser_name"])}); }},
      // A withdrawal is known by its id alone.
      {"withdrawal", &kWithdrawalReaders,
       "SELECT w.id AS id, w.id AS name, w.amount_micros, w.currency, e.name AS payee_name FROM withdrawals w "
       "JOIN enterprises e ON e.id = w.enterprise_id",
       "w.enterprise_id",
       [](const json& r) {
         return joined({money_words(r["amount_micros"].get<std::int64_t>(), text_of(r["currency"])), text_of(r["payee_name"])});
       }},
      {"api_key", &kOpenApiManagers, "SELECT k.id AS id, k.name AS name, k.key_prefix FROM open_api_keys k", "k.enterprise_id",
       [](const json& r) { return text_of(r["key_prefix"]); }},
      // A webhook is named by the address it delivers to.
      {"webhook", &kOpenApiManagers, "SELECT h.id AS id, h.url AS name, h.events FROM webhooks h", "h.enterprise_id",
       [](const json& r) {
         std::string out;
         for (const auto& e : parse_json_text(text_of(r["events"]), json::array()))
           if (e.is_string()) out += (out.empty() ? "" : ", ") + e.get<std::string>();
         return out;
       }},
  };
  return all;
}

std::string trimmed(const std::string& s) {
  const char* space = " \t\r\n\f\v";
  auto first = s.find_first_not_of(space);
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(space) - first + 1);
}

// Characters, not bytes: a Chinese name counts one per character.
std::size_t char_count(const std::string& s) {
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
}

// The text as a LIKE pattern matching itself literally (with ESCAPE '\').
std::string like_literal(const std::string& s) {
  std::string out;
  for (char ch : s) {
    if (ch == '\\' || ch == '%' || ch == '_') out += '\\';
    out += ch;
  }
  return out;
}

struct Hit {
  int rank;  // 0: id or name equals the text, 1: starts with it, 2: contains it
  std::size_t kind, pos;
  json item;
};

// The matches of one kind the caller may see, best first.
std::vector<Hit> search_kind(Ctx& c, std::size_t index, const std::string& q, std::int64_t limit) {
  const Kind& k = kinds()[index];
  const std::string contains = "%" + like_literal(q) + "%", prefix = like_literal(q) + "%";
  const std::string sql =
      "SELECT *, CASE WHEN id = ? COLLATE NOCASE OR name = ? COLLATE NOCASE THEN 0 "
      "WHEN id LIKE ? ESCAPE '\\' OR name LIKE ? ESCAPE '\\' THEN 1 ELSE 2 END AS hit_rank FROM (" +
      k.select + " WHERE " + in_subtree(k.owner) +
      ") WHERE id LIKE ? ESCAPE '\\' OR name LIKE ? ESCAPE '\\' ORDER BY hit_rank, name COLLATE NOCASE, id LIMIT ?";
  auto rows = c.db().query(sql, {P(q), P(q), P(prefix), P(prefix), P(c.me().org_id), P(contains), P(contains), P(limit)});
  std::vector<Hit> hits;
  for (auto& r : rows)
    hits.push_back({static_cast<int>(r["hit_rank"].get<std::int64_t>()), index, hits.size(),
                    json{{"kind", k.kind}, {"id", r["id"]}, {"name", text_of(r["name"])}, {"detail", k.detail(r)}}});
  return hits;
}

// Best matches first across kinds. Exact matches always make the cut; beyond them each kind gets
// an even share of the places, and places a kind leaves unused go to the next best of the others.
std::vector<Hit> pick(std::vector<Hit> hits, std::size_t kinds_found, std::size_t limit) {
  auto better = [](const Hit& a, const Hit& b) {
    return std::tie(a.rank, a.kind, a.pos) < std::tie(b.rank, b.kind, b.pos);
  };
  std::sort(hits.begin(), hits.end(), better);
  const std::size_t share = kinds_found == 0 ? limit : (limit + kinds_found - 1) / kinds_found;
  std::vector<std::size_t> taken_of(kinds().size(), 0);
  std::vector<bool> taken(hits.size(), false);
  std::vector<Hit> out;
  for (std::size_t i = 0; i < hits.size() && out.size() < limit; ++i)
    if (hits[i].rank == 0 || taken_of[hits[i].kind] < share) {
      taken[i] = true;
      ++taken_of[hits[i].kind];
      out.push_back(hits[i]);
    }
  for (std::size_t i = 0; i < hits.size() && out.size() < limit; ++i)
    if (!taken[i]) out.push_back(hits[i]);
  std::sort(out.begin(), out.end(), better);
  return out;
}

}  // namespace

void register_search_routes(httplib::Server& svr, App& app) {
  route(svr, app, Method::Get, "/monetization/search", [](Ctx& c) {
    const auto& me = c.me();
    const std::string q = trimmed(c.param("q"));
    if (q.empty()) throw ApiError(400, "q is required: the text to search for (1 to 100 characters)");
    if (char_count(q) > kMaxQueryChars) throw ApiError(400, "q may hold at most 100 characters");
    const std::int64_t limit = limit_param(c, kDefaultLimit, kMaxLimit);

    std::vector<Hit> hits;
    std::size_t kinds_found = 0;
    for (std::size_t i = 0; i < kinds().size(); ++i) {
      if (!me.has_any(*kinds()[i].readers)) continue;
      auto found = search_kind(c, i, q, limit);
      if (found.empty()) continue;
      ++kinds_found;
      hits.insert(hits.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    json items = json::array();
    for (auto& h : pick(std::move(hits), kinds_found, static_cast<std::size_t>(limit))) items.push_back(std::move(h.item));
    return json{{"items", items}};
  });
}

}  // namespace lumora
