#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "hoopwire/Version.h"
#include "platform/net/Protocol.h"
#include "skills/SkillStyle.h"

namespace hw::app {

namespace {

bool ParseInt(const std::string& text, int lo, int hi, int& out) {
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int v = std::stoi(text);
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

bool ParseLevel(const std::string& text, int& out) {
    static const char* const kLevels[] = {"easy", "medium", "hard"};
    for (int i = 0; i < 3; ++i)
        if (text == kLevels[i]) {
            out = i;
            return true;
        }
    return false;
}

}  // namespace

bool ParseBots(const std::string& text, int& allies, int& enemies) {
    const auto colon = text.find(':');
    if (colon == std::string::npos) return false;
    int a = 0, e = 0;
    if (!ParseInt(text.substr(0, colon), 0, 2, a) || !ParseInt(text.substr(colon + 1), 0, 3, e)) return false;
    allies = a;
    enemies = e;
    return true;
}

bool ParseDifficulty(const std::string& text, int& ally, int& enemy) {
    const auto colon = text.find(':');
    int a = 0, e = 0;
    if (colon == std::string::npos) {
        if (!ParseLevel(text, a)) return false;
        e = a;
    } else if (!ParseLevel(text.substr(0, colon), a) || !ParseLevel(text.substr(colon + 1), e)) {
        return false;
    }
    ally = a;
    enemy = e;
    return true;
}

ParseResult ParseCommandLine(int argc, char** argv) {
    Options o;
    CLI::App cli{"Hoopwire: arcade basketball, alone against bots or online.", "hoopwire"};
    cli.set_version_flag("--version", std::string("hoopwire ") + kVersion);
    cli.add_flag("--headless", o.headless, "run a session without a window; exits when it ends");
    auto* mode = cli.add_option("--mode", o.mode, "session kind");
    mode->check(CLI::IsMember({"single", "public", "code", "private"}));
    cli.add_option("--session", o.session, "session name or code");
    auto* region = cli.add_option("--region", o.region, "relay region");
    region->check(CLI::IsMember({"asia", "us", "eu", "sa", "best"}));
    cli.add_option("--relay", o.relay, "HOST:PORT of a relay, overriding the region's address");
    cli.add_option("--seconds", o.seconds, "stop after this many simulated seconds")
        ->check(CLI::Range(0.0, 1e7));
    cli.add_flag("--realtime", o.realtime, "pace the simulation to the wall clock");
    auto* seed = cli.add_option("--seed", o.seed, "seed of every random draw");
    cli.add_option("--profile", o.profile, "persistent store file, or :memory:");
    cli.add_option("--events", o.events, "JSON-lines event log: a file, or - for standard output");
    cli.add_option("--frames", o.frames, "(window) render this many frames, then exit")
        ->check(CLI::PositiveNumber);
    cli.add_option("--screenshot", o.screenshot, "(window) write a PNG after the frames");
    cli.add_option("--screen", o.screen, "(window) the menu screen shown at the start")
        ->check(CLI::IsMember({"menu", "profile"}));

    cli.add_option("--input", o.input, "scripted input for the local character");
    auto* team = cli.add_option("--team", o.team, "the side chosen at the team selection (online)");
    team->check(CLI::IsMember({"blue", "red", "none"}));
    cli.add_option("--style", o.style, "skill style of the local character in place of the stored one");
    std::string bots, difficulty;
    cli.add_option("--bots", bots, "single-player bots ALLIES:ENEMIES, e.g. 2:3");
    cli.add_option("--difficulty", difficulty, "bot difficulty easy|medium|hard, or ALLY:ENEMY");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(cli.help().c_str(), stdout);
        return {std::nullopt, 0};
    } catch (const CLI::CallForVersion&) {
        std::printf("hoopwire %s\n", kVersion);
        return {std::nullopt, 0};
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "hoopwire: %s (see --help)\n", e.what());
        return {std::nullopt, 2};
    }
    o.modeGiven = mode->count() > 0;
    o.regionGiven = region->count() > 0;
    o.teamGiven = team->count() > 0;
    o.seedGiven = seed->count() > 0;
    if (!bots.empty() && !ParseBots(bots, o.allyBots, o.enemyBots)) {
        std::fprintf(
            stderr,
            "hoopwire: --bots: %s is not ALLIES:ENEMIES with 0-2 allies and 0-3 enemies (see --help)\n",
            bots.c_str());
        return {std::nullopt, 2};
    }
    if (!difficulty.empty() && !ParseDifficulty(difficulty, o.allyDifficulty, o.enemyDifficulty)) {
        std::fprintf(stderr,
                     "hoopwire: --difficulty: %s is not easy, medium, hard or ALLY:ENEMY (see --help)\n",
                     difficulty.c_str());
        return {std::nullopt, 2};
    }
    if (!o.style.empty() && !ParseSkillStyle(o.style)) {
        std::fprintf(stderr, "hoopwire: --style: %s is not a style; one of %s (see --help)\n", o.style.c_str(),
                     SkillStyleNames().c_str());
        return {std::nullopt, 2};
    }
    // The relay could not read a longer name; say so now rather than fail the start later.
    if (const std::string why = TextProblem("the session name", o.session, kMaxSessionName); !why.empty()) {
        std::fprintf(stderr, "hoopwire: --session: %s (see --help)\n", why.c_str());
        return {std::nullopt, 2};
    }
    if (!o.relay.empty()) {
        const auto colon = o.relay.rfind(':');
        if (colon == std::string::npos || colon == 0 ||
            o.relay.find_first_not_of("0123456789", colon + 1) != std::string::npos ||
            colon + 1 == o.relay.size()) {
            std::fprintf(stderr, "hoopwire: --relay: %s is not HOST:PORT (see --help)\n", o.relay.c_str());
            return {std::nullopt, 2};
        }
    }
    return {o, 0};
}

}  // namespace hw::app
