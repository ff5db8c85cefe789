/*
 * Checks portal behaviour with and without a working ad service, and the text an invite travels
 * in. Each test drives its portal synchronously and collects callback results in locals captured
 * by reference, so the order of entries in those lists is itself the assertion. The parser tests
 * are tables: a null expected room means rejection, and the reason text must then contain a given
 * fragment. One test changes a process-wide environment variable, so it sets, uses and removes it
 * within a few lines.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/engine/World.h"
#include "platform/sdk/Sdk.h"

namespace hw {
namespace {

// Copies the recorded calls into a plain vector so they can be compared with a literal list, order
// and repeats included.
std::vector<std::string> Calls(const AbsentPortal& p) {
    return {p.calls().begin(), p.calls().end()};
}

TEST(Portal, AbsentPortalRecordsEverythingAndGrantsNothing) {
    Log log;
    AbsentPortal portal(log);
    EXPECT_FALSE(portal.available());
    bool initialised = false;
    portal.Init([&] { initialised = true; });
    EXPECT_FALSE(initialised);
    EXPECT_FALSE(portal.initialised());

    std::vector<std::string> answers;
    // The type is captured as a raw pointer, which works because the arguments are string
    // literals. The tag on each entry shows which request was answered.
    auto callbacks = [&](const char* type) {
        return PortalAdCallbacks{
            [&answers, type] { answers.push_back(std::string(type) + " started"); },
            [&answers, type](const std::string& e) { answers.push_back(type + (": " + e)); },
            [&answers, type] { answers.push_back(std::string(type) + " finished"); }};
    };
    portal.RequestAd(PortalAdType::Rewarded, callbacks("rewarded"));
    portal.RequestAd(PortalAdType::Midgame, callbacks("midgame"));
    EXPECT_EQ(answers,
              (std::vector<std::string>{"rewarded: portal unavailable", "midgame: portal unavailable"}))
        << "answered at once, never finished, so no reward";

    // A caller that retries from inside the failure must not loop for ever.
    int retries = 0;
    // Held in a std::function because the lambda must name itself to retry. The first refusal runs
    // the error callback inside RequestAd, which raises retries to 1 and asks again; that nested
    // request must return without calling back, or the recursion would have no end. The null
    // entries also check that unset callbacks are tolerated.
    std::function<void()> request = [&] {
        portal.RequestAd(PortalAdType::Rewarded, {nullptr,
                                                  [&](const std::string&) {
                                                      ++retries;
                                                      request();
                                                  },
                                                  nullptr});
    };
    request();
    EXPECT_EQ(retries, 1);

    portal.GameplayStart();
    portal.ShowInviteButton(MakeInviteParams("4711", "eu"));
    EXPECT_TRUE(portal.inviteButtonShown());
    EXPECT_EQ(portal.inviteButtonParams().at("roomId"), "4711");
    portal.HideInviteButton();
    EXPECT_FALSE(portal.inviteButtonShown());
    portal.GameplayStop();
    int users = 0;
    // The sum separates the outcomes: 1 is a single answer without a user, 0 is no answer, 2 is a
    // double answer, and 100 or more means a user was handed over.
    portal.GetUser([&](std::optional<PortalUser> u) { users += u ? 100 : 1; });
    EXPECT_EQ(users, 1) << "no user, at once";

    // Refused requests are recorded too. The last two rewarded entries are the outer request and
    // its silent nested retry, so the guard suppresses the callback and not the record. Invite
    // parameters appear with region before roomId, although the room was passed first.
    EXPECT_EQ(Calls(portal),
              (std::vector<std::string>{"Init", "RequestAd rewarded", "RequestAd midgame",
                                        "RequestAd rewarded", "RequestAd rewarded", "GameplayStart",
                                        "ShowInviteButton region=eu roomId=4711", "HideInviteButton",
                                        "GameplayStop", "GetUser"}));
    EXPECT_FALSE(portal.InviteParam("roomId")) << "started without a link";
    EXPECT_FALSE(portal.IsInstantMultiplayer());
}

TEST(Portal, InviteQueryParsing) {
    struct Case {
        const char* text;
        const char* roomId;  // null: rejected
        const char* region;  // null: not given
        // Fragment the rejection reason must contain; left empty for accepted rows, where it is
        // not read.
        const char* whyHas = "";
    };
    // Accepted rows show that a leading question mark, an empty pair between ampersands and
    // unknown names such as utm are skipped, and that plus and %20 both decode to a space. An
    // empty region is kept as an empty string, which differs from one not given. Control
    // characters are looked for after decoding, so %0A is refused although its raw text is
    // printable. Region names are case-sensitive.
    for (const Case& c : {
             Case{"roomId=4711&region=eu", "4711", "eu"},
             Case{"?region=asia&roomId=Blue%20Room", "Blue Room", "asia"},
             Case{"roomId=a+b&&region=", "a b", ""},
             Case{"roomId=4711", "4711", nullptr},
             Case{"roomId=4711&region=eu&utm=portal", "4711", "eu"},
             Case{"region=eu", nullptr, nullptr, "no roomId"},
             Case{"roomId=&region=eu", nullptr, nullptr, "no roomId"},
             Case{"roomId=4711&region=mars", nullptr, nullptr, "unknown region 'mars'"},
             Case{"roomId=4711&region=EU", nullptr, nullptr, "unknown region"},
             Case{"roomId=4711&roomId=4712", nullptr, nullptr, "given twice"},
             Case{"roomId4711", nullptr, nullptr, "not NAME=VALUE"},
             Case{"=4711", nullptr, nullptr, "not NAME=VALUE"},
             Case{"roomId=47%1", nullptr, nullptr, "%-escape"},
             Case{"roomId=47%zz", nullptr, nullptr, "%-escape"},
             Case{"roomId=47%0A11", nullptr, nullptr, "control"},
             Case{"roomId=%FF%FE", nullptr, nullptr, "non-UTF-8"},
             Case{"", nullptr, nullptr, "no roomId"},
         }) {
        std::string why;
        const auto params = ParseInviteQuery(c.text, &why);
        // Must be an ASSERT: it ties a parsed result to a non-null expected room, and the
        // comparison below would otherwise build on a null pointer.
        ASSERT_EQ(params.has_value(), c.roomId != nullptr) << c.text << ": " << why;
        if (params) {
            EXPECT_EQ(params->at("roomId"), c.roomId) << c.text;
            EXPECT_EQ(params->contains("region"), c.region != nullptr) << c.text;
            if (c.region) {
                EXPECT_EQ(params->at("region"), c.region) << c.text;
            }
        } else {
            EXPECT_NE(why.find(c.whyHas), std::string::npos) << c.text << ": " << why;
        }
    }
    // The room name limit is inclusive: 64 characters pass and 65 fail.
    EXPECT_FALSE(ParseInviteQuery("roomId=" + std::string(65, 'x')));
    EXPECT_TRUE(ParseInviteQuery("roomId=" + std::string(64, 'x')));
    // The room is valid and an unknown name would normally be ignored, so it is the 2011
    // characters of the whole query that get it refused.
    EXPECT_FALSE(ParseInviteQuery("roomId=1&" + std::string(2000, 'a') + "=1"));
}

TEST(Portal, WorldsTakeTheInviteFromTheCommandLineOrTheEnvironment) {
    ::setenv(Sdks::kInviteVariable, "roomId=4711&region=eu", 1);
    // All three worlds are set up while the variable is present, so the two with explicit options
    // also prove which source takes precedence.
    World fromEnv, fromCommandLine, broken;
    Sdks::Install(fromCommandLine, SdkOptions{"roomId=9000&region=us", true});
    Sdks::Install(broken, SdkOptions{"roomId=9000&region=moon"});
    // Taken before the variable is removed, while the values are read after it, so the portal has
    // to hold its own copy of the invite.
    Portal& env = Sdks::Of(fromEnv).portal();
    ::unsetenv(Sdks::kInviteVariable);

    EXPECT_EQ(env.InviteParam("roomId"), "4711");
    EXPECT_EQ(env.InviteParam("region"), "eu");
    EXPECT_FALSE(env.IsInstantMultiplayer());

    Portal& cli = Sdks::Of(fromCommandLine).portal();
    EXPECT_EQ(cli.InviteParam("roomId"), "9000") << "the command line wins over the environment";
    EXPECT_TRUE(cli.IsInstantMultiplayer());

    // A bad command line invite leaves no invite at all: the valid one in the environment is not
    // used as a fallback, and the log says why.
    EXPECT_FALSE(Sdks::Of(broken).portal().InviteParam("roomId"));
    EXPECT_TRUE(broken.log().Contains("Ignoring the invite link from the command line"));
    EXPECT_TRUE(broken.log().Contains("unknown region 'moon'"));
    EXPECT_EQ(&Sdks::Of(broken), &Sdks::Install(broken, SdkOptions{"roomId=1"})) << "installed once";
}


TEST(Portal, InviteLinksRoundTripAndMalformedOnesSayWhy) {
    // Made by one client, read back by another: names that need escaping survive.
    for (const auto& [room, region] : {std::pair<std::string, std::string>{"4711", "eu"},
                                       {"Blue Room & co", "asia"},
                                       {"caf\xc3\xa9=1?#", ""}}) {
        // The third room holds the UTF-8 bytes of an accented letter plus the characters =, ? and
        // #, which would split the link if left unescaped. Its empty region must still come back
        // as a present, empty entry, since the lookup below throws on a missing key.
        const std::string link = MakeInviteLink(room, region);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(link.rfind("hoopwire://join?roomId=", 0), 0u) << link;
        std::string why;
        const auto params = ParseInviteLink(link, &why);
        ASSERT_TRUE(params) << link << ": " << why;
        EXPECT_EQ(params->at("roomId"), room);
        EXPECT_EQ(params->at("region"), region);
    }
    EXPECT_EQ(MakeInviteLink("4711", "eu"), "hoopwire://join?roomId=4711&region=eu");

    struct Case {
        // An owning string, unlike the table for bare queries, because two rows are built at run
        // time.
        std::string link;
        const char* roomId;  // null: refused
        const char* whyHas = "";
    };
    // The scheme is matched without regard to case, surrounding whitespace is trimmed, one slash
    // may precede the query, and a fragment is dropped. A link with no query gets as far as the
    // missing room check, while text glued to join is refused earlier. The last row has a valid
    // room but is 1129 characters long, so the limit covers the whole link.
    for (const Case& c : {
             Case{"HOOPWIRE://join?roomId=4711&region=us", "4711"},
             Case{"  hoopwire://join/?roomId=4711\n", "4711"},
             Case{"hoopwire://join?roomId=4711#from-chat", "4711"},
             Case{"", nullptr, "not a hoopwire://join"},
             Case{"4711", nullptr, "not a hoopwire://join"},
             Case{"https://join?roomId=4711", nullptr, "not a hoopwire://join"},
             Case{"hoopwire:join?roomId=4711", nullptr, "not a hoopwire://join"},
             Case{"hoopwire://host?roomId=4711", nullptr, "not a hoopwire://join"},
             Case{"hoopwire://join", nullptr, "no roomId"},
             Case{"hoopwire://join?", nullptr, "no roomId"},
             Case{"hoopwire://joinroomId=4711", nullptr, "not a ?query"},
             Case{"hoopwire://join?region=eu", nullptr, "no roomId"},
             Case{"hoopwire://join?roomId=&region=eu", nullptr, "no roomId"},
             Case{"hoopwire://join?roomId=4711&region=mars", nullptr, "unknown region 'mars'"},
             Case{"hoopwire://join?roomId=47%2", nullptr, "%-escape"},
             Case{"hoopwire://join?roomId=47%00", nullptr, "control"},
             Case{"hoopwire://join?roomId=" + std::string(65, '7'), nullptr, "longer than 64"},
             Case{"hoopwire://join?roomId=1&pad=" + std::string(1100, 'x'), nullptr, "longer than 1024"},
         }) {
        std::string why;
        const auto params = ParseInviteLink(c.link, &why);
        ASSERT_EQ(params.has_value(), c.roomId != nullptr) << c.link << ": " << why;
        if (params)
            EXPECT_EQ(params->at("roomId"), c.roomId) << c.link;
        else
            EXPECT_NE(why.find(c.whyHas), std::string::npos) << c.link << ": " << why;
    }
    // The environment may carry either form.
    EXPECT_EQ(ParseInviteText("roomId=9&region=sa")->at("region"), "sa");
    // The scheme prefix selects link parsing; the bare form above goes through as a query.
    EXPECT_EQ(ParseInviteText("hoopwire://join?roomId=9")->at("roomId"), "9");
}

TEST(Portal, TheDesktopStandInPlaysOneAdAtATimeAndPaysOnlyAWatchedRewardedAd) {
    PlaceholderPortal portal;
    EXPECT_TRUE(portal.available());
    bool ready = false;
    portal.Init([&] { ready = true; });
    EXPECT_TRUE(ready && portal.initialised());

    std::vector<std::string> answers;
    // Takes the type as a string and copies it into each callback, since these run later, from
    // Advance or Close, after this call has returned.
    auto callbacks = [&](std::string type) {
        return PortalAdCallbacks{[&answers, type] { answers.push_back(type + " started"); },
                                 [&answers, type](const std::string& e) { answers.push_back(type + ": " + e); },
                                 [&answers, type] { answers.push_back(type + " finished"); }};
    };
    // Feeds time in 60 Hz frames, as a game loop would. Adding 0.5 before truncating rounds to the
    // nearest frame, so 0.2 seconds gives 12 steps even if the product lands slightly under 12.
    auto advance = [&](float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f + 0.5f); ++i) portal.Advance(1.0f / 60.0f);
    };
    portal.RequestAd(PortalAdType::Midgame, callbacks("midgame"));
    ASSERT_TRUE(portal.showing());
    EXPECT_EQ(portal.showing()->kind, "midgame");
    // Refused at once because the midgame ad is still up. The running ad is not disturbed: its
    // finish arrives later in the answers.
    portal.RequestAd(PortalAdType::Rewarded, callbacks("rewarded"));
    // Stops about 6 frames short of the end; the 12 frames that follow then pass it by about 6, so
    // accumulated float error cannot flip either check.
    advance(PlaceholderPortal::kMidgameSeconds - 0.1f);
    EXPECT_TRUE(portal.showing()) << "still playing";
    advance(0.2f);
    EXPECT_FALSE(portal.showing());

    portal.RequestAd(PortalAdType::Rewarded, callbacks("rewarded"));
    advance(2.0f);
    portal.Close();  // closed early: no reward
    portal.RequestAd(PortalAdType::Midgame, callbacks("midgame"));
    portal.Close();  // a midgame ad closed early counts as shown
    portal.RequestAd(PortalAdType::Rewarded, callbacks("rewarded"));
    advance(PlaceholderPortal::kRewardedSeconds);
    EXPECT_EQ(answers, (std::vector<std::string>{"midgame started", "rewarded: an ad is already showing",
                                                 "midgame finished", "rewarded started",
                                                 "rewarded: closed before the end", "midgame started",
                                                 "midgame finished", "rewarded started", "rewarded finished"}));

    // An answer that asks for the next ad gets it.
    int chained = 0;
    // The portal must clear the current ad before it reports the finish, or the request made
    // inside the callback would be refused as already showing. It must also not clear anything
    // afterwards, or the new ad would vanish. One Close therefore ends exactly one ad, leaving
    // chained at 1 and the second ad on screen.
    portal.RequestAd(PortalAdType::Midgame, {nullptr, nullptr, [&] {
                                                 ++chained;
                                                 portal.RequestAd(PortalAdType::Midgame, {});
                                             }});
    portal.Close();
    EXPECT_EQ(chained, 1);
    EXPECT_TRUE(portal.showing());
}

}  // namespace
}  // namespace hw
