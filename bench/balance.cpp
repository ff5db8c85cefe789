// The balance tool: plays seeded headless bot matches to the end on every core (one match per
// thread, each in its own world) and prints, per pairing of difficulties (Blue's, with the
// autopilot on Blue at Blue's level, against Red's): wins per side, the score distribution, the
// match length in simulated minutes, goals by 2 and 3, dunks, steals, blocks and stalled matches.
//   bench_balance [--matches N] [--jobs J] [--cap MINUTES] [PAIRING ...]   e.g. hard:easy medium:medium
//   bench_balance --trace SEED PAIRING   the event lines of one match, and the ball once a second
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "BenchArgs.h"
#include "BotMatch.h"

namespace {

using namespace hw;
using namespace hw::bench;

// The position in this table is the difficulty number handed to BotMatch, so reordering the names
// would change what is played, not just the labels.
const char* const kLevels[] = {"easy", "medium", "hard"};

// Matches the whole lower-case word; on failure `out` keeps its value.
bool ParseLevel(const std::string& text, int& out) {
    for (int i = 0; i < 3; ++i)
        if (text == kLevels[i]) return out = i, true;
    return false;
}

struct Pairing {
    int blue, red;
};

// Needs at least one match, since the averages divide by the count; main's lower bound of 1 for
// --matches ensures it.
void Report(const Pairing& p, const std::vector<MatchFigures>& all) {
    const double n = static_cast<double>(all.size());
    int blueWins = 0, redWins = 0, unfinished = 0, stalled = 0;
    double sum = 0, sumSq = 0;
    long twos = 0, threes = 0, dunks = 0, steals = 0, blocks = 0;
    std::map<std::string, int> scores;
    for (const MatchFigures& f : all) {
        // Unfinished matches count for neither side but stay in n, so the two percentages can add
        // up to less than 100: 90 and 100 wins with 10 unfinished of 200 print as 45 % and 50 %.
        if (!f.ended) ++unfinished;
        else if (f.scoreBlue > f.scoreRed) ++blueWins;
        else ++redWins;
        stalled += f.stalled;
        sum += f.minutes, sumSq += f.minutes * f.minutes;
        twos += f.twos, threes += f.threes, dunks += f.dunks, steals += f.steals, blocks += f.blocks;
        ++scores[std::to_string(f.scoreBlue) + ":" + std::to_string(f.scoreRed)];
    }
    // Standard deviation from the running sums: lengths 10 and 14 give mean 12 and 296 / 2 - 144 =
    // 4, so 2 minutes. For nearly equal lengths rounding can push the difference just below zero,
    // and max keeps sqrt from returning NaN.
    const double mean = sum / n, spread = std::sqrt(std::max(0.0, sumSq / n - mean * mean));
    std::printf("Blue %s v Red %s: %zu matches\n", kLevels[p.blue], kLevels[p.red], all.size());
    std::printf("  wins: Blue %d (%.1f %%), Red %d (%.1f %%), unfinished %d\n", blueWins, 100.0 * blueWins / n,
                redWins, 100.0 * redWins / n, unfinished);
    std::printf("  length: mean %.2f min, spread (sd) %.2f min\n", mean, spread);
    std::printf("  per match: goals of 2 %.2f, of 3 %.2f, dunks %.2f, steals %.2f, blocks %.2f\n", twos / n,
                threes / n, dunks / n, steals / n, blocks / n);
    std::printf("  stalled (3 min without a goal): %d", stalled);
    for (const MatchFigures& f : all)
        if (f.stalled) std::printf(" [seed %llu from %.0f s]", static_cast<unsigned long long>(f.seed), f.stallFrom);
    std::printf("\n");
    // The map is ordered by score text, so the pairs are turned round to sort by count. The
    // reverse sort puts the most frequent first and breaks ties by descending text, "9:7" before
    // "21:15".
    std::vector<std::pair<int, std::string>> byCount;
    for (const auto& [score, count] : scores) byCount.push_back({count, score});
    std::sort(byCount.rbegin(), byCount.rend());
    std::printf("  scores (Blue:Red x matches):");
    for (std::size_t i = 0; i < byCount.size() && i < 12; ++i)
        std::printf(" %s x%d", byCount[i].second.c_str(), byCount[i].first);
    std::printf("%s\n", byCount.size() > 12 ? " ..." : "");
    // Shows each pairing's report as soon as it is done, even when the output goes to a pipe or
    // file.
    std::fflush(stdout);
}

int Usage(const char* why) {
    std::fprintf(stderr, "bench_balance: %s\nusage: bench_balance [--matches N] [--jobs J] [--cap MINUTES] [BLUE:RED ...]\n       bench_balance --trace SEED BLUE:RED\n",
                 why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // -1 means no trace was asked for, because 0 is a valid seed.
    long long trace = -1;
    // hardware_concurrency may return 0 when the number is unknown; one thread is then the least.
    int matches = 200, jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency())), cap = 40;
    std::vector<Pairing> pairings;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A flag given last without its value matches no flag branch and ends up as an unknown
        // argument.
        const bool hasValue = i + 1 < argc;
        if (a == "--matches" && hasValue) {
            if (!ParseInt(argv[++i], 1, 100000, matches)) return Usage("--matches takes 1 to 100000");
        } else if (a == "--jobs" && hasValue) {
            if (!ParseInt(argv[++i], 1, 1024, jobs)) return Usage("--jobs takes 1 to 1024");
        } else if (a == "--cap" && hasValue) {
            if (!ParseInt(argv[++i], 1, 600, cap)) return Usage("--cap takes 1 to 600 minutes");
        } else if (a == "--trace" && hasValue) {
            int seed = 0;
            if (!ParseInt(argv[++i], 0, 2147483647, seed)) return Usage("--trace takes a seed, 0 or more");
            trace = seed;
        } else if (const auto colon = a.find(':'); colon != std::string::npos) {
            Pairing p{};
            // Splits at the first colon: "hard:easy" gives blue 2 and red 0. A second colon stays
            // in Red's part and fails there.
            if (!ParseLevel(a.substr(0, colon), p.blue) || !ParseLevel(a.substr(colon + 1), p.red))
                return Usage(("not a pairing of easy, medium, hard: " + a).c_str());
            pairings.push_back(p);
        } else {
            return Usage(("unknown argument " + a).c_str());
        }
    }
    if (pairings.empty()) pairings = {{2, 0}, {0, 2}, {1, 0}, {0, 1}, {1, 1}};
    if (trace >= 0) {  // one match's event lines, to look into one
        // A trace plays only the first pairing, which is hard against easy when none was given.
        BotMatch match(pairings.front().blue, pairings.front().red, static_cast<std::uint64_t>(trace));
        // Beside the match's own lines, the ball once a second: where it is, how fast, who holds it.
        std::vector<std::pair<double, std::string>> lines;
        while (!match.Ended() && match.Now() < cap * 60.0) {
            match.Step(60);
            lines.push_back({match.Now(), match.BallLine()});
        }
        for (const std::string& line : Services::Of(*match.world).events().lines()) {
            const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
            // A line that doesn't parse is still printed, sorted to time 0.
            lines.push_back({j.is_discarded() ? 0.0 : j.value("t", 0.0), line});
        }
        // Stable, so events with equal times keep their written order, and a ball line precedes
        // events of the same time because it was added first.
        std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [t, line] : lines) std::printf("%s\n", line.c_str());
        return 0;
    }
    std::printf("%d matches per pairing on %d threads, capped at %d simulated minutes\n", matches, jobs, cap);
    for (const Pairing& p : pairings) {
        std::vector<MatchFigures> all(static_cast<std::size_t>(matches));
        std::atomic<int> next{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < jobs; ++t)
            threads.emplace_back([&] {
                // The shared counter hands each match index to exactly one thread. Threads beyond
                // the number of matches find none left and end at once.
                for (int m = next++; m < matches; m = next++) {
                    // The seed follows from the match index, not from the thread, so each pairing
                    // meets the same seeds and --trace 1007 picks the seed of match 7.
                    const std::uint64_t seed = 1000 + static_cast<std::uint64_t>(m);
                    BotMatch match(p.blue, p.red, seed);
                    // The vector has its full size before the threads start and each index has one
                    // writer, so no lock is needed; Report reads it only after the joins.
                    all[static_cast<std::size_t>(m)] = match.Play(cap);
                    // Play leaves the seed at 0, so it is filled in here for the stall list in
                    // Report.
                    all[static_cast<std::size_t>(m)].seed = seed;
                }
            });
        for (std::thread& t : threads) t.join();
        Report(p, all);
    }
    return 0;
}
