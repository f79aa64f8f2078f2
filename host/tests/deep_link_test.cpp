/*
 * Tests the launch-argument parsers and router. parse_sso_result returns the raw query of an SSO
 * result link, and parse_handoff_ticket returns a ticket only from this app's own scheme or from a
 * --handoff= argument; parse_absolute_url is tested for the parts it splits out.
 * route_launch_argument takes an argument, HostQueues, an emitter and a focus callback. It queues
 * what it recognises, calls the callbacks when they are set, and returns an optional message when
 * it refuses or drops something. Recorder collects those calls so the tests can count events and
 * focuses.
 */
#include <gtest/gtest.h>

#include <vector>

#include "lib/deep_link.hpp"

namespace lumora {
namespace {

// A valid ticket of 40 characters; the cases below cut it to 39, extend it to 41, or end it with a
// letter that is refused, such as g or z.
const std::string kTicket = "0123456789abcdefABCDEF0123456789abcdef01";

// One launch argument and what each parser should return; an empty optional means that parser
// rejects the argument.
struct ArgCase {
    std::string arg;
    std::optional<std::string> sso;     // expected parse_sso_result
    std::optional<std::string> ticket;  // expected parse_handoff_ticket
};

TEST(DeepLink, ParsesLaunchArguments) {
    // The scheme matches in any case, but the sso host and the result path must match exactly,
    // with no trailing slash. The query comes back raw after the question mark: empty when only
    // the mark is present, absent when there is none. A fragment is dropped and surrounding
    // whitespace is trimmed.
    const ArgCase cases[] = {
        // SSO result links.
        {"lumora-monetization://sso/result?code=a%20b&state=x+y", "code=a%20b&state=x+y", {}},
        {"lumora-monetization://sso/result?", "", {}},
        {"lumora-monetization://sso/result", {}, {}},
        {"LUMORA-Monetization://sso/result?x=1", "x=1", {}},
        {"lumora-monetization://SSO/result?x=1", {}, {}},
        {"lumora-monetization://sso/Result?x=1", {}, {}},
        {"lumora-monetization://sso/result/?x=1", {}, {}},
        {"lumora-monetization://sso/x/../result?x=1", "x=1", {}},  // dot segments resolved
        {"lumora-monetization://sso/result?x=1#frag", "x=1", {}},
        {"lumora-monetization://sso/result?a b\"c", "a%20b%22c", {}},  // encoded as a URL parser does
        {"  lumora-monetization://sso/result?x=1\n", "x=1", {}},
        {"lumora-monetization:sso/result?x=1", {}, {}},
        {"lumora-monetizatio://sso/result?x=1", {}, {}},
        {"https://sso/result?x=1", {}, {}},
        // An SSO result is never read as a hand-off, even with a ticket in it.
        {"lumora-monetization://sso/result?ticket=" + kTicket, "ticket=" + kTicket, kTicket},
        // Hand-off tickets, only from this app's own scheme or --handoff=.
        {"lumora-monetization://handoff?ticket=" + kTicket, {}, kTicket},
        {"Lumora-Monetization://start/x?a=1&ticket=" + kTicket + "&b", {}, kTicket},
        {"lumora-monetization:opaque?ticket=" + kTicket, {}, kTicket},
        {"https://launcher.example/start/x?a=1&ticket=" + kTicket + "&b", {}, {}},
        {"other:opaque?ticket=" + kTicket, {}, {}},
        {"lumora-monetization-evil://h/?ticket=" + kTicket, {}, {}},
        {"lumora-monetization://h/?ticket=" + kTicket.substr(0, 39), {}, {}},
        {"lumora-monetization://h/?ticket=" + kTicket + "0", {}, {}},
        {"lumora-monetization://h/?ticket=" + kTicket.substr(0, 39) + "g", {}, {}},
        {"lumora-monetization://h/?ticket=" + kTicket.substr(0, 39) + "g&ticket=" + kTicket, {}, kTicket},
        {"lumora-monetization://h/?%74icket=" + kTicket, {}, kTicket},  // keys are percent-decoded
        {"lumora-monetization://h/?tick%20et=" + kTicket, {}, {}},
        {"--handoff=" + kTicket, {}, kTicket},
        {"--handoff=" + kTicket + "a", {}, {}},
        {"--handoff=" + kTicket.substr(0, 39) + "z", {}, {}},
        {"--handoff " + kTicket, {}, {}},
        {kTicket, {}, {}},  // a bare ticket could come from anything that starts the app
        {kTicket.substr(1), {}, {}},
        {kTicket + " ", {}, {}},
        {"/usr/bin/lumora-monetization", {}, {}},
        {"", {}, {}},
    };
    // Both parsers run on every argument, so the table also records that the SSO link carrying a
    // ticket is accepted by each of them.
    for (const auto& c : cases) {
        EXPECT_EQ(parse_sso_result(c.arg), c.sso) << c.arg;
        EXPECT_EQ(parse_handoff_ticket(c.arg), c.ticket) << c.arg;
    }
}

// The scheme and host are lowercased, the port becomes a number, dot segments leave the path, a
// space in the query is percent-encoded, and the fragment is kept without its mark.
TEST(DeepLink, UrlParserFollowsTheStandardWhereItMatters) {
    auto url = parse_absolute_url("HTTP://user:pw@Example.COM:8080/a/./b/../c?q=1 2#f");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "http");
    EXPECT_EQ(url->host, "example.com");
    EXPECT_EQ(url->port, 8080);
    EXPECT_EQ(url->path, "/a/c");
    EXPECT_EQ(url->query, "q=1%202");
    EXPECT_EQ(url->fragment, "f");
    // Rejected inputs: no scheme, a scheme starting with a digit, an empty host, a space or angle
    // bracket in the host, a non-numeric port, and user information before an empty host.
    for (const char* bad : {"no-scheme", "1x://a", "http://", "http://a b/", "x://h:port/",
                            "x://user@/p", "x://a<b/"}) {
        EXPECT_FALSE(parse_absolute_url(bad)) << bad;
    }
    // Without // after the scheme the URL is opaque: it has no host, and the text up to the
    // question mark becomes the path.
    auto opaque = parse_absolute_url("mailto:x@y?subject=a");
    ASSERT_TRUE(opaque);
    EXPECT_FALSE(opaque->host);
    EXPECT_EQ(opaque->path, "x@y");
    EXPECT_EQ(opaque->query, "subject=a");
}

// The returned callbacks capture this, so the Recorder must outlive every call made through them.
struct Recorder {
    std::vector<std::pair<std::string, nlohmann::json>> events;
    int focused = 0;
    EmitEvent emit() {
        return [this](const std::string& name, const nlohmann::json& payload) {
            events.emplace_back(name, payload);
        };
    }
    FocusMainWindow focus() {
        return [this] { ++focused; };
    }
};

TEST(DeepLink, RoutingQueuesEmitsAndFocuses) {
    HostQueues queues;
    Recorder running;
    // A running app: queued, announced and brought forward.
    route_launch_argument("lumora-monetization://sso/result?code=1&state=2", queues,
                          running.emit(), running.focus());
    route_launch_argument("--handoff=" + kTicket, queues, running.emit(), running.focus());
    // An empty SSO query is announced but not queued.
    route_launch_argument("lumora-monetization://sso/result?", queues, running.emit(),
                          running.focus());
    // Unrecognised arguments change nothing.
    route_launch_argument("/opt/lumora/lumora-monetization", queues, running.emit(),
                          running.focus());
    // Four arguments give three events: the unrecognised path emits nothing, while the empty SSO
    // query still yields an event with an empty payload.
    ASSERT_EQ(running.events.size(), 3u);
    EXPECT_EQ(running.events[0], std::make_pair(std::string("sso-result"), nlohmann::json("code=1&state=2")));
    EXPECT_EQ(running.events[1], std::make_pair(std::string("launcher-handoff"), nlohmann::json(kTicket)));
    EXPECT_EQ(running.events[2], std::make_pair(std::string("sso-result"), nlohmann::json("")));
    // Focus runs once per recognised argument, the empty query included.
    EXPECT_EQ(running.focused, 3);

    // The process's own arguments: queued without events; oldest first on take.
    route_launch_argument("lumora-monetization://sso/result?second", queues, EmitEvent{},
                          FocusMainWindow{});
    // take_all returns items oldest first and empties the queue; the empty query announced earlier
    // is absent because it was never queued.
    EXPECT_EQ(queues.sso.queue->take_all(), (std::vector<std::string>{"code=1&state=2", "second"}));
    EXPECT_EQ(queues.handoffs.queue->take_all(), std::vector<std::string>{kTicket});
    EXPECT_TRUE(queues.sso.queue->take_all().empty());

    // A failing emitter does not lose the item.
    EmitEvent throwing = [](const std::string&, const nlohmann::json&) { throw std::runtime_error("x"); };
    // An emitter that throws yields no message, yet the ticket stays queued and focus still runs,
    // so the count reaches 4.
    EXPECT_FALSE(route_launch_argument("--handoff=" + kTicket, queues, throwing, running.focus()));
    EXPECT_EQ(queues.handoffs.queue->take_all(), std::vector<std::string>{kTicket});
    EXPECT_EQ(running.focused, 4);
}

TEST(DeepLink, OversizedArgumentsAreRefusedUnparsed) {
    HostQueues queues;
    Recorder running;
    const std::string link = "lumora-monetization://sso/result?state=";
    // At the limit the link still counts; one byte more and it is refused with a reason.
    std::string at_limit = link + std::string(kMaxLaunchArgumentBytes - link.size(), 'a');
    EXPECT_FALSE(route_launch_argument(at_limit, queues, running.emit(), running.focus()));
    auto refused = route_launch_argument(at_limit + "a", queues, running.emit(), running.focus());
    ASSERT_TRUE(refused);
    // The refusal names both counts: limit + 1 bytes received and limit bytes allowed.
    EXPECT_EQ(*refused, "launch argument refused: " + std::to_string(kMaxLaunchArgumentBytes + 1) +
                            " bytes, at most " + std::to_string(kMaxLaunchArgumentBytes) +
                            " are accepted");
    // Only the argument at the limit was queued, emitted and focused; the refused one reached none
    // of these.
    EXPECT_EQ(queues.sso.queue->take_all().size(), 1u);
    EXPECT_EQ(running.events.size(), 1u);
    EXPECT_EQ(running.focused, 1);
}

TEST(DeepLink, PendingQueuesKeepOnlyTheNewestItems) {
    HostQueues queues;
    auto link = [](std::size_t i) { return "lumora-monetization://sso/result?n=" + std::to_string(i); };
    // Filling the queue up to kPendingQueueCapacity items drops nothing and returns no message.
    for (std::size_t i = 0; i < kPendingQueueCapacity; ++i) {
        EXPECT_FALSE(route_launch_argument(link(i), queues, EmitEvent{}, FocusMainWindow{})) << i;
    }
    // One more item evicts the oldest, n=0, and the message reports the drop.
    auto full = route_launch_argument(link(kPendingQueueCapacity), queues, EmitEvent{}, FocusMainWindow{});
    ASSERT_TRUE(full);
    EXPECT_NE(full->find("the oldest was dropped"), std::string::npos) << *full;
    auto kept = queues.sso.queue->take_all();
    ASSERT_EQ(kept.size(), kPendingQueueCapacity);
    // After the eviction the queue holds n=1 through n=capacity, oldest first.
    EXPECT_EQ(kept.front(), "n=1");
    EXPECT_EQ(kept.back(), "n=" + std::to_string(kPendingQueueCapacity));
    // The other queue is untouched, and a take makes room again.
    EXPECT_TRUE(queues.handoffs.queue->take_all().empty());
    // take_all emptied the queue, so a new item is accepted without a drop message.
    EXPECT_FALSE(route_launch_argument(link(0), queues, EmitEvent{}, FocusMainWindow{}));
}

}  // namespace
}  // namespace lumora
