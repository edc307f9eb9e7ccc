// SPDX-License-Identifier: GPL-3.0-or-later
#include "Application.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTranslator>
#include <algorithm>

#include "Runtime.h"
#include "Zoom.h"

namespace {

// Fusion with the sizes of its sliders, indicators and arrows enlarged with the layout; everything else it draws
// into the rectangles the enlarged layout gives it. At the layout's own size it is Fusion itself, so the same style
// serves a window whose factor changes while it is shown.
class ZoomedStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric Metric, const QStyleOption* Option, const QWidget* Widget) const override
    {
        const int Value = QProxyStyle::pixelMetric(Metric, Option, Widget);
        switch (Metric) {
        case PM_SliderThickness:
        case PM_SliderLength:
        case PM_SliderControlThickness:
        case PM_SliderTickmarkOffset:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_RadioButtonLabelSpacing:
        case PM_CheckBoxLabelSpacing:
            return Zoomed(Value);
        default:
            return Value;
        }
    }

    void drawPrimitive(PrimitiveElement Element, const QStyleOption* Option, QPainter* Painter,
                       const QWidget* Widget) const override
    {
        if ((Element != PE_IndicatorArrowUp && Element != PE_IndicatorArrowDown) || LayoutZoom() == 1.0) {
            QProxyStyle::drawPrimitive(Element, Option, Painter, Widget);
            return;
        }
        // Fusion's arrow keeps its size in any button; drawn here as the same triangle, enlarged and smooth.
        const QRectF Area = Option->rect;
        const double Width = std::min({static_cast<double>(Zoomed(8)), Area.width(), Area.height()});
        const double Height = Width * 8.0 / 14.0;
        const QPointF Centre = Area.center() + QPointF(0.5, 0.5);
        const double Top = Centre.y() - Height / 2, Bottom = Centre.y() + Height / 2;
        const double Tip = Element == PE_IndicatorArrowUp ? Top : Bottom;
        const double Base = Element == PE_IndicatorArrowUp ? Bottom : Top;
        const QPointF Triangle[] = {{Centre.x() - Width / 2, Base}, {Centre.x() + Width / 2, Base}, {Centre.x(), Tip}};
        Painter->save();
        Painter->setRenderHint(QPainter::Antialiasing);
        Painter->setPen(Qt::NoPen);
        Painter->setBrush(Option->palette.color(QPalette::ButtonText));
        Painter->drawPolygon(Triangle, 3);
        Painter->restore();
    }
};

// Puts the FPU back to the simulation's precision before every event is handled, so that a handler computes in it
// even after a DLL lowered it.
class PrecisionGuard : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        UseExtendedPrecision();
        return QObject::eventFilter(Watched, Event);
    }
};

}  // namespace

void KeepExtendedPrecision()
{
    UseExtendedPrecision();
    QCoreApplication::instance()->installEventFilter(new PrecisionGuard(QCoreApplication::instance()));
}

void SetApplicationIdentity()
{
    QApplication::setApplicationName(QStringLiteral("oeltropfen"));
    // Equal to the window title, so the window system adds nothing to the title.
    QApplication::setApplicationDisplayName(ApplicationTitle);
    QGuiApplication::setDesktopFileName(QStringLiteral(OELTROPFEN_APP_ID));
}

void SetUpApplicationLook()
{
    QStyle* Fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    QApplication::setStyle(new ZoomedStyle(Fusion));
    QPalette Palette = QApplication::style()->standardPalette();
    for (QPalette::ColorGroup Group : {QPalette::Active, QPalette::Inactive}) {
        Palette.setColor(Group, QPalette::WindowText, Qt::black);
        Palette.setColor(Group, QPalette::Window, Qt::white);
        Palette.setColor(Group, QPalette::Base, Qt::white);
        Palette.setColor(Group, QPalette::Text, Qt::black);
        Palette.setColor(Group, QPalette::ButtonText, Qt::black);
    }
    QApplication::setPalette(Palette);
}

QFont LayoutFont(int PixelHeight, bool Bold)
{
    QFont Font;
    Font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    Font.setPixelSize(Zoomed(PixelHeight));
    Font.setBold(Bold);
#ifdef __EMSCRIPTEN__
    // The desktop's usual font settings hint vertically only; the browser platform has none and would not hint.
    Font.setHintingPreference(QFont::PreferVerticalHinting);
#endif
    return Font;
}

void LoadShippedFonts()
{
    const QDir Folder(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    for (const QString& Name : Folder.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name)) {
        QFontDatabase::addApplicationFont(Folder.filePath(Name));
    }
}

void LoadPlatformTranslations()
{
    // Lives as long as the application; installed before any widget exists, so every Qt text comes out German.
    static QTranslator Translator;
    if (Translator.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&Translator);
    }
}

void ShowHandlerError(const QString& Message)
{
    QMessageBox Box(QMessageBox::Critical, ApplicationTitle, Message, QMessageBox::Ok, QApplication::activeWindow());
    Box.exec();
}
