// One start, as the benchmark times it, shown and painted once; then the program ends. Built
// three ways: the launcher's window made from the program folder that is the working folder; the
// same form with nothing of the launcher's (no settings, language, pictures or handlers); and a
// bare window of 150 plain controls. All are whole processes, so that loading Qt and its plugins
// counts alike for each.
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdlib>
#include <cstring>

#ifdef VELMORA_PROBE_FORM
#include <QScreen>

#include "app/WindowPlacement.h"
#include "ui_TForm1.h"
#endif
#ifdef VELMORA_PROBE_LAUNCHER
#include "FakeDialogs.h"
#include "app/Application.h"
#include "app/TForm1.h"
#include "discovery/SystemNetwork.h"
#include "platform/SystemPlatform.h"
#endif

namespace {

// The yardstick: a window of 150 plain controls, as many as the launcher's window has.
class BareWindow : public QWidget {
public:
    BareWindow() {
        auto* grid = new QGridLayout(this);
        for (int i = 0; i < 150; ++i) {
            QWidget* control = nullptr;
            switch (i % 4) {
                case 0:
                    control = new QLabel(QStringLiteral("Label %1").arg(i));
                    break;
                case 1:
                    control = new QLineEdit(QStringLiteral("text %1").arg(i));
                    break;
                case 2:
                    control = new QCheckBox(QStringLiteral("Option %1").arg(i));
                    break;
                default:
                    control = new QPushButton(QStringLiteral("Button %1").arg(i));
                    break;
            }
            grid->addWidget(control, i / 6, i % 6);
        }
    }
};

int ShowOnce(QWidget& window) {
    window.show();
    QCoreApplication::processEvents();
    return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
#ifdef VELMORA_PROBE_LAUNCHER
    using namespace velmora;
    SetUpApplication();
    platform::SystemPlatform platform("secret.key");
    test::FakeDialogs dialogs;
    discovery::SystemNetwork network;
    TForm1 window(platform, dialogs, network);
    const int status = ShowOnce(window);
    // Anything said at start-up would be a start that the yardstick does not make.
    return dialogs.errors.isEmpty() && dialogs.messages.isEmpty() ? status : EXIT_FAILURE;
#elif defined(VELMORA_PROBE_FORM)
    Q_INIT_RESOURCE(velmora);
    QWidget window;
    Ui::TForm1 form;
    form.setupUi(&window);
    // As large as the launcher's first window, so that both paint as much.
    window.resize(velmora::FirstWindowSize(QGuiApplication::primaryScreen()->availableGeometry(),
                                           window.minimumSizeHint().expandedTo(window.size())));
    return ShowOnce(window);
#else
    BareWindow window;
    return ShowOnce(window);
#endif
}
