#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/Application.h"

// The window tests drive the real window, offscreen.
int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    velmora::SetUpApplication();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
