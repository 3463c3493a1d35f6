#pragma once
// The parts of each tool's panel inside a tool window (made only in that tool's window),
// shared by ToolWindow.cpp, which saves them, and the panel's own file, which builds them.

#include "apps/tools/ToolWindow.h"

#include <QList>
#include <array>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace pelidor {

struct TToolWindow::TSubnetFields {
    QLineEdit* Addr = nullptr;
    QLineEdit* Check = nullptr;
    QLineEdit* Split = nullptr;
    QPushButton* SmallerBtn = nullptr;
    QPushButton* BiggerBtn = nullptr;
};

struct TToolWindow::TNumberFields {
    QLineEdit* Expr = nullptr;
    std::array<QPushButton*, 4> BaseBtns{};
    std::array<QPushButton*, 4> BitBtns{};
    int Base = 0;   // TNumBase
    int Bits = 32;
    QWidget* BaseRow = nullptr;
    QWidget* SizeBox = nullptr;
    QWidget* SizeRow = nullptr;
    QLabel* SizeLbl = nullptr;
    QWidget* ExprRow = nullptr;
};

struct TToolWindow::TUnitsFields {
    QListWidget* Cats = nullptr;
    QListWidget* FromList = nullptr;
    QLineEdit* Amount = nullptr;
    int Cat = 0;
    int From = -1;
    QList<int> FromUnits;
};

}  // namespace pelidor
