#pragma once

// libsodium, started once for the whole program.

namespace zentrova {

// Starts libsodium the first time it is called, from whichever thread, and
// says whether it runs; later calls give the same answer at once.
bool SodiumReady();

}  // namespace zentrova
