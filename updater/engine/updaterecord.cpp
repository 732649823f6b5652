/*
 * Turns one update attempt into a flat JSON object and back. toJson normalises and shortens the
 * fields; fromJson holds each field to a type and a limit, builds the result in a local record and
 * hands it over only after the last check. Both directions use the key names below, so changing
 * one makes lines already in a history unreadable or loses that field from them.
 */
#include "updaterecord.h"

#include <QJsonValue>
#include <QRegularExpression>

namespace {
const QLatin1String kTime("time");
const QLatin1String kTransport("transport");
const QLatin1String kDevice("device");
const QLatin1String kBoard("board");
const QLatin1String kBefore("firmwareBefore");
const QLatin1String kAfter("firmwareAfter");
const QLatin1String kFile("file");
const QLatin1String kImageSize("imageSize");
const QLatin1String kSha256("sha256");
const QLatin1String kText("text");
const QLatin1String kOutcome("outcome");
const QLatin1String kState("state");
const QLatin1String kMessage("message");
const QLatin1String kDuration("durationMs");

// JSON numbers are doubles: whole numbers up to 2^53 come back exactly.
constexpr double kLargestWhole = 9007199254740992.0;

QString cut(const QString &text, int length)
{
    return text.size() > length ? text.left(length) : text;
}

// A missing key counts as empty text, so optional fields pass and fromJson checks afterwards the
// ones it needs. A JSON null is not missing: it is no string and is refused. Text over the limit
// is refused, not cut.
bool readText(const QJsonObject &object, QLatin1String key, int length, QString *out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined()) {
        out->clear();
        return true;
    }
    if (!value.isString() || value.toString().size() > length)
        return false;
    *out = value.toString();
    return true;
}

bool readWhole(const QJsonObject &object, QLatin1String key, double lowest, qint64 *out)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // The range is tested before the cast, because converting a double that does not fit qint64 is
    // undefined; written as a negation, the test also stops NaN. A fraction fails last: 1.5 casts
    // to 1, which differs.
    if (!(number >= lowest && number <= kLargestWhole) || number != qint64(number))
        return false;
    *out = qint64(number);
    return true;
}
} // namespace

QJsonObject UpdateRecord::toJson() const
{
    // transport, outcome and state go in uncut, so they must stay within the 16 characters
    // fromJson accepts.
    QJsonObject object{
        {kTime, time.toUTC().toString(Qt::ISODate)},
        {kTransport, transport},
        {kDevice, cut(device, kMaxTextLength)},
        {kFile, cut(file, kMaxTextLength)},
        {kImageSize, double(imageSize)},
        {kSha256, sha256},
        {kText, cut(text, kMaxTextLength)},
        {kOutcome, outcome},
        {kState, state},
        {kMessage, cut(message, kMaxMessageLength)},
        {kDuration, double(durationMs)},
    };
    // Eight padded digits make the text exactly the ten characters fromJson allows: 0x1a2b becomes
    // "0x00001a2b". Leaving the key out keeps an unknown board apart from board 0.
    if (hasBoard)
        object.insert(kBoard, QStringLiteral("0x%1").arg(board, 8, 16, QLatin1Char('0')));
    if (!firmwareBefore.isEmpty())
        object.insert(kBefore, cut(firmwareBefore, kMaxTextLength));
    if (!firmwareAfter.isEmpty())
        object.insert(kAfter, cut(firmwareAfter, kMaxTextLength));
    return object;
}

bool UpdateRecord::fromJson(const QJsonObject &object, UpdateRecord *record)
{
    UpdateRecord r;
    QString time;
    if (!readText(object, kTime, 64, &time))
        return false;
    r.time = QDateTime::fromString(time, Qt::ISODate);
    if (!r.time.isValid())
        return false;
    QString board;
    if (!readText(object, kTransport, 16, &r.transport) ||
        !readText(object, kDevice, kMaxTextLength, &r.device) ||
        !readText(object, kBoard, 10, &board) ||
        !readText(object, kBefore, kMaxTextLength, &r.firmwareBefore) ||
        !readText(object, kAfter, kMaxTextLength, &r.firmwareAfter) ||
        !readText(object, kFile, kMaxTextLength, &r.file) ||
        !readText(object, kSha256, 64, &r.sha256) ||
        !readText(object, kText, kMaxTextLength, &r.text) ||
        !readText(object, kOutcome, 16, &r.outcome) || !readText(object, kState, 16, &r.state) ||
        !readText(object, kMessage, kMaxMessageLength, &r.message))
        return false;
    // readText lets missing keys through as empty text, so the two required names are caught here.
    if (r.transport.isEmpty() || r.outcome.isEmpty())
        return false;
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    if (!r.sha256.isEmpty() && !hex.match(r.sha256).hasMatch())
        return false;
    if (!board.isEmpty()) {
        bool ok = false;
        // Without the "0x" prefix ok stays false, and the whole record is refused.
        r.board = board.startsWith(QLatin1String("0x")) ? board.mid(2).toUInt(&ok, 16) : 0;
        if (!ok)
            return false;
        r.hasBoard = true;
    }
    // Numbers, unlike texts, must be present. -1 is let through for the image size because it
    // stands for a size not known.
    if (!readWhole(object, kImageSize, -1, &r.imageSize) ||
        !readWhole(object, kDuration, 0, &r.durationMs))
        return false;
    *record = r;
    return true;
}
