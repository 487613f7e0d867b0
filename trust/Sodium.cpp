#include "trust/Sodium.h"

#include <sodium.h>

namespace zentrova {

bool SodiumReady() {
  // A function's static is initialised once, by the first caller, while any
  // other waits; sodium_init() gives 1 when it has run before.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace zentrova
