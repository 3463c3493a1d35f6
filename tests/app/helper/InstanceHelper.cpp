// A second copy for the single-instance tests: runs the check before any application
// object exists, as the program does, and prints "other" or "alone". A copy that is
// alone and got --hold=MS listens for the other copies' messages for that long, prints
// "show" or "quit" for each, and ends early on "quit".

#include "app/shell/SingleInstance.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    pelidor::RememberArguments(argc, argv);
    const bool other = pelidor::CheckForOtherCopy();
    std::printf("%s\n", other ? "other" : "alone");
    std::fflush(stdout);
    QString hold;
    if (other || !pelidor::CommandLineSwitch(QStringLiteral("hold"), &hold))
        return 0;
    QCoreApplication app(argc, argv);
    pelidor::TInstanceListener listener(
        [] {
            std::printf("show\n");
            std::fflush(stdout);
        },
        [] {
            std::printf("quit\n");
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    std::printf("listening\n");
    std::fflush(stdout);
    QTimer::singleShot(hold.toInt(), &app, &QCoreApplication::quit);
    return app.exec();
}
