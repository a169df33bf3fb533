#pragma once
// Every program that has the store open holds it, shared, for as long as it has it; a restore
// takes it alone and is refused while any other program holds it, saying how many do. Starting
// a store and restoring one pass through the store's gate one at a time, so that a start never
// sees a restore half done and two starts never finish a first start or a cut-off restore twice.
//
// In a data folder, the hold is a shared lock (flock) on the lock file ".kovrano-lock" and the
// gate an exclusive lock on the folder itself: the system lets both go when the program ends,
// however it ends. On a server, both are session advisory locks of the database: a start takes
// the gate shared, a restore exclusive for its transaction, so no program starts in the middle
// of it.

#include <QString>

#include <memory>

class QSqlDatabase;
class QSqlError;

namespace kovrano {

class Store;

class StoreHold
{
public:
    virtual ~StoreHold() = default;

    static std::unique_ptr<StoreHold> forFolder(const QString &folder);
    static std::unique_ptr<StoreHold> forServer(const Store &store);

    // The gate for a start; waits while a restore or another start is under way, and fails
    // with a message when that lasts too long.
    virtual bool enter(QString *error) = 0;
    virtual void leave() = 0;
    // Holds the store shared until the object goes. Holding it again is nothing more.
    virtual bool hold(QString *error) = 0;

    // For a restore of a data folder: through the gate, the store taken alone. False when
    // other programs hold it, with how many (0 when the count cannot be told), or on a failure
    // (error set). Every program's hold in this process is its own and counts for nothing.
    virtual bool takeAlone(int *others, QString *error);
    // After takeAlone: the store shared again and the gate left.
    virtual void shareAgain() {}

    // For a restore on a server, as the first step of its transaction on db: the gate taken
    // for the transaction, then the other programs counted that hold the store.
    static bool countOthersOnServer(QSqlDatabase &db, int *others, QSqlError *error);

    // The lock file's name in a data folder.
    static QString lockFileName();
    // How long a start waits at the gate.
    static constexpr int kGateWaitMs = 30000;
};

// "1 other program has" / "3 other programs have", for the refusals of a restore.
QString otherProgramsText(int others);

} // namespace kovrano
