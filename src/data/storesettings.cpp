#include "storesettings.h"

#include <QSqlQuery>

namespace kovrano {

bool putSettings(Store &store, QSqlQuery &query, const SettingValues &values, bool onlyMissing)
{
    for (const auto &[name, value] : values) {
        // One statement each, so that two terminals storing a setting together cannot both add
        // it.
        if (!query.prepare(onlyMissing ? store.dialect().addSettingIfMissing()
                                       : store.dialect().setSetting()))
            return false;
        query.addBindValue(name);
        query.addBindValue(value);
        if (!query.exec())
            return false;
    }
    return true;
}

} // namespace kovrano
