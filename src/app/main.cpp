// Pelidorion's entry point.

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::fputs("Pelidorion: the services are built; the main window is not built yet.\n", stdout);
    return 0;
}
