// Dotted version numbers ("1.10.0") read and compared part by part.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::update {

// The parts of a dotted version: two or more runs of decimal digits joined
// by single dots, nothing else ("1.3", "1.10.0"); none for any other text.
std::optional<QStringList> ParseDottedVersion(const QString& text);

// Negative, zero or positive as a is older than, the same as or newer than
// b; parts compared as whole numbers of any length, a missing part as 0.
int CompareVersions(const QStringList& a, const QStringList& b);

}  // namespace velmora::update
