// Showing a file in the desktop's file manager through the freedesktop
// interface org.freedesktop.FileManager1 on the session bus.
#pragma once

#include <QString>

#include "platform/PlatformServices.h"

namespace velmora::platform {

inline constexpr int kRevealReplyTimeoutMs = 5000;

// Two steps, as the reveal of the program has always had: first the file
// manager must be reachable (its service runs or can be started on the
// session bus), then it must answer the ShowItems call with the file's URI.
// Without the service (none runs and the bus cannot start one) the
// containing folder is opened instead: Shown when that worked,
// FirstSendFailed when it did not. A file manager that answers ShowItems with
// an error, or not in time, gives SecondSendFailed. The bus is only
// contacted here, never earlier. startupId: the activation token that lets
// the file manager take the focus (see ActivationToken.h), empty for none.
RevealOutcome RevealWithFileManager(const QString& absolutePath,
                                    const QString& startupId = {},
                                    int replyTimeoutMs = kRevealReplyTimeoutMs);

}  // namespace velmora::platform
