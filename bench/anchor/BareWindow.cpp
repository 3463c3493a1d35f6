// The anchor of scripts/startup-time.sh: a bare QMainWindow of the program's size that
// writes "Window shown." to pelidor.log in the program's settings folder when it is first
// shown, as the program does, so that both are timed the same way.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QStandardPaths>

namespace {

class TBareWindow : public QMainWindow {
protected:
    void showEvent(QShowEvent* event) override
    {
        QMainWindow::showEvent(event);
        if (FLogged)
            return;
        FLogged = true;
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Quorvane/Pelidor");
        QDir().mkpath(folder);
        QFile log(folder + QStringLiteral("/pelidor.log"));
        if (log.open(QIODevice::Append))
            log.write("Window shown.\r\n");
    }

private:
    bool FLogged = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TBareWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(1200, 760);
    window.show();
    return QApplication::exec();
}
