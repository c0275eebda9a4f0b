#pragma once
// LoginClave: where the development password of --user comes from. Never the command line:
// every user of the machine sees a process's arguments and shells keep them in their history.
// It is the environment variable VARIABLE, else the first line of the file ARCHIVO when only
// its owner may read it.

#include <string>

namespace tolvane {

struct LoginClave {
    static constexpr const char* VARIABLE = "TOLVANE_CLAVE_DESARROLLO";
    static constexpr const char* ARCHIVO = "user://clave_desarrollo";

    // "" when neither gives one, or when the file may be read by others (a warning that never
    // shows the password).
    static std::string leer();
};

}  // namespace tolvane
