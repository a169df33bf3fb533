#pragma once
// The food items as an order takes them: by their number, with their price and the kitchen
// station that prepares them (kitchen unless the item is given another).

#include "data/store.h"

#include <QHash>
#include <QString>
#include <optional>

namespace kovrano {

inline const QString DefaultStation = QStringLiteral("kitchen");

struct FoodItem
{
    qint64 id = 0;
    QString name;
    QString price; // as the food list shows it
    QString station = DefaultStation;
};

// The item with that number (the first one, should two share it); std::nullopt with *error
// empty when there is none.
std::optional<FoodItem> readFoodItem(Store &store, qint64 id, QString *error);

// Every item's station that is not the kitchen.
bool readFoodStations(Store &store, QHash<qint64, QString> *stations, QString *error);

// Gives an item its station; the kitchen takes the item back when station is empty or
// "kitchen".
bool writeFoodStation(Store &store, qint64 id, const QString &station, QString *error);

} // namespace kovrano
