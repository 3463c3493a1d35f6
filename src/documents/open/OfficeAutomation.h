#pragma once
// The one door to Excel and Word. Everything the Office work of the Documents page does
// with the two programs (find a running one or start one, ask whether it is ready, read
// and set properties, call Open with positional arguments, walk sheets, ranges and
// windows, Close, Quit) goes through IOfficeAutomation and the objects it hands out.
//
// This system has no Office automation: the built-in side says it is not available,
// answers "no program is running" and raises EOfficeError("Office automation is not available on this
// system.") for anything else, and that message reaches the user through the outcome
// texts of the Office work. Tests put a fake in its place (SetOfficeAutomation).
//
// An object is used only on the thread that got it; a call that the program refuses
// raises EOfficeError with the program's message.

#include "platform/Errors.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

namespace pelidor {

class EOfficeError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EOfficeError"; }
};

inline const QString kNoOfficeAutomation = QStringLiteral("Office automation is not available on this system.");

class IOfficeObject;
using TOfficeObject = std::shared_ptr<IOfficeObject>;

// An automation object of Excel or Word: the program, a collection, a workbook, a
// sheet, a range or a window. A null QVariant in the arguments is an omitted argument.
class IOfficeObject {
public:
    virtual ~IOfficeObject() = default;
    // Reads a property ("Ready", "Count", "Name", "Visible", "Hwnd", ...).
    virtual QVariant Get(const QString& name) = 0;
    // Sets a property.
    virtual void Set(const QString& name, const QVariant& value) = 0;
    // A property or method that gives an object ("Workbooks", "Item" with an index,
    // "Open" with its arguments, "Range" with a cell, "ActiveWindow"); never null.
    virtual TOfficeObject Child(const QString& name, const QVariantList& arguments = {}) = 0;
    // A method whose answer is not needed ("Close", "Quit", "Activate", "Select").
    virtual void Invoke(const QString& name, const QVariantList& arguments = {}) = 0;
};

class IOfficeAutomation {
public:
    virtual ~IOfficeAutomation() = default;
    // Whether Excel and Word can be driven here at all; asked before offering anything
    // that only automation can do (opening with a saved or typed password).
    virtual bool Available() const = 0;
    // The running program registered under the identifier ("Excel.Application",
    // "Word.Application"), or null; may raise, which callers take as none.
    virtual TOfficeObject Running(const QString& programId) = 0;
    // Starts a new instance of the program.
    virtual TOfficeObject Create(const QString& programId) = 0;
    // Restores the window when it is minimised and brings it to the front.
    virtual void BringForward(quint64 window) = 0;
};

// The automation in force (never null).
std::shared_ptr<IOfficeAutomation> OfficeAutomation();
// Available() of the automation in force.
bool OfficeAutomationAvailable();
// Replaces it (nullptr restores the built-in one). Only while no Office work runs.
void SetOfficeAutomation(std::shared_ptr<IOfficeAutomation> automation);

// The integer of a property answer; 0 for anything that is not a number.
qint64 OfficeInt(const QVariant& value);

}  // namespace pelidor
