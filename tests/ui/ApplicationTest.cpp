// SPDX-License-Identifier: GPL-3.0-or-later
// The application-wide set-up: the names by which the desktop knows the program.

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QString>
#include <QStringList>

#include "Application.h"

TEST(ApplicationIdentity, TheDesktopFileIdNamesTheInstalledDesktopFile)
{
    SetApplicationIdentity();
    // The desktop finds the launcher by this id (on Wayland the window's app id), and on X11 by the window class.
    QFile Desktop(QStringLiteral(OELTROPFEN_PACKAGING_DIR "/") + QGuiApplication::desktopFileName() +
                  QStringLiteral(".desktop"));
    ASSERT_TRUE(Desktop.open(QIODevice::ReadOnly)) << Desktop.fileName().toStdString();
    const QStringList Lines = QString::fromUtf8(Desktop.readAll()).split(QLatin1Char('\n'));
    EXPECT_TRUE(Lines.contains(QStringLiteral("StartupWMClass=") + QApplication::applicationName()));
    EXPECT_EQ(QApplication::applicationDisplayName(), ApplicationTitle);
}
