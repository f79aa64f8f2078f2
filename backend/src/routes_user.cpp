// The current user, avatars, notifications with their event stream, and the release train.
#include <regex>

#include "avatar_address.hpp"
#include "event_stream.hpp"
#include "events.hpp"
#include "routing.hpp"
#include "time_money.hpp"
#include "validation.hpp"

namespace lumora {

using json = nlohmann::json;

namespace {
// Absolute, since the console that shows it lives on another origin; the host is the one the
// request reached.
std::string uploaded_avatar_url(Ctx& c, const std::string& user_id, const std::string& version) {
  std::string host = c.req.get_header_value("Host");
  // With no Host header the answer is a relative path with no scheme or host.
  return (host.empty() ? std::string() : "http://" + host) + signed_avatar_path(c.app, user_id, version, now_s());
}

json me_json(Ctx& c) {
  const auto& p = c.me();
  auto u = *c.db().query_one(
      "SELECT u.id, u.username, u.display_name, u.email, u.avatar_url, a.user_id AS uploaded, e.name AS company FROM users u "
      "JOIN enterprises e ON e.id = u.enterprise_id LEFT JOIN avatars a ON a.user_id = u.id WHERE u.id = ?",
      {P(p.user_id)});
  // An uploaded picture gets a signed address minted for this answer (the stored one is unsigned
  // and opens nothing); a preset is a public image and is handed out as stored.
  json avatar = u["avatar_url"];
  if (u["uploaded"].is_string())
    avatar = uploaded_avatar_url(c, p.user_id, avatar_version_of(avatar.is_string() ? avatar.get<std::string>() : ""));
  return json{{"id", u["id"]},           {"username", u["username"]}, {"displayName", u["display_name"]},
              {"email", u["email"]},     {"avatarUrl", avatar},       {"organizationId", p.org_id},
              {"organizationName", u["company"]}, {"role", p.role},    {"scopes", p.scopes}};
}

std::string sniff_image(const std::string& data) {
  // The eight-byte PNG signature; anything shorter cannot match.
  if (data.size() >= 8 && data.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) == 0) return "image/png";
  // The JPEG start-of-image marker FF D8 followed by the FF of the next marker.
  if (data.size() >= 3 && static_cast<unsigned char>(data[0]) == 0xFF && static_cast<unsigned char>(data[1]) == 0xD8 &&
      static_cast<unsigned char>(data[2]) == 0xFF)
    return "image/jpeg";
  // An empty type means "not an accepted image", which the upload route turns into 415.
  return "";
}

const std::string kIdPattern = R"(([A-Za-z0-9_.-]{1,64}))";
}  // namespace

void register_user_routes(httplib::Server& svr, App& app) {
  route(svr, app, Method::Get, "/users/me", [](Ctx& c) { return me_json(c); });

  route(svr, app, Method::Post, "/users/me/avatar/preset", [](Ctx& c) {
    const auto& p = c.me();
    std::string url = req_string(c.body(), "presetUrl", 600);
    static const std::regex ok(R"(^https://[A-Za-z0-9.-]+(:\d+)?(/[A-Za-z0-9._~%!$&'()*+,;=:@/?-]*)?$)");
    if (!std::regex_match(url, ok)) throw ApiError(400, "presetUrl must be an https address");
    c.db().run("UPDATE users SET avatar_url = ? WHERE id = ?", {P(url), P(p.user_id)});
    // Dropping the uploaded picture makes me_json see no upload, so it hands back the preset as
    // stored instead of minting a signed address.
    c.db().run("DELETE FROM avatars WHERE user_id = ?", {P(p.user_id)});
    audit(c, "user.avatar_preset", "users", p.user_id);
    return json{{"avatarUrl", url}};
  });

  route(svr, app, Method::Post, "/users/me/avatar", [](Ctx& c) {
    const auto& p = c.me();
    if (!c.req.is_multipart_form_data()) throw ApiError(415, "upload the image as a multipart form with the field file");
    if (!c.req.has_file("file")) throw ApiError(400, "file is required");
    auto f = c.req.get_file_value("file");
    if (f.content.empty()) throw ApiError(400, "file is empty");
    // The cap is 2,097,152 bytes; a file of exactly that size is accepted.
    if (f.content.size() > 2 * 1024 * 1024) throw ApiError(413, "image is larger than 2 MB");
    std::string type = sniff_image(f.content);
    if (type.empty()) throw ApiError(415, "image must be a PNG or JPEG file");
    std::string now = now_iso();
    // The upsert keeps at most one avatars row per user; a second upload replaces content, type
    // and time in place.
    c.db().run("INSERT INTO avatars (user_id, content_type, data, updated_at) VALUES (?,?,?,?) "
               "ON CONFLICT(user_id) DO UPDATE SET content_type = excluded.content_type, data = excluded.data, updated_at = excluded.updated_at",
               {P(p.user_id), P(type), P(f.content), P(now)});
    // A new version with every upload gives the new picture a new address, past any cache.
    const std::string version = new_avatar_version();
    // The stored address is relative and unsigned; it exists so me_json can recover the version
    // when it signs a fresh address later.
    c.db().run("UPDATE users SET avatar_url = ? WHERE id = ?", {P("/api/v1/avatars/" + p.user_id + "?v=" + version), P(p.user_id)});
    audit(c, "user.avatar_upload", "users", p.user_id, json{{"bytes", f.content.size()}, {"type", type}});
    // The upload answer carries the signed absolute address, not the stored one.
    return json{{"avatarUrl", uploaded_avatar_url(c, p.user_id, version)}};
  });

  // Uploaded pictures are shown by <img>, which sends no bearer token: the signed address is the
  // permission. The signature is judged before the look-up, so a refusal tells nothing about
  // whether the user has a picture.
  svr.Get(R"(/api/v1/avatars/([A-Za-z0-9_.-]{1,64}))", [&app](const httplib::Request& req, httplib::Response& res) {
    const std::string uid = req.matches[1].str();
    // A missing query parameter reads as an empty string and is left to the signature check to
    // refuse.
    auto q = [&](const char* k) { return req.has_param(k) ? req.get_param_value(k) : std::string(); };
    const std::int64_t now = now_s();
    if (!avatar_address_valid(app, uid, q("v"), q("exp"), q("sig"), now)) {
      write_error(res, 403, "avatar address is not signed or has lapsed; ask /users/me for a current one");
      return;
    }
    // Registered directly on the server instead of through route(), so it takes the database mutex
    // itself.
    std::lock_guard lk(app.db->mutex());
    // An address minted before a newer upload shows the newer picture: it grants the user's avatar.
    auto r = app.db->query_one("SELECT content_type, data FROM avatars WHERE user_id = ?", {P(uid)});
    if (!r) {
      write_error(res, 404, "no avatar");
      return;
    }
    // max-age is the seconds left until exp, so a browser cache of the picture ends when the
    // address lapses; exp 600 seconds after now gives max-age=600.
    res.set_header("Cache-Control", "private, max-age=" + std::to_string(std::stoll(q("exp")) - now));
    // Keeps the browser to the stored type, which came from sniffing the bytes at upload.
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content((*r)["data"].get<std::string>(), (*r)["content_type"].get<std::string>());
  });

  route(svr, app, Method::Get, "/notifications", [](Ctx& c) {
    const auto& p = c.me();
    std::string category = c.param("category");
    bool unread_only = c.param("unread") == "true";
    auto limit = limit_param(c, 20, 200);
    std::string where = " WHERE user_id = ?";
    Params ps{P(p.user_id)};
    if (!category.empty()) {
      where += " AND (category = ? OR type = ? OR type LIKE ?)";
      ps.push_back(P(category));
      ps.push_back(P(category));
      ps.push_back(P(category + ".%"));
    }
    if (unread_only) where += " AND is_read = 0";
    // total counts every filtered row, ignoring the limit, so the client can tell that more exist
    // than were returned.
    auto total = c.db().scalar_int("SELECT COUNT(*) FROM notifications" + where, ps);
    Params lp = ps;
    lp.push_back(P(limit));
    // The id tie-break keeps the order stable among notifications with the same created_at.
    auto rows = c.db().query("SELECT * FROM notifications" + where + " ORDER BY created_at DESC, id DESC LIMIT ?", lp);
    json data = json::array();
    for (auto& r : rows) data.push_back(notification_json(r));
    // The unread count ignores the category and unread filters; it is always the user's whole
    // unread count.
    auto unread = c.db().scalar_int("SELECT COUNT(*) FROM notifications WHERE user_id = ? AND is_read = 0", {P(p.user_id)});
    return json{{"data", data}, {"total", total}, {"unread", unread}};
  });

  route(svr, app, Method::Get, "/notifications/unread-count", [](Ctx& c) {
    const auto& p = c.me();
    return json{{"count", c.db().scalar_int("SELECT COUNT(*) FROM notifications WHERE user_id = ? AND is_read = 0", {P(p.user_id)})}};
  });

  // The count is taken inside the handler's transaction, so it already reflects the change just
  // made; publishing waits for after_commit, which route() runs only after a successful commit, so
  // a rolled-back change is never announced.
  auto push_unread = [](Ctx& c, const std::string& uid) {
    auto unread = c.db().scalar_int("SELECT COUNT(*) FROM notifications WHERE user_id = ? AND is_read = 0", {P(uid)});
    App* app = &c.app;
    c.after_commit.push_back([app, uid, unread] {
      app->hub.publish(uid, json{{"kind", "unread"}, {"payload", {{"count", unread}}}}.dump());
    });
  };

  route(svr, app, Method::Post, "/notifications/read-all", [push_unread](Ctx& c) {
    const auto& p = c.me();
    int n = c.db().run("UPDATE notifications SET is_read = 1 WHERE user_id = ? AND is_read = 0", {P(p.user_id)});
    audit(c, "notification.read_all", "notifications", p.user_id, json{{"count", n}});
    push_unread(c, p.user_id);
    // Status 204 makes route() send no body, so the empty json returned is ignored.
    c.status = 204;
    return json();
  });

  route(svr, app, Method::Delete, "/notifications/clear", [push_unread](Ctx& c) {
    const auto& p = c.me();
    bool only_read = c.param("onlyRead") == "true";
    // With onlyRead=true unread notifications survive; any other value, or none, deletes them all.
    int n = only_read ? c.db().run("DELETE FROM notifications WHERE user_id = ? AND is_read = 1", {P(p.user_id)})
                      : c.db().run("DELETE FROM notifications WHERE user_id = ?", {P(p.user_id)});
    audit(c, "notification.clear", "notifications", p.user_id, json{{"count", n}, {"onlyRead", only_read}});
    push_unread(c, p.user_id);
    c.status = 204;
    return json();
  });

  route(svr, app, Method::Patch, "/notifications/" + kIdPattern + "/read", [push_unread](Ctx& c) {
    const auto& p = c.me();
    // Zero rows changed covers both an unknown id and another user's notification; both answer
    // 404, so the two cannot be told apart.
    if (c.db().run("UPDATE notifications SET is_read = 1 WHERE id = ? AND user_id = ?", {P(c.path_arg(1)), P(p.user_id)}) == 0)
      throw ApiError(404, "notification not found");
    audit(c, "notification.read", "notifications", c.path_arg(1));
    push_unread(c, p.user_id);
    c.status = 204;
    return json();
  });

  route(svr, app, Method::Delete, "/notifications/" + kIdPattern, [push_unread](Ctx& c) {
    const auto& p = c.me();
    if (c.db().run("DELETE FROM notifications WHERE id = ? AND user_id = ?", {P(c.path_arg(1)), P(p.user_id)}) == 0)
      throw ApiError(404, "notification not found");
    audit(c, "notification.delete", "notifications", c.path_arg(1));
    push_unread(c, p.user_id);
    c.status = 204;
    return json();
  });

  register_event_stream(svr, app);

  route(svr, app, Method::Get, "/platform/release-train/current", [](Ctx& c) {
    c.me();
    std::string channel = c.param("channel").empty() ? "stable" : c.param("channel");
    // The channel becomes part of the setting key "release_train.<channel>", so only lowercase
    // letters, digits and hyphens up to 32 characters reach the lookup.
    static const std::regex ok("^[a-z0-9-]{1,32}$");
    if (!std::regex_match(channel, ok)) throw ApiError(400, "channel is not valid");
    std::string v = setting(c.db(), "release_train." + channel);
    if (v.empty()) throw ApiError(404, "no release train for channel " + channel);
    // An empty object is given as the fallback for stored text that does not parse.
    json t = parse_json_text(v, json::object());
    // Set last, so it overrides any channel field in the stored setting.
    t["channel"] = channel;
    return t;
  });
}

}  // namespace lumora
