// A build without libzip: no ZIP archive is written, each with the same reason.
#include "zip/zip_write.h"

namespace scorevue {

std::string writeNewZip(const std::vector<NewZipMember>&, std::vector<std::uint8_t>& out) {
  out.clear();
  return "PK3/ZIP archives cannot be written: this build has no libzip";
}

}  // namespace scorevue
