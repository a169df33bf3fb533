#include "billheader.h"

#include "machinesettings.h"

namespace kovrano {

RestaurantHeader machineHeader(const MachineSettings &settings, const RestaurantHeader &fallback)
{
    // A key that was never set keeps the fallback; one set on purpose is taken as it is.
    RestaurantHeader header = fallback;
    const std::pair<const char *, QString RestaurantHeader::*> keys[] = {
        {"bill/address1", &RestaurantHeader::address},
        {"bill/address2", &RestaurantHeader::city},
        {"bill/mobile", &RestaurantHeader::mobile},
        {"bill/landline", &RestaurantHeader::landline}};
    for (const auto &[key, member] : keys)
        if (const std::optional<QString> value = settings.text(QString::fromLatin1(key)))
            header.*member = *value;
    return header;
}

RestaurantHeader billHeader(Store &store, const MachineSettings &settings, QString *error)
{
    const RestaurantHeader machine = machineHeader(settings, defaultRestaurantHeader());
    RestaurantHeader stored;
    if (!readRestaurantHeader(store, machine, &stored, error))
        return machine;
    return stored;
}

} // namespace kovrano
