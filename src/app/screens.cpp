// Which class each screen of the application is built from.

#include "placeholderscreen.h"
#include "screenflow.h"
#include "splash.h"

namespace kovrano {

Screen *createApplicationScreen(ScreenId id, ScreenContext &context)
{
    using S = ScreenId;
    using T = Transition;
    const QString menuCaption = QStringLiteral("Kovrano 1.0");
    switch (id) {
    case S::Form2:
        return new Splash(context);
    case S::Form1:
        return new PlaceholderScreen(id, context, QStringLiteral("Login Form"),
                                     {{"Login", "Login", T::T5},
                                      {"Cancel", "Cancel", T::T8},
                                      {"Command1", "Create Account", T::T7}});
    case S::Form6:
        return new PlaceholderScreen(id, context, QStringLiteral("Registration Form"),
                                     {{"Command3", "Sign Up", T::T4}});
    case S::Form5:
        return new PlaceholderScreen(id, context, menuCaption,
                                     {{"Command1", "Click Here", T::T9},
                                      {"Command2", "Click Here", T::T10},
                                      {"Command3", "Click Here", T::T11},
                                      {"Command4", "Click Here", T::T12},
                                      {"Command5", "Exit", T::T13},
                                      {"Command6", "Click Here", T::T14}});
    case S::Form3:
        return new PlaceholderScreen(id, context, QStringLiteral("Employee Master"),
                                     {{"Command4", "Exit", T::T16}});
    case S::Form7:
        return new PlaceholderScreen(id, context, QStringLiteral("Food Details"),
                                     {{"Command4", "Exit", T::T17}});
    case S::Form8:
        return new PlaceholderScreen(id, context, QStringLiteral("Customer's Details"),
                                     {{"Command4", "Exit", T::T18}});
    case S::Form4:
        return new PlaceholderScreen(id, context, QString(),
                                     {{"Command15", "Clear", T::T20}, {"Command16", "Exit", T::T19}});
    case S::Form9:
        return new PlaceholderScreen(id, context, menuCaption,
                                     {{"Command1", "Click Here", T::T21, S::DataReport1},
                                      {"Command2", "Click Here", T::T21, S::DataReport3},
                                      {"Command3", "Click Here", T::T21, S::DataReport2},
                                      {"Command4", "Click Here", T::T21, S::DataReport4},
                                      {"Command6", "Click Here", T::T21, S::DataReport5},
                                      {"Command5", "Exit", T::T22}});
    case S::DataReport1:
    case S::DataReport2:
    case S::DataReport3:
    case S::DataReport4:
    case S::DataReport5:
        return new PlaceholderScreen(id, context, screenName(id), {});
    case S::MDIForm1:
    case S::None:
        break;
    }
    return nullptr;
}

} // namespace kovrano
