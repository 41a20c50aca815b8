#include <QApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/Application.h"
#include "app/Dialogs.h"
#include "app/SingleInstance.h"
#include "app/TForm1.h"
#include "app/WindowTexts.h"
#include "discovery/SystemNetwork.h"
#include "platform/SystemPlatform.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    velmora::SetUpApplication();

    // One server link at most (the desktop's and the browser's way to hand one over), and
    // nothing else: Qt's own options are taken out of the arguments already.
    const velmora::LauncherArguments arguments =
        velmora::ReadLauncherArguments(QApplication::arguments().mid(1));
    if (!arguments.refused.isEmpty()) {
        std::fputs(arguments.refused.toLocal8Bit().constData(), stderr);
        std::fputs("\n", stderr);
        velmora::QtDialogs().showMessage(arguments.refused);
        return 2;
    }
#ifdef Q_OS_WIN
    // Windows starts a link's handler in whatever folder the browser was in: the installed
    // launcher's program folder is its own.
    if (!arguments.link.isEmpty()) {
        QDir::setCurrent(QApplication::applicationDirPath());
    }
#endif

    // A launcher of this user and folder that runs already comes forward instead. The folder as
    // the system names it: bytes on Linux, whatever letters they hold.
    std::error_code noFolder;  // said by the window, which has nothing to work on then
    const std::filesystem::path folder = std::filesystem::current_path(noFolder);
    velmora::SingleInstance instance(velmora::SingleInstance::KeyFor(folder), folder);
    switch (instance.claimOrHandOver(arguments.link)) {
        case velmora::SingleInstance::Outcome::Run:
            break;
        case velmora::SingleInstance::Outcome::HandedOver:
            return EXIT_SUCCESS;
        case velmora::SingleInstance::Outcome::NoAnswer:
            velmora::QtDialogs().showMessage(velmora::LauncherNotAnsweringText());
            return EXIT_FAILURE;
        case velmora::SingleInstance::Outcome::Unreachable:
            velmora::QtDialogs().showMessage(
                velmora::LauncherUnreachableText(instance.folderError().message()));
            return EXIT_FAILURE;
    }
    instance.listen();
    velmora::platform::SystemPlatform platform;
    velmora::QtDialogs dialogs;
    velmora::discovery::SystemNetwork network;
    velmora::TForm1 form(platform, dialogs, network);
    if (!form.hasAppFolder()) {
        return EXIT_FAILURE;  // told why already; there is nothing to work on
    }
    dialogs.setOwner(&form);
    instance.setWindow(&form);
    form.showAsPlaced();
    QTimer::singleShot(0, &form, [&form, &instance, link = arguments.link] {
        if (!link.isEmpty()) {
            form.openJoinLink(link);
        }
        instance.takeMessages([&form](const QString& handed) { form.openJoinLink(handed); });
    });
    return application.exec();
}
