// SPDX-License-Identifier: GPL-3.0-or-later
#include "Zoom.h"

#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "LayoutZoom.h"

namespace {

double Factor = 1.0;
// Each placed control remembers its top-left corner in its parent's layout pixels, from which its children's
// window coordinates follow.
const char* const LayoutPositionProperty = "oeltropfenLayoutPosition";
// A control placed by its bounds keeps them, and one with a layout font its kind, for another factor.
const char* const LayoutBoundsProperty = "oeltropfenLayoutBounds";
const char* const FontHeightProperty = "oeltropfenLayoutFontHeight";
const char* const FontBoldProperty = "oeltropfenLayoutFontBold";

QPoint LayoutOrigin(const QWidget* Widget)
{
    QPoint Origin;
    for (; Widget != nullptr; Widget = Widget->parentWidget()) {
        const QVariant Position = Widget->property(LayoutPositionProperty);
        if (!Position.isValid()) {
            break;
        }
        Origin += Position.toPoint();
    }
    return Origin;
}

QPoint ZoomedPoint(QPoint Point)
{
    return {ZoomedEdge(Factor, Point.x()), ZoomedEdge(Factor, Point.y())};
}

}  // namespace

void SetLayoutZoom(double NewFactor)
{
    Factor = NewFactor;
}

double LayoutZoom()
{
    return Factor;
}

double FitZoom(QSize ClientArea, double Smallest)
{
    const double Fit = std::min(static_cast<double>(ClientArea.width()) / LayoutExtent.width(),
                                static_cast<double>(ClientArea.height()) / LayoutExtent.height());
    // Three decimals are plenty, and rounding down keeps the rounded edges inside the area.
    return std::clamp(std::floor(Fit * 1000.0) / 1000.0, Smallest, 3.0);
}

int Zoomed(int Length)
{
    return ZoomedEdge(Factor, Length);
}

int ZoomedLine()
{
    return ZoomedLineWidth(Factor);
}

void PlaceControl(QWidget* Control, const QRect& Bounds)
{
    const QPoint ParentAt = LayoutOrigin(Control->parentWidget());
    Control->setProperty(LayoutPositionProperty, Bounds.topLeft());
    Control->setProperty(LayoutBoundsProperty, Bounds);
    const QPoint TopLeft = ZoomedPoint(ParentAt + Bounds.topLeft());
    const QPoint End = ZoomedPoint(ParentAt + Bounds.topLeft() + QPoint(Bounds.width(), Bounds.height()));
    Control->setGeometry(QRect(TopLeft, End - QPoint(1, 1)).translated(-ZoomedPoint(ParentAt)));
}

void PlaceControl(QWidget* Control, QPoint Position, QSize ScreenSize)
{
    const QPoint ParentAt = LayoutOrigin(Control->parentWidget());
    Control->setProperty(LayoutPositionProperty, Position);
    Control->setGeometry(QRect(ZoomedPoint(ParentAt + Position) - ZoomedPoint(ParentAt), ScreenSize));
}

void UseLayoutFont(QWidget* Control, LayoutFontKind Font)
{
    Control->setProperty(FontHeightProperty, Font.PixelHeight);
    Control->setProperty(FontBoldProperty, Font.Bold);
    Control->setFont(LayoutFont(Font));
}

void PlaceControlsAgain(QWidget& Window)
{
    // Each control's place follows from the layout's numbers alone, not from its parent's geometry, so the order
    // does not matter.
    for (QWidget* Control : Window.findChildren<QWidget*>()) {
        const QVariant Bounds = Control->property(LayoutBoundsProperty);
        if (Bounds.isValid()) {
            PlaceControl(Control, Bounds.toRect());
        }
        const QVariant FontHeight = Control->property(FontHeightProperty);
        if (FontHeight.isValid()) {
            UseLayoutFont(Control, {FontHeight.toInt(), Control->property(FontBoldProperty).toBool()});
        }
        if (auto* Follower = dynamic_cast<ZoomFollower*>(Control)) {
            Follower->FollowZoom();
        }
    }
}
