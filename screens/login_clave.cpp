#include "screens/login_clave.h"

#include <filesystem>
#include <system_error>

#include "engine/core/log.h"
#include "engine/io/file_access.h"
#include "engine/io/paths.h"
#include "engine/platform/os.h"

namespace tolvane {

std::string LoginClave::leer() {
    std::string clave = engine::OS::get_environment(VARIABLE);
    if (!clave.empty()) return clave;
    if (!engine::FileAccess::exists(ARCHIVO)) return "";
    // FileAccess writes secrets owner-only but cannot tell how a file someone else wrote is
    // shared, so its mode is asked of the file system here, the one place that needs it.
    std::error_code error;
    const auto permisos =
        std::filesystem::status(engine::Paths::globalize(ARCHIVO), error).permissions();
    using std::filesystem::perms;
    if (error || (permisos & (perms::group_all | perms::others_all)) != perms::none) {
        engine::log_warning(std::string("[Login] Otros usuarios pueden leer ") + ARCHIVO +
                            ": no se usa como clave de desarrollo (chmod 600 para usarlo).");
        return "";
    }
    clave = engine::FileAccess::read_text(ARCHIVO);
    return clave.substr(0, clave.find_first_of("\r\n"));
}

}  // namespace tolvane
