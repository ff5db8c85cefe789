// The Debian packages `cpack` makes from this build: what each holds, the relay's service and
// configuration, and the game's desktop entries.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/Program.h"

namespace hw::test {
namespace {

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// search in the caller.
std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Packages, CpackMakesTheGameAndTheRelayWithTheirProgramsEntriesAndService) {
    if (access("/usr/bin/cpack", X_OK) != 0 || access("/usr/bin/dpkg-deb", X_OK) != 0)
        GTEST_SKIP() << "cpack or dpkg-deb is not installed";
    // The programs sit in the build folder beside the CPackConfig.cmake that cpack is given.
    const std::string bin = std::filesystem::path(ProgramPath("hoopwire")).parent_path();
    const std::string out = OwnTempPath("packages");
    // Packages left by an earlier run would match the folder scans below, so the output folder
    // starts out absent.
    std::filesystem::remove_all(out);
    // Library dependencies are worked out for release packages; they take long on a debug build.
    const ProgramRun made = RunProgram("/usr/bin/cpack", {"--config", bin + "/CPackConfig.cmake", "-B", out, "-D",
                                                          "CPACK_DEBIAN_PACKAGE_SHLIBDEPS=OFF"},
                                       120.0);
    ASSERT_EQ(made.status, 0) << made.out << made.err;

    struct Package {
        // `file` is the start of the package's file name, and each entry of `holds` is a regular
        // expression for a path inside it.
        std::string file;
        std::vector<std::string> holds;
    };
    // The underscore ends the package name, so "hoopwire_" does not pick up the relay's file. The
    // optional group in the library paths accepts both ./usr/lib/hoopwire/ and a folder between,
    // as in ./usr/lib/x86_64-linux-gnu/hoopwire/.
    const Package packages[] = {
        {"hoopwire_", {"./usr/bin/hoopwire", "./usr/lib/(.*/)?hoopwire/libhoopwire_window.so",
                       "./usr/lib/(.*/)?hoopwire/libhoopwire_http.so", "./usr/share/hoopwire/demo-match.txt",
                       "./usr/share/applications/hoopwire.desktop", "./usr/share/applications/hoopwire-join.desktop",
                       "./usr/share/icons/hicolor/scalable/apps/hoopwire.svg"}},
        {"hoopwire-relay_", {"./usr/bin/hoopwire-relay", "./usr/lib/systemd/system/hoopwire-relay.service",
                             "./etc/default/hoopwire-relay", "./usr/share/man/man1/hoopwire-relay.1"}},
    };
    for (const Package& p : packages) {
        std::string deb;
        for (const auto& f : std::filesystem::directory_iterator(out))
            if (f.path().filename().string().starts_with(p.file) && f.path().extension() == ".deb") deb = f.path();
        ASSERT_FALSE(deb.empty()) << "no " << p.file << "*.deb in " << made.out;
        const ProgramRun listed = RunProgram("/usr/bin/dpkg-deb", {"-c", deb});
        ASSERT_EQ(listed.status, 0) << listed.err;
        // The space before and the newline after pin the whole path in the listing; without them
        // ./usr/bin/hoopwire would be found inside ./usr/bin/hoopwire-relay.
        for (const auto& path : p.holds)
            EXPECT_TRUE(std::regex_search(listed.out, std::regex(" " + path + "\n")))
                << deb << " lacks " << path << ":\n" << listed.out;
        // Checks both directions at once: the relay program must be in the relay package and must
        // be absent from the game's.
        EXPECT_EQ(listed.out.find("./usr/bin/hoopwire-relay") != std::string::npos, p.file == "hoopwire-relay_")
            << "the relay is its own package";
    }
    std::string relayDeb;
    for (const auto& f : std::filesystem::directory_iterator(out))
        if (f.path().filename().string().starts_with("hoopwire-relay_")) relayDeb = f.path();
    // The loop above has already asserted that this package exists. Comparing the whole output
    // also fails if a second configuration file gets listed.
    const ProgramRun conffiles = RunProgram("/usr/bin/dpkg-deb", {"-I", relayDeb, "conffiles"});
    EXPECT_EQ(conffiles.out, "/etc/default/hoopwire-relay\n") << "an operator's options survive an upgrade";
}

TEST(Packages, TheServiceRunsAsItsOwnUserHardenedAndTheDesktopEntryOpensInviteLinks) {
    const std::string dir = std::string(HOOPWIRE_SOURCE_DIR) + "/packaging/";
    const std::string unit = Read(dir + "hoopwire-relay.service");
    // The newline after CapabilityBoundingSet= demands an empty value, which leaves the service no
    // capabilities. The dash in EnvironmentFile=- lets systemd start the service when that file is
    // absent.
    for (const char* line : {"DynamicUser=yes", "User=hoopwire-relay", "NoNewPrivileges=yes", "ProtectSystem=strict",
                             "ProtectHome=yes", "PrivateTmp=yes", "CapabilityBoundingSet=\n",
                             "ExecStart=/usr/bin/hoopwire-relay $HOOPWIRE_RELAY_OPTIONS",
                             "EnvironmentFile=-/etc/default/hoopwire-relay"})
        EXPECT_NE(unit.find(line), std::string::npos) << line;
    const std::string join = Read(dir + "hoopwire-join.desktop");
    EXPECT_NE(join.find("MimeType=x-scheme-handler/hoopwire;"), std::string::npos);
    EXPECT_NE(join.find("Exec=hoopwire --join %u"), std::string::npos);

    // Every flag the relay takes is in its man page, and the default options parse.
    const ProgramRun help = RunProgram(ProgramPath("hoopwire-relay"), {"--help"});
    const std::string man = Read(dir + "hoopwire-relay.1");
    const std::regex flag("--[a-z][a-z-]+");
    for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), flag); it != std::sregex_iterator(); ++it) {
        std::string roff = it->str();
        // The man page writes each hyphen with a backslash before it, so the flag is rewritten to
        // match: --help becomes \-\-help. Stepping by 2 passes the inserted backslash and its
        // hyphen, otherwise the same hyphen would be found for good.
        for (std::size_t at = 0; (at = roff.find('-', at)) != std::string::npos; at += 2) roff.insert(at, "\\");
        EXPECT_NE(man.find(roff), std::string::npos) << it->str() << " is not in the man page";
    }
    const std::string defaults = Read(dir + "hoopwire-relay.default");
    std::smatch options;
    // The newline at the front keeps a commented-out setting from matching. The match points into
    // `defaults`, which therefore has to outlive it.
    ASSERT_TRUE(std::regex_search(defaults, options, std::regex("\nHOOPWIRE_RELAY_OPTIONS=\"([^\"]*)\"")));
    std::vector<std::string> args;
    std::istringstream words(options[1].str());
    // Split at whitespace, as systemd splits the unbraced $HOOPWIRE_RELAY_OPTIONS in the service's
    // command line.
    for (std::string w; words >> w;) args.push_back(w);
    // With --version the relay exits instead of serving, so status 0 shows that the options before
    // it were accepted.
    args.push_back("--version");
    EXPECT_EQ(RunProgram(ProgramPath("hoopwire-relay"), args).status, 0) << options[1].str();
}

}  // namespace
}  // namespace hw::test
