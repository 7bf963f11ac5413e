// peekwell-preview PATH: shows the preview of one project, workspace or playground in a window,
// where the desktop has no preview service to host it.
#include "index/identifiers.h"
#include "platform/defaults/defaults.h"
#include "platform/log/log.h"
#include "platform/widgets/messages.h"
#include "preview/preview_view_controller.h"

#include <QApplication>

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    // Before anything reads a preference: the process's own domain holds its bookmark copy.
    defaults::setStandardDomainName(std::string(orvanta::kPeekwellBundleIdentifier));
    widgets::printQtMessagesEscaped();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Peekwell"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: peekwell-preview PATH\n"
                             "Shows the preview of an Xcode project, workspace or playground.\n");
        return 2;
    }

    orvanta::storeclient::ProjectsStorage storage;
    orvanta::storeclient::SecurityScopedAccess access;
    orvanta::peekwell::PreviewViewController preview(storage, access);

    std::exception_ptr failure;
    preview.preparePreviewOfFile(argv[1], [&](std::exception_ptr error) { failure = error; });
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            // A name is printed escaped: it can neither forge a line nor act on the terminal.
            const std::string line = "peekwell-preview: " + systemlog::escapingControlCharacters(argv[1]) + ": " +
                                     systemlog::escapingControlCharacters(e.what());
            std::fprintf(stderr, "%s\n", line.c_str());
        }
        return 1;
    }
    preview.resize(520, 640);
    preview.show();
    return QApplication::exec();
}
