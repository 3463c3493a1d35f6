#pragma once
// The Today page: count cards over the computer data and the "Needs a look" list.

#include <QWidget>

namespace pelidor {

class TMainForm;

class TTodayPage : public QWidget {
public:
    // Adds the page's tab and body to the window and builds the page.
    static TTodayPage* Build(TMainForm& form);
    // Reads the summary again and rebuilds the cards and the list.
    void Refresh();
    void FillNeedsTable();

private:
    TTodayPage(TMainForm& form, QWidget* parent);
    TMainForm& FForm;
};

}  // namespace pelidor
