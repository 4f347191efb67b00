// SPDX-License-Identifier: Apache-2.0
// tidewright-gui: the desktop program.

#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/DesktopLook.h"

int main(int argc, char** argv) {
    // --help, --version and mistakes are answered before Qt looks for a display.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const tw::app::GuiCommandLine line = tw::app::ReadGuiCommandLine(arguments);
    switch (line.action) {
        case tw::app::GuiCommandLine::Action::Help:
            std::fputs(tw::app::GuiHelpText().c_str(), stdout);
            return 0;
        case tw::app::GuiCommandLine::Action::Version:
            std::printf("tidewright-gui %s\n", TW_VERSION);
            return 0;
        case tw::app::GuiCommandLine::Action::Refuse:
            std::fprintf(stderr, "tidewright-gui: %s\nTry 'tidewright-gui --help'.\n",
                         line.problem.c_str());
            return 2;
        case tw::app::GuiCommandLine::Action::Run:
            break;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tidewright");
    QApplication::setApplicationVersion(TW_VERSION);
    tw::app::SettleDesktopLook();
    // Our own icon: the theme's when installed, else the one built in.
    QIcon builtIn(":/tidewright.png");
    builtIn.addFile(":/tidewright-48.png");
    QApplication::setWindowIcon(QIcon::fromTheme("tidewright", builtIn));
    tw::app::CBrowser browser;
    // A second start hands its arguments to the first and ends here.
    if (!browser.Start(QApplication::arguments().mid(1))) return 0;
    // The loop ends when the window has closed; the exit sequence runs after it, never from
    // inside the window's own close handling.
    const int status = QApplication::exec();
    browser.Shutdown();
    return status;
}
