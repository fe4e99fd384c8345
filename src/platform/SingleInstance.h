// One running program per user session: a later start hands its files to
// the running program over a local socket and ends (HandOver.h is that
// start's end). The socket lies in a folder that only the user can enter
// and is itself open to the user only; what arrives on it is untrusted: a
// bounded message of NUL-free absolute paths, taken as file names and
// nothing else.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>

#include <memory>
#include <string>

#include "platform/HandOver.h"

namespace velmora::platform {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // socketPath: the file system's bytes, as a later start finds it.
    explicit SingleInstance(std::string socketPath = handover::DefaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Starts listening for later starts: this program becomes the one that
    // runs. False when another program holds the channel (it runs, or is
    // just starting) or the socket cannot be made; a socket left behind by
    // a program that ended is replaced.
    bool Listen();
    bool IsListening() const;
    // After a Listen() that failed: true when that was because another
    // program holds the channel, false when the channel cannot be made.
    bool AnotherProgramHoldsIt() const { return anotherHoldsIt_; }
    const std::string& SocketPath() const { return socketPath_; }

signals:
    // Files handed over by a later start, in the order it gave them, as the
    // file system's bytes (QFile::decodeName gives a name to show).
    void filesArrived(const QByteArrayList& nativePaths);

private:
    // The listening end and its clients: a plain local socket watched by
    // Qt's event loop.
    class Channel;

    std::string socketPath_;
    bool anotherHoldsIt_ = false;
    std::unique_ptr<Channel> channel_;
};

}  // namespace velmora::platform
