// SPDX-License-Identifier: GPL-3.0-or-later
#include "LaunchOptions.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace {

constexpr int UsageError = 2;

const QString HelpText = QStringLiteral(
    "Aufruf: oeltropfen [--zoom=fit|FAKTOR]\n"
    "Simulation des Öltröpfchenversuchs zur Bestimmung der Elementarladung.\n"
    "\n"
    "Optionen:\n"
    "  --zoom=fit      vergrößert das ganze Fenster so weit, wie der Bildschirm es erlaubt,\n"
    "                  etwa für den Beamer\n"
    "  --zoom=FAKTOR   vergrößert das ganze Fenster um FAKTOR, von 1 bis 3 (z. B. 1,5 oder 1.5)\n"
    "  -h, --help      zeigt diese Hilfe\n"
    "  -v, --version   zeigt die Version\n");

// Qt's own options, which the application object takes out of the arguments when it starts.
struct QtOption {
    const char* Name;
    bool TakesValue;
};
constexpr QtOption QtOptions[] = {
    {"platform", true},        {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true},        {"qwindowtitle", true},  {"session", true},
    {"display", true},         {"geometry", true},           {"style", true},         {"stylesheet", true},
    {"reverse", false},        {"widgetcount", false},       {"nograb", false},       {"dograb", false},
    {"sync", false},
};

LaunchOptions Refused(const QString& Message)
{
    LaunchOptions Result;
    Result.What = LaunchOptions::Action::Refuse;
    Result.Text = QStringLiteral("oeltropfen: %1\nMehr dazu: oeltropfen --help\n").arg(Message);
    Result.ExitStatus = UsageError;
    return Result;
}

LaunchOptions Answered(const QString& Text)
{
    LaunchOptions Result;
    Result.What = LaunchOptions::Action::Answer;
    Result.Text = Text;
    return Result;
}

QString ZoomRange()
{
    return QStringLiteral("fit oder eine Zahl von 1 bis 3");
}

}  // namespace

LaunchOptions ParseLaunchOptions(const QStringList& Arguments)
{
    QCommandLineParser Parser;
    // Qt's options come with one dash and a whole word (-platform xcb); ours read the same with one or two.
    Parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption Zoom(QStringLiteral("zoom"), QString(), QStringLiteral("FAKTOR"));
    const QCommandLineOption Help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption Version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    Parser.addOptions({Zoom, Help, Version});
    for (const QtOption& Option : QtOptions) {
        Parser.addOption(Option.TakesValue
                             ? QCommandLineOption(QString::fromLatin1(Option.Name), QString(), QStringLiteral("x"))
                             : QCommandLineOption(QString::fromLatin1(Option.Name)));
    }

    if (!Parser.parse(Arguments)) {
        if (!Parser.unknownOptionNames().isEmpty()) {
            const QString Name = Parser.unknownOptionNames().constFirst();
            return Refused(QStringLiteral("unbekannte Option „%1%2“")
                               .arg(Name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), Name));
        }
        // The one other failure: an option that takes a value came last, without one.
        return Refused(QStringLiteral("eine Option braucht einen Wert, --zoom etwa %1").arg(ZoomRange()));
    }
    if (Parser.isSet(Help)) {
        return Answered(HelpText);
    }
    if (Parser.isSet(Version)) {
        return Answered(QStringLiteral("oeltropfen %1\n").arg(QStringLiteral(OELTROPFEN_VERSION)));
    }
    if (!Parser.positionalArguments().isEmpty()) {
        return Refused(QStringLiteral("unerwartetes Argument „%1“").arg(Parser.positionalArguments().constFirst()));
    }

    LaunchOptions Result;
    if (!Parser.isSet(Zoom)) {
        return Result;
    }
    const QString Value = Parser.value(Zoom).trimmed();
    if (Value == QStringLiteral("fit")) {
        Result.Zoom.Fit = true;
        return Result;
    }
    // A decimal comma as a German reader writes it, or a point; no signs, exponents or words.
    static const QRegularExpression Number(QStringLiteral(R"(^\d+([.,]\d+)?$)"));
    if (!Number.match(Value).hasMatch()) {
        return Refused(QStringLiteral("„%1“ ist kein Wert für --zoom; erlaubt ist %2").arg(Value, ZoomRange()));
    }
    const double Factor = QString(Value).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    if (Factor < SmallestZoom || Factor > LargestZoom) {
        return Refused(QStringLiteral("--zoom=%1 liegt außerhalb von 1 bis 3").arg(Value));
    }
    Result.Zoom.Factor = Factor;
    return Result;
}
