/*
 * Builds the duplicate of a stored bill. storedDuplicate reads the record by number and refuses
 * one that was never settled. It then takes the header from this machine's settings, or from the
 * store where the store keeps one, and hands record and header to duplicateOf.
 */
#include "billreprint.h"

#include "billheader.h"

#include "data/billrecords.h"

namespace kovrano {

BillDocument duplicateOf(const BillRecord &stored, const RestaurantHeader &header)
{
    BillDocument bill;
    bill.header = header;
    bill.marking = BillMarking::Duplicate;
    bill.billNumber = stored.number;
    bill.date = stored.date;
    bill.itemsRecorded = stored.hasDetails;
    // Without recorded details, only the number, the date and the stored amount (as the net total)
    // are filled in.
    if (!stored.hasDetails) {
        bill.net = stored.amount;
        return bill;
    }
    bill.table = stored.tableNo;
    for (const BillLineRecord &line : stored.lines)
        bill.lines.append(
            {QString::number(line.lineNo), line.item, line.price, line.quantity, line.amount});
    bill.gross = stored.gross;
    // A taxable value is set only for a discount taken before tax. Any other mode leaves it empty,
    // so no taxable line prints.
    if (stored.discountMode == QLatin1String("before-tax"))
        bill.taxable = taxableValue(stored.gross, stored.discount);
    bill.cgst = stored.cgst;
    bill.sgst = stored.sgst;
    bill.discount = stored.discount;
    bill.net = stored.net;
    // Any scheme text other than "composition" prints as regular.
    bill.scheme = stored.scheme == QLatin1String("composition") ? BillScheme::Composition
                                                                : BillScheme::Regular;
    return bill;
}

std::optional<BillDocument> storedDuplicate(Store &store, const MachineSettings &settings,
                                            qint64 number, QString *error, bool *notSettled)
{
    // The flag is cleared first, so a caller does not see true left over from an earlier call.
    if (notSettled)
        *notSettled = false;
    const std::optional<BillRecord> bill = readBill(store, number, error);
    if (!bill)
        return std::nullopt;
    if (!bill->settled()) {
        if (notSettled)
            *notSettled = true;
        *error = QStringLiteral("Bill %1 is %2: it was numbered, then left before it was "
                                "settled, so there is no bill to print.")
                     .arg(bill->number, NotSettledText);
        return std::nullopt;
    }
    // The header as it stands now (the store keeps no copy of the one a bill was printed under),
    // read without storing this machine's in a store that has none: a reprint changes nothing.
    RestaurantHeader header = machineHeader(settings, defaultRestaurantHeader());
    bool kept = false;
    QString headerError;
    // If the store's header cannot be checked or read, the machine's header is kept and the reason
    // is dropped.
    if (hasRestaurantHeader(store, &kept, &headerError) && kept) {
        const RestaurantHeader machine = header;
        if (!readRestaurantHeader(store, machine, &header, &headerError))
            header = machine;
    }
    return duplicateOf(*bill, header);
}

} // namespace kovrano
