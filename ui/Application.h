// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Application-wide set-up: the program's names, its look, Qt's own texts in German, the layout's font and the box
// that shows an error.

#include <QFont>
#include <QString>

// Title of the application: the window's title and the title of the error box.
inline const QString ApplicationTitle = QStringLiteral("Öltröpfchenversuch: Schweben → Fallen");

// Fusion style and a fixed palette, so the window does not take its look from the desktop theme.
void SetUpApplicationLook();

// The application's names: its name, the name the window system shows (the window title), and the desktop file's id,
// by which the desktop matches the window to its launcher and icon (on Wayland, the window's app id).
void SetApplicationIdentity();

// One of the layout's fonts: its character height in the layout's pixels, before enlarging.
struct LayoutFontKind {
    int PixelHeight;
    bool Bold = false;
};

// The layout's sans-serif at a character height in pixels, enlarged with the layout's current factor.
QFont LayoutFont(int PixelHeight, bool Bold = false);
inline QFont LayoutFont(LayoutFontKind Kind)
{
    return LayoutFont(Kind.PixelHeight, Kind.Bold);
}

// Sets the FPU to the simulation's precision now and again before every event the application handles (the run loop
// sets it every pass as well): a DLL that the platform loads may lower it at any time.
void KeepExtendedPrecision();

// Adds the fonts in the folder "fonts" beside the program, if there is one: the Windows build brings the layout's
// fonts along, since Windows has none of them; on Linux they come from the system and the folder does not exist.
void LoadShippedFonts();

// Qt's own texts (context menus, the error box's button) in German, whatever the locale; English if Qt's German
// translations are not installed.
void LoadPlatformTranslations();

// The stop box for an error that escaped a handler (title: ApplicationTitle, one OK button).
void ShowHandlerError(const QString& Message);
