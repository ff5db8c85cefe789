#include "app/CommandLine.h"

#include <CLI/CLI.hpp>
#include <cstdio>

#include "hoopwire/Version.h"

namespace hw::app {

ParseResult ParseCommandLine(int argc, char** argv) {
    Options o;
    CLI::App cli{"Hoopwire: arcade basketball, alone against bots or online.", "hoopwire"};
    cli.set_version_flag("--version", std::string("hoopwire ") + kVersion);
    cli.add_flag("--headless", o.headless, "run a session without a window; exits when it ends");
    cli.add_option("--mode", o.mode, "session kind")
        ->check(CLI::IsMember({"single", "public", "code", "private"}));
    cli.add_option("--session", o.session, "session name or code");
    cli.add_option("--region", o.region, "relay region")
        ->check(CLI::IsMember({"asia", "us", "eu", "sa", "best"}));
    cli.add_option("--relay", o.relay, "HOST:PORT of a relay, overriding the region's address");
    cli.add_option("--seconds", o.seconds, "stop after this many simulated seconds")
        ->check(CLI::Range(0.0, 1e7));
    cli.add_flag("--realtime", o.realtime, "pace the simulation to the wall clock");
    cli.add_option("--seed", o.seed, "seed of every random draw");
    cli.add_option("--profile", o.profile, "persistent store file, or :memory:");
    cli.add_option("--events", o.events, "JSON-lines event log: a file, or - for standard output");
    cli.add_option("--frames", o.frames, "(window) render this many frames, then exit")
        ->check(CLI::PositiveNumber);
    cli.add_option("--screenshot", o.screenshot, "(window) write a PNG after the frames");

    cli.add_option("--input", o.input, "scripted input for the local character");
    cli.add_option("--team", o.team, "the side chosen at the team selection (online)")
        ->check(CLI::IsMember({"blue", "red", "none"}));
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
