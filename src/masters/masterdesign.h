#pragma once
// The designs of the three master record screens (employees, food items, customers): one table
// of controls per screen with their names, captions, places in twips, bound columns, keystroke
// rules and roles, and the few settings in which the screens differ. MasterScreen builds any of
// them.

#include "core/keystrokefilter.h"
#include "core/screen.h"
#include "data/catalogue.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

namespace kovrano {

enum class MasterKind {
    Caption, // a field caption: 12 pt semibold, centred
    Heading, // a group heading: 15.75 pt semibold, centred
    TextBox, // 9.75 pt regular
    Button,  // 12 pt semibold, graphical face
    SmallButton,
    Photo,      // the photo box, picture stretched
    HiddenText, // a label never shown (the photo path)
    Frame,      // a rectangle around a group
    Rule,       // a straight line: place holds the two ends, (x1, y1) and (x2, y2)
};

// What a control does on the screen.
enum class MasterRole {
    None,
    Field, // a text box bound to a column
    Add,
    Update,
    Delete,
    Exit,
    First,
    Next,
    Previous,
    Last,
    Load,
    Search,
    SearchBox,
    LoadPicture,
    PhotoBox,
    PhotoPath,
};

struct MasterControl
{
    MasterKind kind;
    const char *name;
    const char *caption = "";
    QRect place; // left, top, width, height (rules: x1, y1, x2, y2)
    MasterRole role = MasterRole::None;
    const char *column = "";                    // bound column of the record source
    std::optional<KeyRule> rule = std::nullopt; // the characters a box takes as typed; none: any
    int maxLength = 0;                          // 0: no limit
    const char *buddy = "";                     // the caption label that names a box
};

struct MasterDesign
{
    ScreenId id;
    QString caption;
    Database database;
    QString designedQuery;      // run as the screen opens
    QString loadQuery;          // run by Load, and under a search
    QString numberColumn;       // the column a search compares with the typed number
    bool announcesSaves = true; // the messages after Update and Delete
    Transition exitRow;
    QSize surfaceTwips;
    QList<MasterControl> controls;
    QStringList keyboardOrder;
    QString phoneColumn; // stored only as a phone number; none on the food screen
};

const MasterDesign &employeeDesign();
const MasterDesign &foodDesign();
const MasterDesign &customerDesign();

} // namespace kovrano
