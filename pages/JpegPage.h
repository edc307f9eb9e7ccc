// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The information pages: embedded baseline JPEGs, decoded with libjpeg the first time they are shown. QtGui only.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <utility>

// Decodes JPEG data into a 24-bit picture (QImage::Format_RGB888). Returns a null QImage when the data cannot be
// decoded; never ends the process.
QImage DecodeJpeg(const QByteArray& Data);

// A JPEG picture that decodes itself the first time it is needed and keeps the result from then on.
class TJPEGImage {
public:
    explicit TJPEGImage(QByteArray Data) : FJpegData(std::move(Data)) {}
    // The decoded picture; a null QImage when the data failed to decode (the page then stays blank).
    const QImage& Picture();
    bool Decoded() const { return FTried; }

private:
    QByteArray FJpegData;
    QImage FDecoded;
    bool FTried = false;
};

enum class InfoPage { Information, Instructions, Constants };
// The embedded JPEG data of a page.
QByteArray EmbeddedPageData(InfoPage Page);
// The words of a page, one paragraph or formula a line, as a screen reader reads them.
QString EmbeddedPageText(InfoPage Page);
// The page's size in pixels: 746 x 641, 746 x 301, 746 x 243.
QSize PageSize(InfoPage Page);
