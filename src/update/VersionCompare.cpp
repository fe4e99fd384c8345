/*
 * Splits dotted versions into digit strings and compares them without turning them into integers,
 * so a long part cannot overflow. CompareVersions relies on digits-only parts, as
 * ParseDottedVersion returns them.
 */
#include "update/VersionCompare.h"

namespace velmora::update {

namespace {

// A run of digits without its leading zeros ("007" -> "7", "0" -> "").
QStringView Significant(QStringView digits) {
    qsizetype start = 0;
    while (start < digits.size() && digits[start] == QLatin1Char('0')) ++start;
    return digits.sliced(start);
}

int CompareNumbers(QStringView a, QStringView b) {
    a = Significant(a);
    b = Significant(b);
    // Without leading zeros the longer run is the larger number: "10" beats "9" although '1' sorts
    // before '9'.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);  // same length: digit by digit
}

}  // namespace

std::optional<QStringList> ParseDottedVersion(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() < 2) return std::nullopt;
    for (const QString& part : parts) {
        // The split keeps empty parts, so "1..2", ".1" and "1." end here.
        if (part.isEmpty()) return std::nullopt;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    }
    return parts;
}

int CompareVersions(const QStringList& a, const QStringList& b) {
    const qsizetype count = qMax(a.size(), b.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QString left = i < a.size() ? a[i] : QString();
        // An empty part equals "0" once zeros are stripped, so 1.3 equals 1.3.0.
        const QString right = i < b.size() ? b[i] : QString();
        const int order = CompareNumbers(left, right);
        if (order != 0) return order < 0 ? -1 : 1;
    }
    return 0;
}

}  // namespace velmora::update
