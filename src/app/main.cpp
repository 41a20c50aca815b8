#include <QApplication>

#include "app/Dialogs.h"
#include "app/TForm1.h"
#include "platform/SystemPlatform.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora"));

    velmora::platform::SystemPlatform platform;
    velmora::QtDialogs dialogs;
    velmora::TForm1 form(platform, dialogs);
    dialogs.setOwner(&form);
    form.show();
    return application.exec();
}
