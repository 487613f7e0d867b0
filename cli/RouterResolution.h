#pragma once

// A run's routers are their IPv4 addresses: each host is resolved once, before
// anything is sent, so that two spellings of one router are found to be one
// and every connection of a router goes where its name led at the start.

#include <vector>

#include "transfer/RouterAddress.h"

namespace zentrova {

// Fills each router's `address`: an IPv4 address as it stands, a name by a
// lookup over IPv4 (each distinct name once, the lookups running side by
// side as the name service allows). A name that does not resolve keeps an
// empty address; its router fails alone when it connects, with the cause.
// Needs a Qt application object.
void ResolveRouters(std::vector<RouterAddress>& routers);

}  // namespace zentrova
