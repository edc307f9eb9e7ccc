// SPDX-License-Identifier: GPL-3.0-or-later
#include "JpegPage.h"

#include <QFile>

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

struct JpegErrorManager {
    jpeg_error_mgr Base;
    std::jmp_buf Escape;
    bool CorruptData = false;
};

[[noreturn]] static void ErrorExit(j_common_ptr Info)
{
    std::longjmp(reinterpret_cast<JpegErrorManager*>(Info->err)->Escape, 1);
}

// The program writes no log: libjpeg must stay silent on stderr.
static void OutputMessage(j_common_ptr)
{
}

// Level -1 is a corrupt-data warning (truncated file, bad entropy data); a damaged page stays blank rather
// than showing the grey padding libjpeg fills in.
static void EmitMessage(j_common_ptr Info, int Level)
{
    if (Level < 0) {
        reinterpret_cast<JpegErrorManager*>(Info->err)->CorruptData = true;
    }
}

// libjpeg takes a fast Huffman path that skips invalid codes without a warning whenever a few kilobytes lie in
// its buffer; feeding it in small chunks keeps it on the checking path.
constexpr size_t JpegChunkSize = 1024;

struct JpegChunkSource {
    jpeg_source_mgr Base;
    const JOCTET* Data;
    size_t Size;
    size_t Offset;
};

static void InitSource(j_decompress_ptr)
{
}

static boolean FillInputBuffer(j_decompress_ptr Info)
{
    static const JOCTET EndOfImage[2] = {0xFF, JPEG_EOI};
    auto* Source = reinterpret_cast<JpegChunkSource*>(Info->src);
    if (Source->Offset >= Source->Size) {
        // Running out of data is a truncated file: warn (counted as damage) and end the image.
        WARNMS(Info, JWRN_JPEG_EOF);
        Source->Base.next_input_byte = EndOfImage;
        Source->Base.bytes_in_buffer = 2;
        return TRUE;
    }
    const size_t Count = std::min(JpegChunkSize, Source->Size - Source->Offset);
    Source->Base.next_input_byte = Source->Data + Source->Offset;
    Source->Base.bytes_in_buffer = Count;
    Source->Offset += Count;
    return TRUE;
}

static void SkipInputData(j_decompress_ptr Info, long Count)
{
    if (Count <= 0) {
        return;
    }
    jpeg_source_mgr* Source = Info->src;
    auto Remaining = static_cast<size_t>(Count);
    while (Remaining > Source->bytes_in_buffer) {
        Remaining -= Source->bytes_in_buffer;
        FillInputBuffer(Info);
    }
    Source->next_input_byte += Remaining;
    Source->bytes_in_buffer -= Remaining;
}

static void TermSource(j_decompress_ptr)
{
}

// Kept apart from DecodeJpeg so that no C++ object with a destructor lives in the frame longjmp leaves.
static bool DecodeInto(const JOCTET* Bytes, size_t Size, QImage& Out)
{
    jpeg_decompress_struct Info;
    JpegErrorManager Errors;
    Info.err = jpeg_std_error(&Errors.Base);
    Errors.Base.error_exit = ErrorExit;
    Errors.Base.output_message = OutputMessage;
    Errors.Base.emit_message = EmitMessage;
    if (setjmp(Errors.Escape)) {
        jpeg_destroy_decompress(&Info);
        return false;
    }
    jpeg_create_decompress(&Info);
    JpegChunkSource Source;
    Source.Base.next_input_byte = nullptr;
    Source.Base.bytes_in_buffer = 0;
    Source.Base.init_source = InitSource;
    Source.Base.fill_input_buffer = FillInputBuffer;
    Source.Base.skip_input_data = SkipInputData;
    Source.Base.resync_to_restart = jpeg_resync_to_restart;
    Source.Base.term_source = TermSource;
    Source.Data = Bytes;
    Source.Size = Size;
    Source.Offset = 0;
    Info.src = &Source.Base;
    jpeg_read_header(&Info, TRUE);
    Info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&Info);
    if (Info.output_components != 3 || Errors.CorruptData) {
        jpeg_destroy_decompress(&Info);
        return false;
    }
    Out = QImage(static_cast<int>(Info.output_width), static_cast<int>(Info.output_height), QImage::Format_RGB888);
    if (Out.isNull()) {
        jpeg_destroy_decompress(&Info);
        return false;
    }
    while (Info.output_scanline < Info.output_height) {
        JSAMPROW Row = Out.scanLine(static_cast<int>(Info.output_scanline));
        jpeg_read_scanlines(&Info, &Row, 1);
    }
    jpeg_finish_decompress(&Info);
    const bool Damaged = Errors.CorruptData;
    jpeg_destroy_decompress(&Info);
    return !Damaged;
}

QImage DecodeJpeg(const QByteArray& Data)
{
    if (Data.isEmpty()) {
        return QImage();
    }
    QImage Out;
    if (!DecodeInto(reinterpret_cast<const JOCTET*>(Data.constData()), static_cast<size_t>(Data.size()), Out)) {
        return QImage();
    }
    return Out;
}

const QImage& TJPEGImage::Picture()
{
    if (!FTried) {
        FTried = true;
        FDecoded = DecodeJpeg(FJpegData);
    }
    return FDecoded;
}

static const char* PageResource(InfoPage Page)
{
    switch (Page) {
    case InfoPage::Instructions:
        return ":/pages/instructions.jpg";
    case InfoPage::Constants:
        return ":/pages/constants.jpg";
    case InfoPage::Information:
        break;
    }
    return ":/pages/information.jpg";
}

QByteArray EmbeddedPageData(InfoPage Page)
{
    QFile File(QString::fromLatin1(PageResource(Page)));
    if (!File.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return File.readAll();
}

QString EmbeddedPageText(InfoPage Page)
{
    // The text lies beside the picture, made from the same source: "information.jpg" and "information.txt".
    QString Name = QString::fromLatin1(PageResource(Page));
    Name.replace(QLatin1String(".jpg"), QLatin1String(".txt"));
    QFile File(Name);
    if (!File.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(File.readAll()).trimmed();
}

QSize PageSize(InfoPage Page)
{
    switch (Page) {
    case InfoPage::Information:
        return QSize(746, 641);
    case InfoPage::Instructions:
        return QSize(746, 301);
    case InfoPage::Constants:
        return QSize(746, 243);
    }
    return QSize();
}
