#pragma once
// A stored bill printed again: read back by its number and made out as its duplicate, with the
// items, taxes and scheme it was settled with, or, for a bill settled before those were kept,
// its number, date and net total alone.

#include "billdocument.h"

#include <optional>

namespace kovrano {

class MachineSettings;
class Store;
struct BillRecord;

// A stored bill as its duplicate, under the given header.
BillDocument duplicateOf(const BillRecord &stored, const RestaurantHeader &header);

// The stored bill with that number as its duplicate under the store's header. Nothing, with
// error empty, when there is no such bill; nothing, with the reason in error, when the store
// could not be read, or when the bill's row was numbered but never settled (then *notSettled is
// set, when given).
std::optional<BillDocument> storedDuplicate(Store &store, const MachineSettings &settings,
                                            qint64 number, QString *error,
                                            bool *notSettled = nullptr);

} // namespace kovrano
