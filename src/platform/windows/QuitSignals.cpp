// Windows ends a program with window messages (handled by Qt as a quit), not
// with signals: nothing to turn into a quit here.
#include "platform/QuitSignals.h"

#include <utility>

namespace velmora::platform {

struct QuitSignals::Saved {};

QuitSignals::QuitSignals(std::function<void()> quit, QObject* parent) : QObject(parent), quit_(std::move(quit)) {}

QuitSignals::~QuitSignals() = default;

void QuitSignals::Restore() {}

void QuitSignals::Arrived() {}

}  // namespace velmora::platform
