#pragma once
// A small sample restaurant of our own for trying the program out: a menu of twenty dishes,
// ten tables, a few employees and customers, and a header. It goes only into a store without
// records, so it can never mix into a restaurant's real data; accounts are not touched.

#include "restaurantheader.h"
#include "store.h"

#include <QString>

namespace kovrano {

enum class SampleDataResult { Filled, Refused, Failed };

// The header of the sample restaurant, with a GSTIN.
RestaurantHeader sampleRestaurantHeader();

// Fills the store. Refused (with the reason) when Emp, Cust, Food or Billl hold rows. Table
// numbers and a header the store already has are kept. header is stored only when the store has
// none.
SampleDataResult fillSampleData(Store &store, const RestaurantHeader &header, QString *message);

} // namespace kovrano
