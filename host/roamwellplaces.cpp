// roamwell-places: prints, as JSON, what the "travel/mapsearch" channel answers for a search,
// a geocode or a reverse lookup, so the place data can be checked by hand or by script.
//
//   roamwell-places geocode QUERY [--lat N --lng N] [--radius N]
//   roamwell-places search QUERY --lat N --lng N [--radius N]
//   roamwell-places reverse --lat N --lng N
//
// Numbers go to the channel as numbers; a value that is not a number goes as text, as a caller
// that sent text would, and gets the channel's answer to that.

#include "engine/binarymessenger.h"
#include "engine/channelerrors.h"
#include "engine/methodchannel.h"
#include "host/mapsearchplugin.h"
#include "host/placeservices.h"
#include "platform/places/gazetteer.h"
#include "platform/services/storedpreferencesplugin.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace {

// Appends the text as a quoted JSON string. It walks UTF-16 units, so a character outside the
// basic plane passes through as its two surrogates, in order and unchanged.
void writeString(QString &out, std::string_view text)
{
    out += QLatin1Char('"');
    for (const QChar c : QString::fromUtf8(text)) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
}

// JSON of a channel value; a double keeps a fraction part so it never reads as an integer.
void writeJson(QString &out, const engine::Value &value, int depth)
{
    // Items sit one level deeper than their closing bracket: at depth 0 they are indented by 2
    // spaces and the bracket by none, at depth 1 by 4 and 2. The opening bracket follows whatever
    // is already on the line, so the caller writes the indent before a nested value.
    const QString indent(2 * (depth + 1), QLatin1Char(' '));
    const QString closing(2 * depth, QLatin1Char(' '));
    if (value.isNull()) {
        out += QStringLiteral("null");
    } else if (value.isBool()) {
        out += *value.asBool() ? QStringLiteral("true") : QStringLiteral("false");
    } else if (value.isInteger()) {
        out += QString::number(*value.asInteger());
    } else if (value.isDouble()) {
        const double d = *value.asDouble();
        // The shortest form that reads back as the same double is used. 5.0 comes out as "5" and
        // gets ".0" added, while 2.5 and 1e+20 stay as they are. JSON has no infinity or NaN, so
        // those become null and must skip the suffix too.
        QString number = std::isfinite(d) ? QString::number(d, 'g', QLocale::FloatingPointShortest) : QStringLiteral("null");
        if (std::isfinite(d) && !number.contains(QLatin1Char('.')) && !number.contains(QLatin1Char('e')))
            number += QStringLiteral(".0");
        out += number;
    } else if (const auto text = value.asString()) {
        writeString(out, *text);
    } else if (const auto *list = value.asList()) {
        // Empty containers return early to stay on one line as [] or {}.
        if (list->empty()) {
            out += QStringLiteral("[]");
            return;
        }
        out += QStringLiteral("[\n");
        for (std::size_t i = 0; i < list->size(); ++i) {
            out += indent;
            writeJson(out, (*list)[i], depth + 1);
            out += i + 1 < list->size() ? QStringLiteral(",\n") : QStringLiteral("\n");
        }
        out += closing + QLatin1Char(']');
    } else if (const auto *map = value.asMap()) {
        if (map->empty()) {
            out += QStringLiteral("{}");
            return;
        }
        out += QStringLiteral("{\n");
        for (std::size_t i = 0; i < map->size(); ++i) {
            out += indent;
            const auto &[key, item] = (*map)[i];
            // A JSON key must be a string, so a channel key of another type is written as its
            // debug text in quotes.
            if (const auto name = key.asString())
                writeString(out, *name);
            else
                writeString(out, key.debugString());
            out += QStringLiteral(": ");
            writeJson(out, item, depth + 1);
            out += i + 1 < map->size() ? QStringLiteral(",\n") : QStringLiteral("\n");
        }
        out += closing + QLatin1Char('}');
    } else {
        // A value of a kind with no branch above still gives valid JSON, as quoted debug text.
        writeString(out, value.debugString());
    }
}

// Returns 2 so that a script can tell a wrong command line from an error answered by the channel,
// which ends with 1. The text goes to stderr, leaving stdout for JSON.
int usage()
{
    std::fputs("usage: roamwell-places geocode QUERY [--lat N --lng N] [--radius N]\n"
               "       roamwell-places search QUERY --lat N --lng N [--radius N]\n"
               "       roamwell-places reverse --lat N --lng N\n",
               stderr);
    return 2;
}

// The whole text must parse, with a point as the decimal sign whatever the locale: "48.85" becomes
// a double, "48,85" and "12km" stay text. A whole number such as "12" is sent as a double too.
engine::Value numberOrText(const QString &text)
{
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok ? engine::Value(number) : engine::Value(text.toStdString());
}

} // namespace

int main(int argc, char *argv[])
{
    // The application object comes first because dataFilePath looks beside the executable only
    // when one exists, and because it owns the network objects made below.
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Roamwell"));
    QCoreApplication::setApplicationName(QStringLiteral("Roamwell"));

    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    QString method;
    if (command == u"geocode")
        method = QStringLiteral("geocode");
    else if (command == u"search")
        method = QStringLiteral("localSearch");
    else if (command == u"reverse")
        method = QStringLiteral("reverseGeocode");
    else
        return usage();

    engine::ValueMap arguments;
    QStringList words;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        // An option takes the next argument whatever it looks like, so a negative coordinate as in
        // "--lat -33.9" works. An option at the very end has no value and leads to the usage text.
        const char *key = arg == u"--lat" ? "latitude" : arg == u"--lng" ? "longitude" : arg == u"--radius" ? "radiusMeters" : nullptr;
        if (key) {
            if (i + 1 >= args.size())
                return usage();
            arguments.emplace_back(engine::Value(key), numberOrText(args[++i]));
        } else if (arg.startsWith(QStringLiteral("--"))) {
            return usage();
        } else {
            words << arg;
        }
    }
    if (method != u"reverseGeocode") {
        if (words.isEmpty())
            return usage();
        // Words are joined with single spaces, so New York needs no shell quotes. Options may
        // stand between the words without changing the query.
        arguments.insert(arguments.begin(), {engine::Value("query"), engine::Value(words.join(QLatin1Char(' ')).toStdString())});
    } else if (!words.isEmpty()) {
        // A reverse lookup takes no free text, so a stray word is refused rather than ignored.
        return usage();
    }

    platform::StoredPreferencesPlugin preferences;
    engine::BinaryMessenger messenger;
    // None of the three commands asks for the current location, so the factory can return null.
    host::MapSearchPlugin plugin(host::makePlaceSource(host::makeGazetteer(), preferences, &app),
                                 [](QObject *) -> corelocation::LocationManager * { return nullptr; });
    const engine::MethodChannel channel(QStringLiteral("travel/mapsearch"), messenger);
    channel.setMethodCallHandler(
        [&plugin](const engine::MethodCall &call, const engine::MethodResult &result) { plugin.handleMethodCall(call, result); });

    // Both reply handlers write to these locals by reference, so the locals have to stay alive
    // until the event loop has ended.
    int status = 0;
    QString out;
    channel.invoke(
        method, engine::Value(std::move(arguments)),
        [&](const engine::Value &reply) {
            writeJson(out, reply, 0);
            QCoreApplication::exit(0);
        },
        [&](std::exception_ptr error) {
            // Failures are printed to stdout as JSON as well, under a single "error" key, so a
            // script parses one format and uses the exit status to tell them apart.
            engine::ValueMap failure;
            try {
                std::rethrow_exception(error);
            } catch (const engine::PlatformError &e) {
                failure.emplace_back(engine::Value("code"), engine::Value(e.code().toStdString()));
                // A missing message is kept as null, which differs from an empty one.
                failure.emplace_back(engine::Value("message"),
                                     e.message() ? engine::Value(e.message()->toStdString()) : engine::Value());
                failure.emplace_back(engine::Value("details"), e.details());
            } catch (const std::exception &e) {
                // Exceptions other than PlatformError carry no code of their own, so they get the
                // code "error" and no details.
                failure.emplace_back(engine::Value("code"), engine::Value("error"));
                failure.emplace_back(engine::Value("message"), engine::Value(e.what()));
            }
            writeJson(out, engine::Value(engine::ValueMap{{engine::Value("error"), engine::Value(std::move(failure))}}), 0);
            status = 1;
            QCoreApplication::exit(1);
        });
    app.exec();
    QTextStream(stdout) << out << '\n';
    return status;
}
