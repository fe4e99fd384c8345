// What the two ends of the single-instance hand-over say to each other, and
// how long each side waits; shared by the channel of every system.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace velmora::platform::handover {

inline const QByteArray kHeader = QByteArrayLiteral("VELMORA-OPEN/1\n");
inline const QByteArray kAnswer = QByteArrayLiteral("OK\n");

// How long a later start waits to be let in by the running program (a
// refused or missing socket fails at once) and for each step after that.
constexpr int kConnectTimeoutMs = 250;
constexpr int kAnswerTimeoutMs = 3000;
// A client that has not sent its whole message by then is dropped.
constexpr int kClientDeadlineMs = 3000;

// A whole message has arrived when it ends with the end marker: paths are
// never empty and hold no NUL, so two NULs in a row (or a NUL right after
// the header) can only be the end.
inline bool Complete(const QByteArray& buffer) {
    if (buffer.size() <= kHeader.size() || !buffer.endsWith('\0')) return false;
    return buffer.size() == kHeader.size() + 1 || buffer.endsWith(QByteArrayView("\0\0", 2));
}

}  // namespace velmora::platform::handover
