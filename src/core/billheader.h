#pragma once
// The header at the head of the bill screen and of every printed bill: the store's, shared by
// every terminal, with this machine's own settings as the values a store without one takes.

#include "data/restaurantheader.h"

namespace kovrano {

class MachineSettings;
class Store;

// The header this machine kept in its own settings before the store kept it: keys
// "bill/address1", "bill/address2", "bill/mobile" and "bill/landline"; a key that is not set
// keeps the fallback's value.
RestaurantHeader machineHeader(const MachineSettings &settings, const RestaurantHeader &fallback);

// The store's header. A store that has none yet takes this machine's, so that it is kept once
// and shared from then on. When the store cannot answer, this machine's header, with the reason
// in error.
RestaurantHeader billHeader(Store &store, const MachineSettings &settings, QString *error);

} // namespace kovrano
