// Reading a key's total, with the delays since its last change settled.
#include "stats/usage_tables.h"

#include "score/wrapping.h"

namespace scorevue {

std::int32_t UsageTables::totalTicks(unsigned key) const {
  return asSigned32(settled_[key] + sounding_[key] * (clock_ - settledAt_[key]));
}

}  // namespace scorevue
