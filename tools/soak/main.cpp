// hoopwire-soak: rooms of autopilot clients on a real relay through a bad network, for as long as
// asked, then what went wrong. Exit 0 when every room agreed and nobody crashed or was sent away.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <unistd.h>

#include "Soak.h"

// Turns the command line into a SoakOptions, hands it to RunSoak and makes the report into an exit
// status. Options are parsed first, then converted to the units the soak uses, then checked, and
// only then are the empty folders filled in and the run started. Status 2 means the arguments were
// refused before anything ran; 1 means the soak ran and was not clean, or threw.
int main(int argc, char** argv) {
    hw::soak::SoakOptions o;
    // In the units a user types, minutes and percent; these initial values are also the defaults
    // that --help prints.
    double minutes = 0.5, loss = 0, dup = 0, reorder = 0;
    CLI::App cli{"hoopwire-soak: rooms of autopilot clients on a real relay through a UDP impairment proxy.",
                 "hoopwire-soak"};
    cli.add_option("--rooms", o.rooms, "rooms played at once")->check(CLI::Range(1, 500))->capture_default_str();
    cli.add_option("--clients", o.clientsPerRoom, "clients in each room, alternating Red and Blue")
        ->check(CLI::Range(1, 6))
        ->capture_default_str();
    cli.add_option("--minutes", minutes, "how long the soak plays")->check(CLI::Range(0.05, 1440.0))->capture_default_str();
    cli.add_option("--latency", o.impairment.delayMs, "milliseconds added each way")->capture_default_str();
    cli.add_option("--jitter", o.impairment.jitterMs, "+- milliseconds around the latency")->capture_default_str();
    cli.add_option("--loss", loss, "percent of packets lost each way")->check(CLI::Range(0.0, 99.0))->capture_default_str();
    cli.add_option("--dup", dup, "percent of packets sent twice")->check(CLI::Range(0.0, 100.0))->capture_default_str();
    cli.add_option("--reorder", reorder, "percent of packets held back behind later ones")
        ->check(CLI::Range(0.0, 100.0))
        ->capture_default_str();
    cli.add_option("--outage-every", o.impairment.outageEvery, "mean seconds between outages of a client's path (0: none)")
        ->capture_default_str();
    cli.add_option("--outage-seconds", o.impairment.outageSeconds, "length of each outage")->capture_default_str();
    cli.add_option("--seed", o.seed, "seed of the impairment and of every client")->capture_default_str();
    cli.add_option("--level", o.level, "the autopilot's level")
        ->check(CLI::IsMember({"easy", "medium", "hard"}))
        ->capture_default_str();
    cli.add_option("--bin", o.binDir, "folder of hoopwire and hoopwire-relay (default: this program's)");
    cli.add_option("--out", o.outDir, "folder for every process's logs")->capture_default_str();
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 throws for --help too, and exit() prints the text and gives 0 for it; every real
        // parse error becomes 2, keeping 1 for the soak itself.
        return cli.exit(e) == 0 ? 0 : 2;
    }
    // 0.5 minutes becomes 30 seconds, and a loss of 5 percent becomes 0.05.
    o.seconds = minutes * 60;
    o.impairment.loss = loss / 100;
    o.impairment.duplicate = dup / 100;
    o.impairment.reorder = reorder / 100;
    // Must follow the conversions, so that it sees fractions; an empty answer means the settings
    // are accepted.
    if (const std::string why = hw::soak::CheckImpairment(o.impairment); !why.empty()) {
        std::fprintf(stderr, "hoopwire-soak: %s (see --help)\n", why.c_str());
        return 2;
    }
    // The link is resolved to the real executable, so starting the program through a symlink still
    // looks beside the actual file.
    if (o.binDir.empty()) o.binDir = std::filesystem::canonical("/proc/self/exe").parent_path().string();
    // The process id gives soaks running at the same time separate folders.
    if (o.outDir.empty()) o.outDir = std::filesystem::temp_directory_path() / ("hoopwire-soak-" + std::to_string(getpid()));
    std::cerr << "hoopwire-soak: logs in " << o.outDir << "\n";
    try {
        const hw::soak::SoakReport r = hw::soak::RunSoak(o, std::cout);
        hw::soak::PrintReport(r, std::cout);
        // A run in which no match was judged is not clean either, so it exits 1 even with no
        // problems listed.
        return r.clean() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hoopwire-soak: %s\n", e.what());
        return 1;
    }
}
