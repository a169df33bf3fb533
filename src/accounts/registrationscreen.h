#pragma once
// The registration screen (Form6): creates accounts, rows of Log with a name, a user name, a
// password and a password hint. It opens ready for a new account and never shows or changes a
// stored one. The password reaches the store only as its hash.

#include "core/screen.h"

#include <QStringList>

class QLineEdit;

namespace kovrano {

class RegistrationScreen : public Screen
{
    Q_OBJECT
public:
    explicit RegistrationScreen(ScreenContext &context, QWidget *parent = nullptr);
    bool load() override;
    bool prepareClose() override;

private:
    void addDetails();
    bool anythingTyped() const;
    // The name, user name and hint as typed (the password box is left out), and putting them
    // back after beginning a row has blanked the bound boxes.
    QStringList typedDetails() const;
    void putBackDetails(const QStringList &typed);
    // Makes sure a new row is being added, keeping what is typed in the boxes.
    bool ensureAdding();
    // Run just before the record source may save the row: puts the hash of the typed password
    // into the hidden Password box, or leaves it empty when nothing at all was typed, so that
    // an untouched row is still dropped.
    bool prepareSave();

    QLineEdit *m_text1;
    QLineEdit *m_text2;
    QLineEdit *m_text3;
    QLineEdit *m_text5;
    QLineEdit *m_passwordHash;
    RecordSource *m_adodc1;
};

} // namespace kovrano
