#pragma once
// The two menus, the main menu (Form5) and the reports menu (Form9): one class that places a
// menu's pictures, captions and buttons from its table on a surface divided into three columns
// and two rows by four lines.

#include "core/screen.h"

#include <QList>
#include <QRect>
#include <optional>

namespace kovrano {

struct MenuPicture
{
    const char *name;
    const char *resource;
    QRect twips;
};

struct MenuCaption
{
    const char *name;
    const char *text;
    QRect twips;
};

struct MenuButton
{
    const char *name;
    const char *caption;
    QRect twips;
    bool underlined;
    Transition row; // fired when pressed
    ScreenId target = ScreenId::None;
    // Set for a button behind the administrator password: the row is fired once the password
    // is accepted, this one when it is refused.
    std::optional<Transition> refusedRow = std::nullopt;
};

struct MenuDesign
{
    ScreenId id;
    int line2X;       // Line2 stands at this x, Line1 at 7560
    int columnBottom; // both reach down to this y
    QList<MenuPicture> pictures;
    QList<MenuCaption> captions;
    QList<MenuButton> buttons; // in the order Tab goes through them; the first has the focus
};

const MenuDesign &mainMenuDesign();
const MenuDesign &reportsMenuDesign();

class MenuScreen : public Screen
{
    Q_OBJECT
public:
    MenuScreen(const MenuDesign &design, ScreenContext &context, QWidget *parent = nullptr);

private:
    void press(const MenuButton &button);
    void pressBehindPassword(const MenuButton &button);
};

} // namespace kovrano
