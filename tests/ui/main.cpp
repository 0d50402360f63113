// SPDX-License-Identifier: GPL-3.0-or-later
// The UI tests' entry point: the application object comes first, offscreen.
#include <QApplication>

#include <gtest/gtest.h>

#include "messages/MessageManager.h"
#include "ui/common/QtText.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A desktop's scaling settings would change the screen the tests measure against:
    // they always see one at 96 dpi and scale 1.
    for (const char* scaling : { "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI",
             "QT_ENABLE_HIGHDPI_SCALING", "QT_AUTO_SCREEN_SCALE_FACTOR",
             "QT_SCALE_FACTOR_ROUNDING_POLICY", "QT_USE_PHYSICAL_DPI" })
        qunsetenv(scaling);
    QApplication application(argc, argv);
    // As the program's composition root does: the tests that load a message file see it
    // in the widgets.
    InstallMessageTable(&MessageManager::Instance());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
