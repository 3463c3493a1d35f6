#pragma once
// Sets an environment variable for the lifetime of the object, or unsets it (a null
// value), and puts the old state back: the old value, or no variable.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace pelidor::test {

class EnvVar {
public:
    EnvVar(const char* name, const QByteArray& value) : FName(name), FHad(qEnvironmentVariableIsSet(name)), FOld(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    EnvVar(const char* name, const char* value) : EnvVar(name, value ? QByteArray(value) : QByteArray()) {}
    EnvVar(const char* name, const QString& value) : EnvVar(name, value.isNull() ? QByteArray() : value.toUtf8()) {}
    ~EnvVar()
    {
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    const char* FName;
    bool FHad;
    QByteArray FOld;
};

}  // namespace pelidor::test
