// The driver versions by name.
#include "opl/driver_version.h"

namespace scorevue::opl {

std::optional<DriverVersion> parseDriverVersion(std::string_view name) {
  for (const DriverVersionName& entry : kDriverVersionNames)
    if (entry.name == name) return entry.version;
  return std::nullopt;
}

// A version's own entry is the first that names it.
std::string_view driverVersionName(DriverVersion version) {
  for (const DriverVersionName& entry : kDriverVersionNames)
    if (entry.version == version) return entry.name;
  return {};
}

std::string_view driverVersionGames(DriverVersion version) {
  for (const DriverVersionName& entry : kDriverVersionNames)
    if (entry.version == version) return entry.games;
  return {};
}

}  // namespace scorevue::opl
