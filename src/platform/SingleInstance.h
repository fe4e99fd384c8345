// One running program per user session: a second start hands its files to
// the running program over a local socket and ends. The socket lies in a
// folder that only the user can enter and is itself open to the user only;
// what arrives on it is untrusted: a bounded message of NUL-free absolute
// paths, taken as file names and nothing else.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velmora::platform {

// The hand-over socket of this user: in XDG_RUNTIME_DIR when that folder is
// the user's own and closed to others, else in a private folder of the
// temporary folder; empty when no such place can be made.
QString DefaultInstanceSocketPath();

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxMessageBytes = 256 * 1024;
    static constexpr qsizetype kMaxPaths = 1000;
    static constexpr qsizetype kMaxPathBytes = 4096;
    static constexpr int kMaxClients = 8;

    explicit SingleInstance(QString socketPath = DefaultInstanceSocketPath(),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // Gives the files to the program that listens on socketPath. True when a
    // running program took them; false at once when none listens (or the
    // list is empty), so a first start loses no time here.
    static bool HandOverToRunning(const QStringList& absolutePaths,
                                  const QString& socketPath = DefaultInstanceSocketPath());

    // True when a program answers on socketPath: another start that listens
    // there. False at once when nobody does.
    static bool AnotherListens(const QString& socketPath = DefaultInstanceSocketPath());

    // Starts listening for later starts. False when another program already
    // listens there or the socket cannot be made; a socket left behind by a
    // program that ended is replaced.
    bool Listen();
    bool IsListening() const;
    const QString& SocketPath() const { return socketPath_; }

    // The message format: a header line, each path in UTF-8 followed by a
    // NUL, then one more NUL.
    static QByteArray EncodeMessage(const QStringList& absolutePaths);
    // The paths of a whole message, or none when anything in it breaks the
    // rules (header, size, count, UTF-8, absolute paths, end marker).
    static std::optional<QStringList> DecodeMessage(const QByteArray& message);

signals:
    // Files handed over by a later start, in the order it gave them.
    void filesArrived(const QStringList& absolutePaths);

private:
    // The listening end and its clients, one kind per system: plain local
    // sockets on POSIX systems, Qt's local server (a named pipe) on Windows.
    class Channel;

    QString socketPath_;
    std::unique_ptr<Channel> channel_;
};

}  // namespace velmora::platform
