// The services that Qt provides alike on every system: the alert sound, the
// key state, message boxes, the web browser and the clipboard. The services
// of each system derive from it and add the scripts, the file manager reveal
// and the clipboard hand-over at exit.
#pragma once

#include "platform/PlatformServices.h"

namespace velmora::platform {

class QtPlatformServices : public PlatformServices {
public:
    void Beep() override;
    bool CommandKeyDown() override;
    void ShowMessage(const QString& text) override;
    bool AskToUpdate(const QString& message, const QString& explanation) override;
    void OpenUrl(const QUrl& url) override;
    void SetClipboardText(const QString& text) override;
    QString ClipboardText() override;
};

// The services of the system the program was built for (one definition per
// system, in linux/ or macos/).
std::unique_ptr<PlatformServices> CreateNativeServices();

}  // namespace velmora::platform
