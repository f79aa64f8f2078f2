/*
 * Tests the session store, first as pure functions and then on disk. The pure tests cover the JSON
 * record text (exact layout, round trip, which inputs are rejected), the identity key, the write
 * guard verdict and the no-regression rule. The disk tests each make a ScratchSessionDir, and the
 * store's calls then read and write the files that scratch.file names: the record, the temporary
 * copy, the logout marker, the audit log and the lock file. The lock tests use another process
 * (LockHolder) or a second handle in this process to hold the lock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "lib/session_store.hpp"
#include "session_test_support.hpp"

namespace lumora {
namespace {

using namespace std::chrono_literals;
using test::fields_for;
using test::put_file;
using test::ScratchSessionDir;
using test::slurp;

// Copies every SessionFields member into a Session and adds the updated_at stamp that the rule
// tests compare against (100 unless given); version keeps Session's default.
Session session_of(const SessionFields& f, std::int64_t updated_at = 100) {
    Session s;
    s.access_token = f.access_token;
    s.refresh_token = f.refresh_token;
    s.id_token = f.id_token;
    s.expires_at = f.expires_at;
    s.org_id = f.org_id;
    s.user_key = f.user_key;
    s.scopes = f.scopes;
    s.updated_at = updated_at;
    s.updated_by = f.updated_by;
    return s;
}

// ---- Record format -----------------------------------------------------------------------

TEST(SessionRecordFormat, WritesFixedKeyOrderTwoSpaceIndentAndNoTrailingLineEnd) {
    // Every optional member is set, so the expected text shows each key in its fixed position.
    Session full;
    full.access_token = "a";
    full.refresh_token = "r";
    full.id_token = "i";
    // A negative expiry must be written as a signed integer, not clamped or quoted.
    full.expires_at = -5;
    full.org_id = "7";
    full.user_key = "u:7";
    full.scopes = {"x", "\xe5\xb9\xbf"};  // non-ASCII stays raw UTF-8
    // A millisecond stamp beyond 32 bits must still print as a plain integer.
    full.updated_at = 1700000000000;
    full.updated_by = "desktop";
    // The layout is exact: version first, two-space indent, array items at four spaces, and no
    // newline after the closing brace.
    EXPECT_EQ(serialize_session_record(full),
              "{\n"
              "  \"version\": 1,\n"
              "  \"accessToken\": \"a\",\n"
              "  \"refreshToken\": \"r\",\n"
              "  \"idToken\": \"i\",\n"
              "  \"expiresAt\": -5,\n"
              "  \"orgId\": \"7\",\n"
              "  \"userKey\": \"u:7\",\n"
              "  \"scopes\": [\n"
              "    \"x\",\n"
              "    \"\xe5\xb9\xbf\"\n"
              "  ],\n"
              "  \"updatedAt\": 1700000000000,\n"
              "  \"updatedBy\": \"desktop\"\n"
              "}");

    // With idToken, orgId and userKey absent, those keys are left out entirely rather than written
    // as null, while expiresAt, scopes and updatedAt still appear as 0, [] and 0.
    Session bare;
    bare.access_token = "a";
    bare.refresh_token = "r";
    bare.updated_by = "b";
    EXPECT_EQ(serialize_session_record(bare),
              "{\n  \"version\": 1,\n  \"accessToken\": \"a\",\n  \"refreshToken\": \"r\",\n"
              "  \"expiresAt\": 0,\n  \"scopes\": [],\n  \"updatedAt\": 0,\n"
              "  \"updatedBy\": \"b\"\n}");
    // Parsing the serialized text must give back an equal Session, so version 1 on disk matches
    // what a default Session holds.
    EXPECT_EQ(parse_session_record(serialize_session_record(full)), full);
    EXPECT_EQ(parse_session_record(serialize_session_record(bare)), bare);
}

// Only whether parsing yields a value is checked; the case name labels any failure.
TEST(SessionRecordFormat, ReadsOrRejectsRecords) {
    // base_head followed by base_tail is the smallest readable record, and the cases splice extra
    // keys between the two halves.
    const std::string base_head = R"("version":1,"accessToken":"a","refreshToken":"r",)";
    const std::string base_tail = R"("expiresAt":5,"updatedAt":6,"updatedBy":"w")";
    struct Case {
        const char* name;
        std::string text;
        bool readable;
    };
    // Readable: unknown keys, any version that fits in u32, and null for idToken, orgId or
    // userKey. Unreadable: missing required keys, repeated keys, a negative or oversized version,
    // expiresAt written as 5.5, 5.0 or "5", null in required strings or scopes, and bad syntax,
    // trailing text, a non-object or empty input.
    const Case cases[] = {
        {"minimal", "{" + base_head + base_tail + "}", true},
        {"unknown keys ignored", "{" + base_head + R"("extra":{"x":[1,2]},)" + base_tail + "}", true},
        {"any version accepted", R"({"version":7,"accessToken":"a","refreshToken":"r",)" + base_tail + "}", true},
        {"null optional strings", "{" + base_head + R"("idToken":null,"orgId":null,"userKey":null,)" + base_tail + "}", true},
        {"missing updatedBy", "{" + base_head + R"("expiresAt":5,"updatedAt":6})", false},
        {"missing version", R"({"accessToken":"a","refreshToken":"r",)" + base_tail + "}", false},
        {"duplicate key", "{" + base_head + R"("accessToken":"b",)" + base_tail + "}", false},
        {"negative version", R"({"version":-1,"accessToken":"a","refreshToken":"r",)" + base_tail + "}", false},
        {"version beyond u32", R"({"version":4294967296,"accessToken":"a","refreshToken":"r",)" + base_tail + "}", false},
        {"fractional expiresAt", "{" + base_head + R"("expiresAt":5.5,"updatedAt":6,"updatedBy":"w"})", false},
        {"expiresAt as float", "{" + base_head + R"("expiresAt":5.0,"updatedAt":6,"updatedBy":"w"})", false},
        {"expiresAt as text", "{" + base_head + R"("expiresAt":"5","updatedAt":6,"updatedBy":"w"})", false},
        {"null required string", R"({"version":1,"accessToken":null,"refreshToken":"r",)" + base_tail + "}", false},
        {"idToken not a string", "{" + base_head + R"("idToken":5,)" + base_tail + "}", false},
        {"scopes null", "{" + base_head + R"("scopes":null,)" + base_tail + "}", false},
        {"scopes holding a number", "{" + base_head + R"("scopes":["a",1],)" + base_tail + "}", false},
        {"syntax error", "{" + base_head + base_tail, false},
        {"trailing garbage", "{" + base_head + base_tail + "} x", false},
        {"not an object", "[1]", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_session_record(c.text).has_value(), c.readable) << c.name;
    }
    // Absent scopes read back as an empty list and an absent idToken as no value.
    auto minimal = parse_session_record("{" + base_head + base_tail + "}");
    ASSERT_TRUE(minimal);
    EXPECT_TRUE(minimal->scopes.empty());
    EXPECT_FALSE(minimal->id_token);
}

// The key is user_key when it is non-empty, otherwise ":" plus a non-empty org_id, otherwise
// "__legacy__". An empty string counts as absent, so ("", "7") gives ":7".
TEST(SessionIdentity, KeyRules) {
    struct Case {
        std::optional<std::string> user_key, org_id;
        std::string expected;
    };
    const Case cases[] = {
        {"sub:7", "7", "sub:7"},
        {std::nullopt, "7", ":7"},
        {"", "7", ":7"},
        {std::nullopt, std::nullopt, "__legacy__"},
        {"", "", "__legacy__"},
        {std::nullopt, "", "__legacy__"},
    };
    for (const auto& c : cases) {
        Session s;
        s.user_key = c.user_key;
        s.org_id = c.org_id;
        EXPECT_EQ(identity_key(s), c.expected);
    }
}

// write_guard_passes takes the guard, the stored record and whether the logout marker exists. With
// no record, only an all-absent guard passes, and only without the marker. With a record, the
// guard must match it exactly, and then the marker does not matter.
TEST(SessionWriteRules, GuardVerdicts) {
    // updated_at is 555, so the match guard's stamp below agrees with it.
    Session stored = session_of(fields_for("u:7", "a1", 1000), 555);
    // The fields are access token, refresh token, identity key and updated_at; "refresh-a1"
    // passes, so fields_for must derive the refresh token from the access token this way.
    SessionWriteGuard match{"a1", "refresh-a1", "u:7", 555};
    // with copies the match guard and changes a single field, so each failing case isolates one
    // mismatch.
    auto with = [&](auto change) {
        SessionWriteGuard g = match;
        change(g);
        return g;
    };
    // With neither user key nor org id, identity_key of this record is "__legacy__".
    Session legacy = stored;
    legacy.user_key.reset();
    legacy.org_id.reset();

    EXPECT_TRUE(write_guard_passes({}, std::nullopt, false));
    EXPECT_FALSE(write_guard_passes({}, std::nullopt, true));  // signed out explicitly
    EXPECT_FALSE(write_guard_passes(match, std::nullopt, false));
    EXPECT_FALSE(write_guard_passes({}, stored, false));
    EXPECT_TRUE(write_guard_passes(match, stored, false));
    EXPECT_TRUE(write_guard_passes(match, stored, true));  // the marker only matters with no record
    EXPECT_FALSE(write_guard_passes(with([](auto& g) { g.updated_at = 556; }), stored, false));
    EXPECT_FALSE(write_guard_passes(with([](auto& g) { g.access_token = "a2"; }), stored, false));
    EXPECT_FALSE(write_guard_passes(with([](auto& g) { g.refresh_token.reset(); }), stored, false));
    // The comparison is case-sensitive: "U:7" does not match "u:7".
    EXPECT_FALSE(write_guard_passes(with([](auto& g) { g.user_key = "U:7"; }), stored, false));
    // The guard's user key is compared with the identity key, not the raw field.
    EXPECT_TRUE(write_guard_passes(with([](auto& g) { g.user_key = "__legacy__"; }), legacy, false));
}

// A new record replaces the stored one when nothing is stored or the identity differs. With the
// same tokens, an equal or later expiry replaces (1000 vs 1000 yes, 999 no). With new tokens, only
// a strictly later expiry does (1000 no, 1001 yes).
TEST(SessionWriteRules, NoRegression) {
    Session stored = session_of(fields_for("u:7", "a1", 1000));
    auto next = [&](std::string user, std::string access, std::int64_t expires) {
        return session_of(fields_for(std::move(user), std::move(access), expires));
    };
    EXPECT_TRUE(should_replace_stored(std::nullopt, next("u:7", "a1", 1)));
    EXPECT_TRUE(should_replace_stored(stored, next("u:7", "a1", 1000)));   // same tokens, equal
    EXPECT_FALSE(should_replace_stored(stored, next("u:7", "a1", 999)));   // same tokens, older
    EXPECT_FALSE(should_replace_stored(stored, next("u:7", "a2", 1000)));  // new tokens, equal
    EXPECT_TRUE(should_replace_stored(stored, next("u:7", "a2", 1001)));
    EXPECT_TRUE(should_replace_stored(stored, next("u:8", "a2", 1)));      // other identity
}

// ---- The store on disk ---------------------------------------------------------------------

TEST(SessionStore, WriteReadAndClearOnDisk) {
    ScratchSessionDir scratch;
    // A fresh scratch directory has no record, so the read yields nothing.
    EXPECT_FALSE(read_session());
    SessionFields f = fields_for("u:7", "a1", 1000);
    // The clock is read before the write, so updated_at >= before shows the stamp is taken at
    // write time.
    std::int64_t before = unix_millis_now();
    ASSERT_TRUE(write_session(f, std::nullopt));
    auto stored = read_session();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->access_token, "a1");
    EXPECT_EQ(stored->version, 1u);
    EXPECT_GE(stored->updated_at, before);
    // The bytes on disk equal the serializer's text for what was read back, so the file holds
    // exactly serialize_session_record output.
    EXPECT_EQ(*slurp(scratch.file(kSessionFile)), serialize_session_record(*stored));
    // The temporary copy named after this process id must be gone once the write has succeeded.
    EXPECT_FALSE(std::filesystem::exists(scratch.file("lumora-session.tmp." + std::to_string(os::process_id()))));

    before = unix_millis_now();
    ASSERT_TRUE(clear_session());
    std::int64_t after = unix_millis_now();
    EXPECT_FALSE(read_session());
    EXPECT_FALSE(std::filesystem::exists(scratch.file(kSessionFile)));
    ASSERT_TRUE(logout_marker_exists());
    // The marker holds only decimal digits: a millisecond time between the clock readings taken
    // around the clear.
    std::string marker = *slurp(scratch.file(kLogoutMarkerFile));
    ASSERT_TRUE(std::regex_match(marker, std::regex("[0-9]+"))) << marker;
    EXPECT_GE(std::stoll(marker), before);
    EXPECT_LE(std::stoll(marker), after);

    // A clear on an empty store succeeds too and appends a second line.
    ASSERT_TRUE(clear_session());
    // Each clear adds one JSON line with keys at, event, pid and process in that order, each
    // ending in a newline; the process name is the test binary's, with an optional .exe.
    std::string audit = *slurp(scratch.file(kAuditFile));
    std::regex line("\\{\"at\":[0-9]+,\"event\":\"explicit_logout\",\"pid\":" +
                    std::to_string(os::process_id()) +
                    ",\"process\":\"lumora_host_tests(\\.exe)?\"\\}\n");
    // Two clears were made, one with a record and one without, so there must be exactly two lines.
    ASSERT_EQ(std::count(audit.begin(), audit.end(), '\n'), 2) << audit;
    std::string first = audit.substr(0, audit.find('\n') + 1);
    EXPECT_TRUE(std::regex_match(first, line)) << first;
    // audit_line is checked directly with fixed numbers, since time and pid vary in the file.
    EXPECT_EQ(audit_line(12, 34, "x.exe"),
              "{\"at\":12,\"event\":\"explicit_logout\",\"pid\":34,\"process\":\"x.exe\"}\n");

    // Writing again signs in and removes the marker.
    ASSERT_TRUE(write_session(f, std::nullopt));
    // A successful write removes the logout marker.
    EXPECT_FALSE(logout_marker_exists());
    EXPECT_TRUE(read_session());
}

// A write that loses the no-regression rule still reports success and still removes the marker,
// but the record bytes stay unchanged.
TEST(SessionStore, NoRegressionKeepsTheFileButStillDropsTheMarker) {
    ScratchSessionDir scratch;
    ASSERT_TRUE(write_session(fields_for("u:7", "a1", 1000), std::nullopt));
    const std::string original = *slurp(scratch.file(kSessionFile));

    struct Case {
        const char* name;
        SessionFields next;
        bool replaces;
    };
    const Case cases[] = {
        {"same tokens, 1 ms older", fields_for("u:7", "a1", 999), false},
        {"new tokens, equal expiry", fields_for("u:7", "a2", 1000), false},
    };
    for (const auto& c : cases) {
        // The marker is planted again each round, so each case proves the write removed it.
        put_file(scratch.file(kLogoutMarkerFile), "1");
        ASSERT_TRUE(write_session(c.next, std::nullopt)) << c.name;
        EXPECT_EQ(*slurp(scratch.file(kSessionFile)), original) << c.name;
        EXPECT_FALSE(logout_marker_exists()) << c.name;
    }
    // A different identity always replaces, however old its expiry.
    ASSERT_TRUE(write_session(fields_for("u:8", "b1", 1), std::nullopt));
    // The expiry of 1 is older than the stored 1000, yet the new identity u:8 wins.
    EXPECT_EQ(read_session()->access_token, "b1");
}

// A null idToken on disk reads as absent, and writing it back omits the key instead of writing
// null.
TEST(SessionStore, NullIdTokenRoundTripsAsAbsent) {
    ScratchSessionDir scratch;
    put_file(scratch.file(kSessionFile),
             R"({"version":1,"accessToken":"a","refreshToken":"r","idToken":null,"expiresAt":5,)"
             R"("updatedAt":6,"updatedBy":"other"})");
    auto stored = read_session();
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->id_token);
    SessionFields f;
    f.access_token = "a";
    f.refresh_token = "r";
    f.id_token = stored->id_token;
    // Neither record has a user key or org id, so both share the legacy identity; the tokens are
    // the same, so the later expiry 6 (vs 5) makes the write replace the record.
    f.expires_at = 6;
    f.updated_by = "desktop";
    ASSERT_TRUE(write_session(f, std::nullopt));
    std::string text = *slurp(scratch.file(kSessionFile));
    EXPECT_EQ(text.find("idToken"), std::string::npos) << text;
    EXPECT_EQ(text.find("null"), std::string::npos) << text;
}

TEST(SessionStore, GuardedWrites) {
    ScratchSessionDir scratch;
    // All fields absent means the caller expects no record and no sign-out.
    const SessionWriteGuard nothing_stored{};
    // Empty store: an all-absent guard passes.
    ASSERT_TRUE(write_session(fields_for("u:7", "a1", 1000), nothing_stored));
    Session stored = *read_session();

    // A record is stored: all-absent fails, an exact match passes, 1 ms off fails.
    auto changed = write_session(fields_for("u:7", "a2", 2000), nothing_stored);
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error(), "session changed");
    // Off by 1 ms in updated_at, so the write is refused even though the tokens match.
    SessionWriteGuard off{stored.access_token, stored.refresh_token, "u:7", stored.updated_at + 1};
    EXPECT_EQ(write_session(fields_for("u:7", "a2", 2000), off).error(), "session changed");
    // Both refused writes left the a1 record in place.
    EXPECT_EQ(read_session()->access_token, "a1");
    SessionWriteGuard exact{stored.access_token, stored.refresh_token, "u:7", stored.updated_at};
    ASSERT_TRUE(write_session(fields_for("u:7", "a2", 2000), exact));
    EXPECT_EQ(read_session()->access_token, "a2");

    // Signed out explicitly: an all-absent guard fails, an unguarded write succeeds.
    ASSERT_TRUE(clear_session());
    // After a clear there is no record, but the marker makes the all-absent guard fail, and the
    // marker stays.
    EXPECT_EQ(write_session(fields_for("u:7", "a3", 3000), nothing_stored).error(),
              "session changed");
    EXPECT_TRUE(logout_marker_exists());
    // An unguarded write ignores the marker, signs in again and removes it.
    ASSERT_TRUE(write_session(fields_for("u:7", "a3", 3000), std::nullopt));
    EXPECT_FALSE(logout_marker_exists());
}

// A truncated record reads as nothing, so an all-absent guard passes and the bad file is
// overwritten.
TEST(SessionStore, UnreadableRecordReadsAsNothingAndIsOverwritten) {
    ScratchSessionDir scratch;
    put_file(scratch.file(kSessionFile), "{\"version\": 1, \"accessToken\": ");
    EXPECT_FALSE(read_session());
    ASSERT_TRUE(write_session(fields_for("u:7", "a1", 1), SessionWriteGuard{}));
    EXPECT_EQ(read_session()->access_token, "a1");
}

// Error texts must embed the operating system's message, taken from the same failing operations so
// the test needs no platform-specific strings.
TEST(SessionStore, FileErrorsCarryTheSystemText) {
    ScratchSessionDir scratch;
    // The record's name is taken by a non-empty directory: the replace fails, and the
    // temporary copy of the tokens is removed again.
    std::filesystem::create_directories(scratch.file(kSessionFile) / "x");
    // What the system itself says when a file is moved onto, or deleted from, such a name
    // ("Is a directory" on Linux, "Access is denied." on Windows).
    const auto spare = scratch.file("spare");
    // A real file is moved onto the directory-occupied name to get the system's replace error
    // text.
    put_file(spare, "x");
    const std::string replace_text = os::replace_file(spare, scratch.file(kSessionFile)).error().message;
    std::filesystem::remove(spare);
    // Deleting the directory-occupied name gives the system's remove error text.
    const std::string remove_text = os::remove_file(scratch.file(kSessionFile)).error().message;
    ASSERT_FALSE(replace_text.empty());
    ASSERT_FALSE(remove_text.empty());

    // The write fails with "session io: " plus the replace text, and no file with the temporary
    // prefix remains.
    auto written = write_session(fields_for("u:7", "a1", 1), std::nullopt);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "session io: " + replace_text);
    for (const auto& entry : std::filesystem::directory_iterator(scratch.dir())) {
        EXPECT_EQ(entry.path().filename().string().rfind("lumora-session.tmp.", 0), std::string::npos)
            << entry.path();
    }
    // Clear: the marker is written, then deleting the record fails.
    auto cleared = clear_session();
    ASSERT_FALSE(cleared);
    EXPECT_EQ(cleared.error(), "session io: " + remove_text);
    // The marker was written before the delete failed, so the failed clear still leaves the user
    // signed out.
    EXPECT_TRUE(logout_marker_exists());

    // Clear: the marker cannot be written: the OS layer's text, without the io prefix.
    std::filesystem::remove(scratch.file(kLogoutMarkerFile));
    // Making the marker name a directory causes the marker write to fail; clear_session passes
    // that error on unchanged.
    std::filesystem::create_directories(scratch.file(kLogoutMarkerFile));
    const auto write_text =
        os::write_private_file(scratch.file(kLogoutMarkerFile), "1", false).error().message;
    ASSERT_FALSE(write_text.empty());
    auto marker = clear_session();
    ASSERT_FALSE(marker);
    EXPECT_EQ(marker.error(), write_text);
}

// ---- The lock, across real processes ----------------------------------------------------------

TEST(SessionLock, WriteGivesUpWhileAnotherProcessHoldsTheLock) {
    ScratchSessionDir scratch;
    // Another process holds the lock for 6 s, longer than the write keeps trying, so the write has
    // to give up.
    test::LockHolder holder(6000ms);
    ASSERT_TRUE(holder.holding());
    auto started = std::chrono::steady_clock::now();
    auto written = write_session(fields_for("u:7", "a1", 1), std::nullopt);
    auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "session lock busy");
    EXPECT_GE(waited, 4900ms);  // it retried for the whole timeout before giving up
    // The refused write left no record and no file.
    EXPECT_FALSE(read_session());
    EXPECT_FALSE(std::filesystem::exists(scratch.file(kSessionFile)));
}

TEST(SessionLock, AKilledHolderReleasesTheLockAtOnce) {
    ScratchSessionDir scratch;
    test::LockHolder holder(60000ms);
    ASSERT_TRUE(holder.holding());
    // With a zero timeout the call reports busy at once while the other process holds the lock.
    EXPECT_EQ(acquire_session_lock(0ms).error(), "session lock busy");
    holder.kill_hard();
    // After a hard kill, the lock can be taken at once with no wait, and the lock file is left in
    // place.
    EXPECT_TRUE(acquire_session_lock(0ms));
    EXPECT_TRUE(std::filesystem::exists(scratch.file(kLockFile)));  // never deleted
}

// Two handles in one process exclude each other; resetting the held value releases the lock for
// the next call.
TEST(SessionLock, TwoHandlesOfOneProcessContend) {
    ScratchSessionDir scratch;
    auto first = acquire_session_lock(0ms);
    ASSERT_TRUE(first);
    EXPECT_FALSE(acquire_session_lock(100ms));
    first.value().reset();
    EXPECT_TRUE(acquire_session_lock(0ms));
}

}  // namespace
}  // namespace lumora
