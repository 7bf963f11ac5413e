// A stand-in for Traybell whose main thread is held up where no event loop can answer: it sets up
// Traybell's handling of the termination signal, then opens a FIFO that no one writes, which waits
// for good, before its event loop runs ("before") or inside it ("inside").
//   traybell_held_up before|inside FIFO
#include "menu-companion/tray/termination.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    QCoreApplication application(argc, argv);
    if (!orvanta::traybell::quitOnTerminationSignal())
        return 3;
    const std::string where = argv[1], fifo = argv[2];
    const auto holdUp = [fifo] {
        std::puts("held");
        std::fflush(stdout);
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        if (fd >= 0)
            ::close(fd);
        std::puts("let go");
        std::fflush(stdout);
    };
    if (where == "before")
        holdUp();
    else
        QTimer::singleShot(0, &application, holdUp);
    return QCoreApplication::exec();
}
