// Search across kinds: what it finds, in which order, and that it never shows more than the
// lists do or any secret.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "crypto.hpp"
#include "test_support.hpp"

using namespace lumora;
using namespace lumora::test;

namespace {

// Percent-encodes byte by byte: ASCII letters and digits (in the default C locale), '-', '.' and
// '~' pass through, and every other byte becomes '%' plus two uppercase hex digits, so a space
// becomes %20 and each of the three UTF-8 bytes of a CJK character gets its own escape.
std::string encoded(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char ch : s) {
    if (std::isalnum(ch) || ch == '-' || ch == '.' || ch == '~') {
      out += static_cast<char>(ch);
    } else {
      out += '%';
      // High nibble, then low: '%' is 0x25, so it goes out as %25 and reaches the server as a
      // literal percent sign.
      out += hex[ch >> 4];
      out += hex[ch & 15];
    }
  }
  return out;
}

// Only q is encoded; extra is appended as given, so callers pass it with its own leading '&', as
// in "&limit=50".
Reply search(TestServer& s, const std::string& token, const std::string& q, const std::string& extra = "") {
  return s.call("GET", "/api/v1/monetization/search?q=" + encoded(q) + extra, nullptr, token);
}

// "kind:id" of every item, in answer order.
std::vector<std::string> found(const Reply& r) {
  std::vector<std::string> out;
  // A non-fatal check: a failed reply is reported but still yields a list, empty when there are no
  // items, so the caller's own comparison shows a readable difference.
  EXPECT_EQ(r.status, 200) << r.body;
  if (!r.data.contains("items")) return out;
  for (auto& i : r.data["items"]) out.push_back(i["kind"].get<std::string>() + ":" + i["id"].get<std::string>());
  return out;
}

std::string new_ad_unit(TestServer& s, const std::string& token, const std::string& name) {
  auto r = s.call("POST", "/api/v1/monetization/ad-units",
                  {{"accountId", "acc_bluebird_admob"}, {"network", "admob"}, {"name", name}, {"adFormat", "banner"}, {"typeOs", "android"}},
                  token);
  EXPECT_EQ(r.status, 201) << r.body;
  // Answers an empty id when creation failed, so later comparisons fail instead of throwing.
  return r.data.value("id", "");
}

}  // namespace

TEST(Search, FindsByPartOfNameOrIdWithExactMatchesFirst) {
  TestServer s;
  const std::string m = s.as("merchant");

  // Matching ignores case and may span words: "home ban" lies inside "Bluebird Home Banner".
  auto by_name = search(s, m, "home ban");
  ASSERT_EQ(found(by_name), std::vector<std::string>{"ad_unit:unit_1"});
  EXPECT_EQ(by_name.data["items"][0]["name"], "Bluebird Home Banner");
  EXPECT_EQ(by_name.data["items"][0]["detail"], "Bluebird Puzzle · admob");  // the app it serves, then its network

  EXPECT_EQ(found(search(s, m, "UNIT_1")), std::vector<std::string>{"ad_unit:unit_1"});
  auto wd = search(s, m, "wd_1002");
  ASSERT_EQ(found(wd), std::vector<std::string>{"withdrawal:wd_1002"});
  EXPECT_EQ(wd.data["items"][0]["detail"], "500.00 USD · Bluebird Games");

  // An exact name beats prefixes and a prefix beats a mere substring, whatever the kind.
  auto space = s.call("POST", "/api/v1/monetization/ad-spaces",
                      {{"appId", "app_1"}, {"name", "bluebird"}, {"adFormat", "feed"}, {"area", "global"}, {"countries", {"ALL"}},
                       {"frequencyDaily", 5}},
                      m);
  ASSERT_EQ(space.status, 201) << space.body;
  const std::string inner = new_ad_unit(s, m, "Puzzle Bluebird tail");
  // For "Bluebird", the new space named exactly "bluebird" (case ignored) ranks first, three names
  // starting with it follow, and the unit holding it mid-name comes last.
  auto order = found(search(s, m, "Bluebird"));
  ASSERT_EQ(order.size(), 5u);
  EXPECT_EQ(order[0], "ad_space:" + space.data["id"].get<std::string>());
  // The three prefix hits are compared as a set, so their order among one another is left open.
  EXPECT_EQ(std::set<std::string>(order.begin() + 1, order.begin() + 4),
            (std::set<std::string>{"app:app_1", "ad_unit:unit_1", "ad_unit:unit_2"}));
  EXPECT_EQ(order[4], "ad_unit:" + inner);
}

// Search shows a kind exactly when the caller's list of it would, and only the rows that list
// holds: every demo view, every kind, against the list endpoints themselves.
TEST(Search, ScopedLikeEachList) {
  TestServer s;
  // Each searchable kind, mapped to the list endpoint whose rows its search hits must equal.
  const std::map<std::string, std::string> lists = {
      {"app", "/monetization/media-apps"},       {"ad_unit", "/monetization/ad-units"},
      {"ad_space", "/monetization/ad-spaces"},   {"campaign", "/monetization/dsp/campaigns"},
      {"creative", "/monetization/dsp/creatives"}, {"withdrawal", "/monetization/withdrawals"},
      {"api_key", "/monetization/open/api-keys"}, {"webhook", "/monetization/open/webhooks"}};
  for (const std::string view : {"platform", "finance", "agent", "merchant", "advertiser"}) {
    SCOPED_TRACE(view);
    const std::string t = s.as(view);
    // Every seeded id holds "_", so this finds everything the caller may see (fewer than the limit).
    auto all = found(search(s, t, "_", "&limit=50"));
    ASSERT_LT(all.size(), 50u);
    for (const auto& [kind, path] : lists) {
      auto list = s.call("GET", "/api/v1" + path + "?limit=500", nullptr, t);
      std::set<std::string> listed, searched;
      // A list this view may not read must answer 403; listed then stays empty, so search must
      // show nothing of that kind either.
      if (list.status == 200)
        for (auto& r : list.data) listed.insert(kind + ":" + r["id"].get<std::string>());
      else
        EXPECT_EQ(list.status, 403) << path;
      for (auto& f : all)
        if (f.rfind(kind + ":", 0) == 0) searched.insert(f);
      EXPECT_EQ(searched, listed) << kind;
    }
  }

  // The seeded tree, spelled out: a merchant sees none of another merchant's inventory, an agent
  // its downline only, an advertiser its own campaigns only.
  struct Case {
    const char* view;
    const char* q;
    std::vector<std::string> want;
  };
  // An empty want means the query must find nothing for that view.
  const Case cases[] = {
      {"merchant", "Coral", {}},
      {"merchant", "unit_3", {}},
      {"agent", "Interstitial", {"ad_unit:unit_4"}},
      {"agent", "Dune", {}},
      {"advertiser", "kite", {}},
      {"advertiser", "cmp_", {"campaign:cmp_1", "campaign:cmp_2"}},
      {"merchant", "partner", {}},
      {"platform", "partner", {"webhook:wh_2", "webhook:wh_1"}},
  };
  for (const auto& c : cases) {
    auto got = found(search(s, s.as(c.view), c.q));
    // Both sides are sorted, so these cases check membership only.
    std::sort(got.begin(), got.end());
    auto want = c.want;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << c.view << " q=" << c.q;
  }
}

TEST(Search, WildcardCharactersMatchLiterally) {
  TestServer s;
  const std::string m = s.as("merchant");
  const std::string percent = new_ad_unit(s, m, "Fill 100% zz"), plain = new_ad_unit(s, m, "Fill 100 zz");
  const std::string underscore = new_ad_unit(s, m, "yy_a"), other = new_ad_unit(s, m, "yyXa");
  const std::string backslash = new_ad_unit(s, m, R"(ww\v)"), ww = new_ad_unit(s, m, "wwv");
  const std::pair<std::string, std::string> cases[] = {
      {"100%", percent}, {"100% z", percent}, {"yy_", underscore}, {"y_a", underscore}, {R"(w\v)", backslash}};
  for (const auto& [q, id] : cases) EXPECT_EQ(found(search(s, m, q)), std::vector<std::string>{"ad_unit:" + id}) << q;
  // The look-alikes are there to be found by their own text.
  EXPECT_EQ(found(search(s, m, "100 zz")), std::vector<std::string>{"ad_unit:" + plain});
  EXPECT_EQ(found(search(s, m, "yyxa")), std::vector<std::string>{"ad_unit:" + other});
  EXPECT_EQ(found(search(s, m, "wwv")), std::vector<std::string>{"ad_unit:" + ww});
}

TEST(Search, RefusesBadInputAndCallersOutsideTheProduct) {
  TestServer s;
  const std::string p = s.as("platform");
  struct Case {
    std::string query;
    int status;
  };
  const Case cases[] = {
      {"", 400},
      {"?q=", 400},
      {"?q=" + encoded("   "), 400},
      {"?q=" + std::string(101, 'a'), 400},
      {"?q=" + encoded(" " + std::string(100, 'a') + " "), 200},  // trimmed first
      {"?q=" + encoded([] { std::string t; for (int i = 0; i < 100; ++i) t += "广"; return t; }()), 200},  // characters, not bytes
      {"?q=a&limit=abc", 400},
      {"?q=a&limit=-1", 400},
  };
  for (const auto& c : cases) {
    auto r = s.call("GET", "/api/v1/monetization/search" + c.query, nullptr, p);
    EXPECT_EQ(r.status, c.status) << c.query << ": " << r.body;
    if (c.status == 400) {
      EXPECT_FALSE(r.data.value("message", "").empty());
    }
  }
  EXPECT_EQ(search(s, p, std::string(101, 'a')).data["message"], "q may hold at most 100 characters");

  // An empty token makes raw send no Authorization header, which must give 401.
  EXPECT_EQ(search(s, "", "unit").status, 401);
  // Signs in as the demo account listed under this view, which is signed in yet refused the
  // product, so 403 rather than 401.
  EXPECT_EQ(search(s, s.as("refusal: product access 403"), "unit").status, 403);
}

// With every kind matching, a small limit still shows each kind; limits above the cap are cut to it.
TEST(Search, EveryKindGetsItsShare) {
  TestServer s;
  const std::string p = s.as("platform");
  // Eight hits across eight distinct kinds means each kind gets exactly one place under a small
  // limit.
  auto few = found(search(s, p, "_", "&limit=8"));
  std::set<std::string> kinds;
  for (auto& f : few) kinds.insert(f.substr(0, f.find(':')));
  EXPECT_EQ(few.size(), 8u);
  EXPECT_EQ(kinds.size(), 8u);

  // Sixty more campaigns, each id holding "_", push matches past 50, so the next two counts show
  // the cap of 50 and the default of 20 rather than the row count.
  for (int i = 0; i < 60; ++i)
    s.app().db->run("INSERT INTO campaigns (id, advertiser_id, name, status, bid_micros, currency, created_at, updated_at) "
                    "VALUES (?, 'ent_adv_kite', 'bulk', 'draft', 1, 'USD', '2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')",
                    {P("cmp_bulk_" + std::to_string(i))});
  EXPECT_EQ(found(search(s, p, "_", "&limit=500")).size(), 50u);
  EXPECT_EQ(found(search(s, p, "_")).size(), 20u);
}

TEST(Search, NeverAnswersSecrets) {
  TestServer s;
  const std::string p = s.as("platform");
  auto key = s.call("POST", "/api/v1/monetization/open/api-keys", {{"name", "Secretive key"}, {"scopes", {"monetization:revenue:read"}}}, p);
  ASSERT_EQ(key.status, 201) << key.body;
  const std::string secret = key.data["secret"];
  const std::string hook_secret = "whsec-do-not-show-0123456789";
  auto hook = s.call("POST", "/api/v1/monetization/open/webhooks",
                     {{"url", "https://secretive.example/hook"}, {"events", {"monetization.withdrawal.paid"}}, {"isActive", true},
                      {"secret", hook_secret}},
                     p);
  ASSERT_EQ(hook.status, 201) << hook.body;
  // The stored form of the webhook secret is read straight from the table so the answer can be
  // checked for it too.
  auto sealed = s.app().db->query_one("SELECT sealed_secret FROM webhooks WHERE id = ?", {P(hook.data["id"].get<std::string>())});
  ASSERT_TRUE(sealed && (*sealed)["sealed_secret"].is_string());

  auto r = search(s, p, "secretive");
  EXPECT_EQ(found(r).size(), 2u);
  // Neither the key's secret, its SHA-256 hex, the webhook secret nor its stored sealed value may
  // appear anywhere in the raw body.
  for (const std::string& hidden : {secret, crypto::sha256_hex(secret), hook_secret, (*sealed)["sealed_secret"].get<std::string>()})
    EXPECT_EQ(r.body.find(hidden), std::string::npos);
  for (auto& item : r.data["items"]) EXPECT_EQ(item.size(), 4u) << item.dump();  // kind, id, name, detail only
}
