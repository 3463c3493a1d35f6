#pragma once
// The exception base of the program: every failure carries one full English sentence.

#include <QString>
#include <exception>
#include <string>

namespace pelidor {

class Exception : public std::exception {
public:
    explicit Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toStdString()) {}
    const QString& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FUtf8.c_str(); }
    // The class name shown in error reports ("%s  %s: %s (%s)").
    virtual const char* ClassName() const noexcept { return "Exception"; }

private:
    QString FMessage;
    std::string FUtf8;
};

// The silent abort: background work reports it as "Stopped.".
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
    const char* ClassName() const noexcept override { return "EAbort"; }
};

// A file that exists could not be read or written.
class EFileError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EFileError"; }
};

// Gives the message of any exception: ours, the standard library's, or an unknown one.
QString ExceptionMessage(const std::exception& e);
QString ExceptionClassName(const std::exception& e);

}  // namespace pelidor
