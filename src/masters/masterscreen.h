#pragma once
// A master record screen: one row of its table at a time in text boxes bound to the record
// source Adodc1, with Add, Update, Delete, Exit, the four traversing buttons, Load, Search by
// number and, on the employee screen, the photo. Built from one of the designs of
// masterdesign.h.

#include "core/screen.h"
#include "masterdesign.h"

#include <QVariant>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kovrano {

// The record number a search text stands for, blanks around it ignored. Nothing when the text
// is not a whole number that a number column can hold (letters, blanks only, "2.5").
std::optional<qlonglong> searchNumber(const QString &text);

// The filter offered by "Load Picture": JPEG pictures, ".jpg" or ".jpeg" in any letter case.
QString pictureFilter();

class MasterScreen : public Screen
{
    Q_OBJECT
public:
    MasterScreen(const MasterDesign &design, ScreenContext &context, QWidget *parent = nullptr);

    bool load() override;
    bool prepareClose() override;

    const MasterDesign &design() const { return m_design; }
    RecordSource *recordSource() const { return m_adodc1; }

private:
    void add();
    void update();
    void remove();
    void exit();
    void moveFirst();
    void moveNext();
    void movePrevious();
    void moveLast();
    void loadAll();
    void search();
    void loadPicture();

    // Binds a field's box with what a row of it is stored only with: filled in, the number no
    // other record's, the phone a phone number.
    void bindField(QLineEdit *box, const QString &column, const QLabel *caption);

    // Gives the record source a query (with a number to search for, or none) and runs it. On a
    // failure the record source keeps its previous query and rows.
    bool requery(const std::optional<QVariant> &number);
    // Saves what is pending before the screen goes; after a refusal the next try leaves
    // without it, as the refusal's message said.
    bool saveBeforeLeaving();
    void refreshPhoto();
    void showPicture(const QImage &picture);
    void setTraversing(bool enabled);
    // The bound boxes take typing only while there is a row to type into.
    void followCursor();
    bool hasRow() const;
    void noRow(const QString &what);
    void announceInserted();

    const MasterDesign &m_design;
    RecordSource *m_adodc1 = nullptr;
    QList<QLineEdit *> m_fields;
    QLineEdit *m_searchBox = nullptr;
    QLabel *m_photo = nullptr;
    QLabel *m_photoPath = nullptr;
    QList<QPushButton *> m_traversing;
    std::optional<QVariant> m_searched; // the number the rows are narrowed to
    bool m_leaveRefused = false;
    QString m_failureNote; // added to a store failure's message while leaving
};

} // namespace kovrano
