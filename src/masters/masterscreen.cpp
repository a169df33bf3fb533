/*
 * Builds a master record screen from a MasterDesign by placing the design's controls on a
 * DesignSurface, binding its text boxes to the Adodc1 record source and connecting each button to
 * a screen action chosen by its role. Every action works through the record source (update,
 * addNew, deleteCurrent, the moves, refresh) and then calls followCursor, so the bound boxes take
 * typing only while there is a row, and refreshPhoto, so the photo box shows the picture whose
 * path the hidden bound label holds. Exit and closing share m_leaveRefused and m_failureNote: a
 * failed save while leaving adds a note to the failure message, and the next try cancels the
 * pending edits. Load and Search run the design's load query, narrowed to a number or not, and put
 * the previous query back when the refresh fails.
 */
#include "masterscreen.h"

#include "core/designsurface.h"
#include "core/dialogs.h"
#include "core/keystrokefilter.h"
#include "core/look.h"
#include "data/recordsource.h"
#include "data/restaurantheader.h"

#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace kovrano {

namespace {

// Used for every Caption and Heading label the constructor places.
const Qt::Alignment kCentred = Qt::AlignHCenter | Qt::AlignTop;

// A picture file as the photo box shows it; a null image when the file is missing or holds no
// readable picture.
QImage readPicture(const QString &path)
{
    // An empty path gives a null image without opening a reader.
    if (path.isEmpty())
        return QImage();
    QImageReader reader(path);
    // The format comes from the file's bytes, not its suffix, so a JPEG saved under another
    // extension still reads.
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

} // namespace

std::optional<qlonglong> searchNumber(const QString &text)
{
    // Built once and shared by every call. Text such as "1e3", "12a" or "" fails the match here,
    // before wholeNumber sees it.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString t = text.trimmed();
    // Digits only, with a sign and a point at most (no exponent); "12.0" still counts.
    if (!number.match(t).hasMatch())
        return std::nullopt;
    return wholeNumber(t);
}

QString pictureFilter()
{
    // The bracketed letter classes match each letter in either case, so ".JPG", ".Jpeg" and
    // ".jpeg" all pass.
    return QStringLiteral("*.jpg (*.[jJ][pP][gG] *.[jJ][pP][eE][gG])");
}

MasterScreen::MasterScreen(const MasterDesign &design, ScreenContext &context, QWidget *parent)
    : Screen(design.id, context, parent), m_design(design)
{
    setWindowTitle(design.caption);
    // The surface is a child of the screen, and the layout below fills the screen with it at zero
    // margins.
    auto *surface = new DesignSurface(design.surfaceTwips, this);
    // Every button of the screen has the design's face: set once, the buttons take it from the
    // surface they stand on.
    setButtonFaces(surface, highlightTextFace());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(surface);

    // The record source starts on the design's own query; requery later switches it to the load
    // query. Failures it reports carry m_failureNote, which is empty except while leaving.
    m_adodc1 = new RecordSource(context.store, design.database, QStringLiteral("Adodc1"), this);
    m_adodc1->setRecordSource(design.designedQuery);
    reportFailures(m_adodc1, &m_failureNote);

    // Captions are looked up by name when a later text box names one as its buddy, so a buddy
    // caption must come before its text box in design.controls; otherwise the box gets a null
    // caption.
    QHash<QString, QLabel *> captions;
    QHash<QString, QWidget *> controls;
    for (const MasterControl &c : design.controls) {
        const QString name = QString::fromLatin1(c.name);
        const QString caption = QString::fromLatin1(c.caption);
        QWidget *made = nullptr;
        switch (c.kind) {
        case MasterKind::Caption:
        case MasterKind::Heading: {
            const FontSpec font = semibold(c.kind == MasterKind::Caption ? 12 : 15.75);
            QLabel *label = surface->addLabel(name, caption, c.place, font, kCentred);
            captions.insert(name, label);
            made = label;
            break;
        }
        case MasterKind::TextBox: {
            QLineEdit *box = surface->addTextBox(name, QString(), c.place, FontSpec{9.75},
                                                 captions.value(QString::fromLatin1(c.buddy)));
            // A maxLength of 0 or less leaves the box's default limit.
            if (c.maxLength > 0)
                box->setMaxLength(c.maxLength);
            if (c.rule)
                KeystrokeFilter::attach(box, *c.rule, context.dialogs);
            // The box is appended before bindField runs, so bindField sees the first field at
            // m_fields.size() == 1.
            if (c.role == MasterRole::Field) {
                m_fields.append(box);
                bindField(box, QString::fromLatin1(c.column),
                          captions.value(QString::fromLatin1(c.buddy)));
            } else if (c.role == MasterRole::SearchBox) {
                m_searchBox = box;
            }
            made = box;
            break;
        }
        case MasterKind::Button:
        case MasterKind::SmallButton: {
            const FontSpec font = semibold(c.kind == MasterKind::Button ? 12 : 9.75);
            made = surface->addButton(name, caption, c.place, font);
            break;
        }
        case MasterKind::Photo: {
            // The photo box holds no path of its own; refreshPhoto reads the path from
            // m_photoPath, so a design with a Photo needs a HiddenText as well.
            m_photo = surface->place(new QLabel, name, c.place);
            m_photo->setScaledContents(true); // the picture is stretched to fill the box
            m_photo->setFrameShape(QFrame::Box);
            m_photo->setAccessibleName(QStringLiteral("Employee photo"));
            made = m_photo;
            break;
        }
        case MasterKind::HiddenText: {
            // This hidden label is bound to the photo column, so each row's path lands in its
            // text.
            m_photoPath = surface->place(new QLabel, name, c.place);
            m_photoPath->hide();
            m_adodc1->bind(m_photoPath, QString::fromLatin1(c.column));
            made = m_photoPath;
            break;
        }
        case MasterKind::Frame:
            made = surface->addShape(name, c.place);
            break;
        case MasterKind::Rule:
            // The place's width and height are passed as the line's second point, not as a size.
            made = surface->addLine(name, c.place.topLeft(),
                                    QPoint(c.place.width(), c.place.height()));
            break;
        }
        // Every control is kept by name, for the Search button lookup and the tab order below.
        controls.insert(name, made);

        // Only push buttons get a handler; all other kinds stop here.
        auto *button = qobject_cast<QPushButton *>(made);
        if (!button)
            continue;
        void (MasterScreen::*handler)() = nullptr;
        switch (c.role) {
        case MasterRole::Add:
            handler = &MasterScreen::add;
            break;
        case MasterRole::Update:
            handler = &MasterScreen::update;
            break;
        case MasterRole::Delete:
            handler = &MasterScreen::remove;
            break;
        case MasterRole::Exit:
            handler = &MasterScreen::exit;
            break;
        case MasterRole::First:
            handler = &MasterScreen::moveFirst;
            break;
        case MasterRole::Next:
            handler = &MasterScreen::moveNext;
            break;
        case MasterRole::Previous:
            handler = &MasterScreen::movePrevious;
            break;
        case MasterRole::Last:
            handler = &MasterScreen::moveLast;
            break;
        case MasterRole::Load:
            handler = &MasterScreen::loadAll;
            break;
        case MasterRole::Search:
            handler = &MasterScreen::search;
            break;
        case MasterRole::LoadPicture:
            handler = &MasterScreen::loadPicture;
            break;
        default:
            break;
        }
        // Relies on the roles from First to Last being declared together in MasterRole; any role
        // between them counts as a traversing button that Add disables.
        if (c.role >= MasterRole::First && c.role <= MasterRole::Last)
            m_traversing.append(button);
        // Roles without a handler leave the button unconnected.
        if (handler)
            connect(button, &QPushButton::clicked, this, [this, handler, role = c.role] {
                // Any other step than leaving again takes back "Exit again leaves without it".
                if (role != MasterRole::Exit)
                    m_leaveRefused = false;
                (this->*handler)();
            });
    }
    // Enter in the search box searches, as the Search button beside it does.
    for (const MasterControl &c : design.controls)
        if (c.role == MasterRole::Search && m_searchBox)
            if (auto *search =
                    qobject_cast<QPushButton *>(controls.value(QString::fromLatin1(c.name))))
                connect(m_searchBox, &QLineEdit::returnPressed, search, &QPushButton::click);

    // Each named control is chained after the previous one found; names missing from the screen
    // are skipped without breaking the chain.
    QWidget *previous = nullptr;
    for (const QString &name : design.keyboardOrder) {
        QWidget *next = controls.value(name);
        if (!next)
            continue;
        if (previous)
            setTabOrder(previous, next);
        previous = next;
    }
    // Focus goes to the first field, which bindField treats as the record's number.
    if (!m_fields.isEmpty())
        m_fields.first()->setFocus();
}

void MasterScreen::bindField(QLineEdit *box, const QString &column, const QLabel *caption)
{
    // The binding comes first; the rules set below apply to the same column.
    m_adodc1->bind(box, column);
    // The box as its caption names it: "Food Item Name -:" is "Food Item Name".
    QString name = caption ? caption->text() : column;
    // Strips trailing blanks, an optional hyphen and the colon; a caption without a colon keeps
    // its text.
    name.remove(QRegularExpression(QStringLiteral("\\s*-?:\\s*$")));
    // The required-field message names the box in quotes, e.g. "\"Food Item Name\"".
    m_adodc1->setRequired(column, QStringLiteral("\"%1\"").arg(name));
    // The second argument to arg() puts "%1" back into the text, so setUnique receives a message
    // that still holds a placeholder.
    if (m_fields.size() == 1) // the record's number
        m_adodc1->setUnique(column, Qt::CaseSensitive,
                            QStringLiteral("The record was not stored: %1 %2 is used by another "
                                           "record already. Please give it a number no record "
                                           "has.")
                                .arg(name, QStringLiteral("%1")));
    // Only the design's phone column gets the check.
    if (column == m_design.phoneColumn)
        m_adodc1->setCheck(column, [name](const QString &text) {
            const QString phone = text.trimmed();
            // An empty string from either check counts as accepted; "029-41234567" may pass as a
            // landline while failing as a mobile.
            if (checkMobile(phone).isEmpty() || checkLandline(phone).isEmpty())
                return QString();
            return QStringLiteral("%1 \"%2\" is not a phone number. Please enter a mobile "
                                  "number of 10 digits (9876543210), or a landline number as "
                                  "the area code, a hyphen and the number (029-41234567).")
                .arg(name, text);
        });
}

bool MasterScreen::load()
{
    // The record source's own widget is hidden; the screen's buttons move through the rows.
    m_adodc1->setVisible(false);
    if (!m_adodc1->refresh())
        return false; // the operator has been told why
    refreshPhoto();
    followCursor();
    return true;
}

bool MasterScreen::hasRow() const
{
    // A row being added counts, so the boxes stay enabled for a new record that is not stored yet.
    return m_adodc1->hasCurrentRow() || m_adodc1->isAdding();
}

void MasterScreen::followCursor()
{
    // Runs after every action so the boxes follow whether a row is now on the screen.
    const bool editable = hasRow();
    for (QLineEdit *box : std::as_const(m_fields)) {
        box->setEnabled(editable);
        // A long value shows from its beginning, not scrolled to its end.
        if (!box->hasFocus())
            box->setCursorPosition(0);
    }
}

void MasterScreen::setTraversing(bool enabled)
{
    for (QPushButton *button : std::as_const(m_traversing))
        button->setEnabled(enabled);
}

void MasterScreen::noRow(const QString &what)
{
    dialogs().message(this,
                      QStringLiteral("There is no record on the screen %1. Press Add to begin a "
                                     "new one, or Load to see every record.")
                          .arg(what),
                      QString(), MessageIcon::Critical);
}

void MasterScreen::announceInserted()
{
    dialogs().message(this, QStringLiteral("Successfully Inserted New Record"),
                      QStringLiteral("Record Inserted"), MessageIcon::Information);
}

void MasterScreen::add()
{
    // The record being added is stored first, so that the message says what happened: only a
    // stored record is announced, never the empty one begun now.
    const bool wasAdding = m_adodc1->isAdding();
    if (!m_adodc1->update()) {
        followCursor();
        return; // the row being edited could not be stored; it stays on the screen
    }
    // After update, an added row into which nothing was typed is not stored, so hasCurrentRow is
    // false and nothing is announced.
    const bool inserted = wasAdding && m_adodc1->hasCurrentRow();
    if (!m_adodc1->addNew()) {
        followCursor();
        return;
    }
    followCursor();
    if (!m_fields.isEmpty())
        m_fields.first()->setFocus();
    // The new, empty record shows no photo.
    if (m_photo)
        m_photo->clear();
    if (inserted)
        announceInserted();
    // Moving is disabled while a new record is open; loadAll turns it back on.
    setTraversing(false);
}

void MasterScreen::update()
{
    if (!hasRow()) {
        noRow(QStringLiteral("to update"));
        return;
    }
    // Read before update, which ends the adding state.
    const bool adding = m_adodc1->isAdding();
    if (!m_adodc1->update())
        return;
    followCursor();
    if (adding && !m_adodc1->hasCurrentRow()) {
        // An added row into which nothing was typed is not stored.
        dialogs().message(this,
                          QStringLiteral("Nothing was typed into the new record, so nothing was "
                                         "stored."),
                          QString(), MessageIcon::Information);
        return;
    }
    // Inserts are always announced; edits and deletes only when the design asks for it.
    if (adding)
        announceInserted();
    else if (m_design.announcesSaves)
        dialogs().message(this, QStringLiteral("Successfully Updated Record"),
                          QStringLiteral("Record Updated"), MessageIcon::Information);
}

void MasterScreen::remove()
{
    if (!hasRow()) {
        noRow(QStringLiteral("to delete"));
        return;
    }
    // The cursor stays where the deleted row was, so the photo is refreshed for whichever row now
    // stands there.
    if (!m_adodc1->deleteCurrent(RecordSource::AfterDelete::StayInItsPlace))
        return;
    followCursor();
    refreshPhoto();
    if (m_design.announcesSaves)
        dialogs().message(this, QStringLiteral("Successfully Deleted Record"),
                          QStringLiteral("Record Deleted"), MessageIcon::Information);
}

bool MasterScreen::saveBeforeLeaving()
{
    // Dropping the edits first lets the update below succeed with nothing pending.
    if (m_leaveRefused)
        m_adodc1->cancelUpdate(); // the operator was told that leaving again drops it
    // Set only around this update, so only a store failure while leaving shows the note.
    m_failureNote = QStringLiteral("\n\nTo leave without storing it, press Exit again.");
    const bool saved = m_adodc1->update();
    m_failureNote.clear();
    // A failure arms the next Exit or close to cancel; any other button clears it again.
    m_leaveRefused = !saved;
    followCursor();
    return saved;
}

void MasterScreen::exit()
{
    if (!saveBeforeLeaving())
        return;
    // Leaves only after the pending row was stored or cancelled.
    navigator().fire(m_design.exitRow);
}

bool MasterScreen::prepareClose()
{
    // The record source closes only when saving succeeded; && stops at the first false.
    return saveBeforeLeaving() && m_adodc1->close();
}

void MasterScreen::moveFirst()
{
    if (m_adodc1->moveFirst())
        refreshPhoto();
    followCursor();
}

void MasterScreen::moveLast()
{
    if (m_adodc1->moveLast())
        refreshPhoto();
    followCursor();
}

void MasterScreen::moveNext()
{
    // The rows form a ring: past the last comes the first.
    if (m_adodc1->moveNext() && (!m_adodc1->eof() || m_adodc1->moveFirst()))
        refreshPhoto();
    followCursor();
}

void MasterScreen::movePrevious()
{
    // Mirror of moveNext: at the beginning, moveLast wraps around to the last row.
    if (m_adodc1->movePrevious() && (!m_adodc1->bof() || m_adodc1->moveLast()))
        refreshPhoto();
    followCursor();
}

bool MasterScreen::requery(const std::optional<QVariant> &number)
{
    // The query text and narrowing in force before the call, kept to put back on failure.
    const QString previousText = m_adodc1->recordSource();
    const std::optional<QVariant> previousNumber = m_searched;
    const auto narrowTo = [this](const std::optional<QVariant> &n) {
        if (n)
            m_adodc1->setFilter(m_design.numberColumn, *n);
        else
            m_adodc1->clearFilter();
    };
    // Both Load and Search run the load query, not the designed query set in the constructor.
    m_adodc1->setRecordSource(m_design.loadQuery);
    narrowTo(number);
    if (m_adodc1->refresh()) {
        // m_searched follows the rows only once they were read.
        m_searched = number;
        followCursor();
        return true;
    }
    // The old query and filter are put back without running them again.
    m_adodc1->setRecordSource(previousText);
    narrowTo(previousNumber);
    followCursor();
    return false;
}

void MasterScreen::loadAll()
{
    // A failed refresh leaves the traversing buttons as they were.
    if (!requery(std::nullopt))
        return;
    refreshPhoto();
    setTraversing(true);
}

void MasterScreen::search()
{
    // Assumes the design that has a Search button also has a SearchBox; m_searchBox is used
    // without a check.
    const QString text = m_searchBox->text();
    // Only a truly empty box lands here; blanks alone go on to searchNumber, which rejects them.
    if (text.isEmpty()) {
        dialogs().message(this, QStringLiteral("Please Insert Value"), QStringLiteral("No vlaue"),
                          MessageIcon::Critical);
        refreshPhoto();
        return;
    }
    const std::optional<qlonglong> number = searchNumber(text);
    if (!number) {
        dialogs().message(this,
                          QStringLiteral("\"%1\" is not a record number. Please type the number "
                                         "to search for, in digits.")
                              .arg(text),
                          QString(), MessageIcon::Critical);
        return;
    }
    if (!requery(QVariant(*number)))
        return;
    // The query ran but matched no row for the number.
    if (m_adodc1->eof())
        dialogs().message(this, QStringLiteral("Record Is Not Present In Database"),
                          QStringLiteral("No Rows"), MessageIcon::Critical);
    refreshPhoto();
}

void MasterScreen::refreshPhoto()
{
    // Screens without a Photo control skip this.
    if (!m_photo)
        return;
    // A missing file or one that holds no picture leaves the box empty, without a message on
    // every move.
    showPicture(readPicture(m_photoPath->text()));
}

void MasterScreen::showPicture(const QImage &picture)
{
    if (picture.isNull())
        m_photo->clear();
    else
        m_photo->setPixmap(QPixmap::fromImage(picture));
}

void MasterScreen::loadPicture()
{
    if (!hasRow()) {
        noRow(QStringLiteral("to give a photo to"));
        return;
    }
    const QString path = dialogs().openFile(this, QString(), pictureFilter());
    if (path.isEmpty())
        return; // cancelled: the photo and its path stay as they were
    const QImage picture = readPicture(path);
    if (picture.isNull()) {
        dialogs().message(this,
                          QStringLiteral("\"%1\" is not a picture that can be shown. The photo "
                                         "stays as it was.")
                              .arg(path),
                          QString(), MessageIcon::Critical);
        return;
    }
    // The path goes into the hidden label bound to the photo column, which refreshPhoto reads back
    // after later moves.
    m_photoPath->setText(path);
    showPicture(picture);
}

} // namespace kovrano
