// Which class each screen of the application is built from.

#include "accounts/loginscreen.h"
#include "accounts/registrationscreen.h"
#include "billing/billscreen.h"
#include "masters/masterscreen.h"
#include "menuscreen.h"
#include "reports/reportwindow.h"
#include "screenflow.h"
#include "splash.h"

namespace kovrano {

// Maps a screen id to a newly built screen and hands it to the caller. The three masters share one
// class, as do the two menus; each differs only in the design passed in.
Screen *createApplicationScreen(ScreenId id, ScreenContext &context)
{
    using S = ScreenId;
    switch (id) {
    case S::Form2:
        return new Splash(context);
    case S::Form1:
        return new LoginScreen(context);
    case S::Form6:
        return new RegistrationScreen(context);
    case S::Form5:
        return new MenuScreen(mainMenuDesign(), context);
    case S::Form3:
        return new MasterScreen(employeeDesign(), context);
    case S::Form7:
        return new MasterScreen(foodDesign(), context);
    case S::Form8:
        return new MasterScreen(customerDesign(), context);
    case S::Form4:
        return new BillScreen(context);
    case S::Form9:
        return new MenuScreen(reportsMenuDesign(), context);
    case S::DataReport1:
    case S::DataReport2:
    case S::DataReport3:
    case S::DataReport4:
    case S::DataReport5:
        // The number is the id's offset from DataReport1 plus one. When the five ids are
        // consecutive, DataReport1 gives 1 and DataReport3 gives 3.
        return new ReportWindow(id, int(id) - int(S::DataReport1) + 1, context);
    // MDIForm1 is the start page, which the flow builds itself, and None names no screen, so both
    // return null. The flow then treats that null as a refused show.
    case S::MDIForm1:
    case S::None:
        break;
    }
    return nullptr;
}

} // namespace kovrano
