#pragma once
// The store's shared settings: rows of a name and a value in the login database's Settings
// table, read alike by every terminal of the store.

#include "store.h"

#include <QList>
#include <QString>
#include <utility>

class QSqlQuery;

namespace kovrano {

// Settings by name and value, in the order they are written.
using SettingValues = QList<std::pair<QString, QString>>;

// Stores each setting with query, on a connection to the login database inside a transaction
// the caller holds: replacing a stored value or, with onlyMissing, only where none is stored
// yet. False when a statement fails; the query's error says why.
bool putSettings(Store &store, QSqlQuery &query, const SettingValues &values, bool onlyMissing);

} // namespace kovrano
