/*
 * Checks the engine's operating system layer against the real system: arguments, feature flags,
 * locale, executable path, child processes and opening web addresses. The process tests start real
 * programs and wait for them before looking at files they leave in a temporary directory.
 * Arguments, features and environment variables belong to the whole process, so tests that change
 * them put them back, the variables through a guard object.
 */
#include "engine/platform/os.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "engine/core/log.h"
#include "tests/support/test_env.h"

using namespace engine;

namespace {

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
public:
    // A null value removes the variable, which is not the same as setting it to an empty string.
    void set(const char* name, const char* value) {
        // Only the first call for a name saves the old value. The locale test sets LANG once per
        // case, and a later save would keep the previous case's value instead of the original.
        if (!_saved.count(name)) {
            const char* old = std::getenv(name);
            _saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Being a destructor, this also runs when a failed ASSERT leaves the test early.
    ~EnvGuard() {
        for (const auto& [name, value] : _saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> _saved;
};

// Gives an empty string when the file cannot be opened.
std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(OS, SplitsEngineArgsFromUserArgs) {
    struct Case {
        std::vector<std::string> args, engine, user;
    };
    // Only the first -- separates, and it lands in neither list; a second one is passed on to the
    // user arguments. The match is on the whole argument, so --- and --=x are ordinary engine
    // arguments.
    const Case cases[] = {
        {{"--headless", "--", "--servidor=x", "--", "--tactil"},
         {"--headless"},
         {"--servidor=x", "--", "--tactil"}},
        {{"--headless", "--fixed-fps=60"}, {"--headless", "--fixed-fps=60"}, {}},
        {{"--", "--tactil"}, {}, {"--tactil"}},
        {{"--headless", "--"}, {"--headless"}, {}},
        {{"---", "--=x"}, {"---", "--=x"}, {}},
    };
    for (const auto& c : cases) {
        OS::set_args_for_test(c.args);
        EXPECT_EQ(OS::cmdline_args(), c.engine);
        EXPECT_EQ(OS::user_args(), c.user);
    }

    const char* argv[] = {"/usr/bin/tolvane", "--headless", "--", "--auto", nullptr};
    // The count of 4 leaves out the closing null. args() drops the program name but keeps the
    // separator.
    OS::init(4, const_cast<char**>(argv));
    EXPECT_EQ(OS::args(), (std::vector<std::string>{"--headless", "--", "--auto"}));
    EXPECT_EQ(OS::user_args(), (std::vector<std::string>{"--auto"}));
    OS::set_args_for_test({});
}

TEST(OS, FeaturesCanBeSwitchedForATest) {
    // The built-in answer depends on the build, so the test switches to its opposite and expects
    // the same answer back after the reset.
    const bool compiled = OS::has_feature("mobile");
    OS::set_feature("mobile", !compiled);
    OS::set_feature("produccion", true);
    EXPECT_EQ(OS::has_feature("mobile"), !compiled);
    EXPECT_TRUE(OS::has_feature("produccion"));
    EXPECT_FALSE(OS::has_feature("toaster"));
    OS::reset_features();
    EXPECT_EQ(OS::has_feature("mobile"), compiled);
}

TEST(OS, ReadsTheLocaleFromTheEnvironment) {
    struct Case {
        const char *lc_all, *lc_messages, *lang;
        const char *locale, *language;
    };
    // LC_ALL comes before LC_MESSAGES, and that before LANG. Anything from a dot or @ on is cut
    // and the case of the country is mended, so pt_br.utf8 gives pt_BR. A chosen value that is no
    // language code, such as C, POSIX or a path, gives en.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "en", "en"},
        {nullptr, nullptr, "es_ES.UTF-8", "es_ES", "es"},
        {nullptr, "fr_FR@euro", "es_ES.UTF-8", "fr_FR", "fr"},
        {"pt_br.utf8", "fr_FR", "es_ES", "pt_BR", "pt"},
        {"", "", "es", "es", "es"},  // set but empty counts as unset
        {nullptr, nullptr, "C.UTF-8", "en", "en"},
        {nullptr, nullptr, "POSIX", "en", "en"},
        {nullptr, nullptr, "../../etc", "en", "en"},
        {nullptr, nullptr, "es_", "en", "en"},
    };
    EnvGuard env;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        env.set("LC_ALL", c.lc_all);
        env.set("LC_MESSAGES", c.lc_messages);
        env.set("LANG", c.lang);
        EXPECT_EQ(OS::locale(), c.locale);
        EXPECT_EQ(OS::locale_language(), c.language);
    }
}

TEST(OS, KnowsWhereItRunsFrom) {
    const auto exe = OS::executable_path();
    // This is the file name of the test program itself, so renaming that program means changing it
    // here.
    EXPECT_EQ(exe.filename(), "test_engine_platform");
    EXPECT_EQ(OS::executable_dir(), exe.parent_path());
}

TEST(OS, StartsProgramsWithArgumentsAsTheyAre) {
    test_support::TempDir dir;
    // A shell would split this name, expand the variable and run the command.
    const std::string name = "a b;touch x $(HOME)*";
    const int pid = OS::create_process("touch", {(dir.path() / name).string()});
    ASSERT_GT(pid, 0);
    // The child runs alongside the test, so the file can only be looked for once it has ended.
    EXPECT_EQ(OS::wait_process(pid), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / name));
    // A split at the first space would have left a file called "a" in this directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // The child's own exit status comes through: /bin/false ends with 1.
    EXPECT_EQ(OS::wait_process(OS::create_process("/bin/false", {})), 1);

    LogCapture log;
    // A program that cannot be started is reported by create_process itself as -1, not later
    // through the child's exit status.
    EXPECT_EQ(OS::create_process((dir.path() / "missing").string(), {}), -1);
    EXPECT_EQ(OS::create_process("", {}), -1);
    EXPECT_EQ(log.warnings().size(), 2u);
}

TEST(OS, OpensOnlyWebAddresses) {
    test_support::TempDir dir;
    const auto seen = dir.path() / "seen";
    // A stand-in for the desktop's opener that writes down what it was given.
    const auto opener = dir.path() / "xdg-open";
    {
        std::ofstream s(opener);
        // Writes the number of arguments and the first one, so an address split into several would
        // show up as a count other than 1.
        s << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << seen.string() << "'\n";
    }
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    EnvGuard env;
    // Put in front of the old PATH, so that this opener is found before an installed one.
    env.set("PATH", (dir.str() + ":" + OS::get_environment("PATH")).c_str());

    LogCapture log;
    for (const char* bad : {"", "ftp://example.org", "file:///etc/passwd", "javascript:alert(1)",
                            "http://a b", "https://x\n--help", "-https://x", "http:/x"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(OS::shell_open(bad));
    }
    EXPECT_EQ(log.warnings().size(), 8u);
    EXPECT_FALSE(std::filesystem::exists(seen));

    // The scheme may be in capitals, and the address must arrive unchanged, with the characters
    // that a shell would act on.
    const std::string url = "HTTPS://example.org/a?b=1&c=$(id);d";
    ASSERT_TRUE(OS::shell_open(url));
    int status = 0;
    // shell_open gives back no process id, so this waits for any child. Without it the file could
    // be read before the script has written it.
    ASSERT_GT(::wait(&status), 0);
    EXPECT_EQ(read_all(seen), "1|" + url);
}

}  // namespace
