// Where the development password comes from: the environment first, else a file only its owner
// may read; a file others may read is refused without showing what it holds.

#include "screens/login_clave.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "engine/core/log.h"
#include "engine/io/file_access.h"
#include "engine/io/paths.h"
#include "tests/core/core_fixture.h"

namespace {

using tolvane::LoginClave;

using LoginClaveTest = CoreFixture;

// Runs LoginClave::leer() over a table of environment values and file modes, and checks the
// password it returns and whether it logs a warning. Each row rebuilds both sources first, so no
// row depends on the one before.
TEST_F(LoginClaveTest, EnvironmentThenAnOwnerOnlyFile) {
    struct Caso {
        const char* entorno;         // nullptr: unset
        std::optional<mode_t> modo;  // none: no file
        const char* clave;
        bool aviso;
    } casos[] = {
        {"de-entorno", 0600, "de-entorno", false},
        {nullptr, 0600, "del-archivo", false},
        {nullptr, 0400, "del-archivo", false},
        {nullptr, 0640, "", true},
        {nullptr, 0604, "", true},
        {nullptr, std::nullopt, "", false},
        {"", std::nullopt, "", false},
    };
    for (const Caso& c : casos) {
        // The mode is printed in decimal, so 0600 appears as 384.
        SCOPED_TRACE(std::string(c.entorno ? c.entorno : "(unset)") + " " +
                     (c.modo ? std::to_string(*c.modo) : "(no file)"));
        if (c.entorno)
            ::setenv(LoginClave::VARIABLE, c.entorno, 1);
        else
            ::unsetenv(LoginClave::VARIABLE);
        // The row before may have left a file with another mode, even a read-only one.
        engine::FileAccess::remove(LoginClave::ARCHIVO);
        if (c.modo) {
            // The second line shows that only the first is taken as the password.
            ASSERT_TRUE(
                engine::FileAccess::write_text(LoginClave::ARCHIVO, "del-archivo\nresto\n"));
            ASSERT_EQ(::chmod(engine::Paths::globalize(LoginClave::ARCHIVO).c_str(), *c.modo), 0);
        }
        // Capturing starts after the set-up, so the log holds only what leer() writes.
        engine::LogCapture log;
        EXPECT_EQ(LoginClave::leer(), c.clave);
        EXPECT_EQ(log.contains("clave_desarrollo"), c.aviso);
        EXPECT_FALSE(log.contains("del-archivo")) << "the password is never logged";
    }
    ::unsetenv(LoginClave::VARIABLE);
}

}  // namespace
